/*
 * Holds the application's dispatch table in code: which window or action each function code leads
 * to, which right guards it, and which preconditions, help topics and parameters go with it.
 * dispatchTable() builds the rows once, then completes those that name an editorTable from the
 * matching generic editor spec, so one generic window can serve several small base tables.
 * findDispatchRow() looks rows up through a hash built from that finished table, and
 * findGenericEditor() scans the short list of editor specs. The lists are function-local statics
 * created on first use and constant afterwards, so the pointers and references handed out stay
 * valid while the program runs. The dependency goes one way, from the index to the table to the
 * editors, and must stay that way.
 */
#include "app/DispatchTable.h"

#include "basedata/GenericEditorParams.h"
#include "core/DocumentOpen.h"
#include "purchasing/invoices/InvoiceParams.h"
#include "purchasing/reports/PlanExecQueryParams.h"
#include "sales/settings/MonthAccountParams.h"
#include "sales/reports/PlanSelectorParams.h"

#include <QHash>

namespace ly {

// Turns the row's RightCheck into the right code to look up, with an empty string where the row
// names no right. For example, Xs_Q_Quotation is marked Code and yields "Xs_Q_QuotationEdit",
// Xs_Q_QuotationList is marked Own and yields its own code, and a row marked None yields an empty
// string. The method only names the right; it neither asks the database nor decides whether the
// operator holds it.
QString DispatchRow::rightCodeChecked() const
{
    // The switch has no default branch, so a compiler that warns about unhandled enumerators can
    // point here when RightCheck grows. A new value needs its own case, because otherwise it ends
    // at the return below the switch.
    switch (right) {
    // Empty stands for "no right to look up", so a caller has to test for it before it searches
    // the operator's rights; an empty text is not itself a right code.
    case RightCheck::None: return {};
    // The separate code cannot be derived from the function code, so each row marked Code spells
    // it out. The sales rows append "Edit", as in Xs_C_Contract and "Xs_C_ContractEdit", while the
    // purchasing and warehouse rows append "_edit", as in Cg_sllr and "Cg_sllr_edit". A row marked
    // Code that left rightCode out would return an empty string here, just like a row marked None.
    case RightCheck::Code: return rightCode;
    // Own and Silent look up the same right, the function code itself, and so share one return.
    // What sets them apart is not visible in the result: a caller that wants to treat Silent
    // differently has to read the row's right member as well. Cg_cancelaccount is the row marked
    // Silent.
    case RightCheck::Own:
    case RightCheck::Silent: return code;
    }
    // Reached only when right holds a value that none of the cases lists. The result is then the
    // same empty string as for None; the return also gives every path through the function a
    // value.
    return {};
}

namespace {

using R = RightCheck;
using O = OpenKind;
using A = DispatchAction;
using P = PreconditionKind;

// Base-data windows that everyone could once open from the desktop check their
// own right now like every other business window: the folder list of the
// desktop shows entries without filtering them, so the dispatcher is the only
// place where the right can be enforced. Only re-login, exit, the tools, help,
// about and the codes that lead nowhere stay open to all.
QVector<DispatchRow> buildTable()
{
    // The initialisers are designated, so members must appear in the order DispatchRow declares
    // them, and those left out keep their defaults. Each ListQuery row names two windows, the list
    // in window and its query dialog in second. On such rows the preset goes into queryParams,
    // while rows that open a single window use params. Presets tell apart codes that share a
    // window: Cg_InvoiceBill serves six codes by InvoiceType, and these numbers do not follow the
    // row order, since Cg_hfpinput has 5 and the next row, Cg_zfpinput, has 4.
    return {
        // Sales, re-login and exit
        {.id = "S1", .code = "Gy_register", .open = O::Nothing, .action = A::Relogin},
        {.id = "S2", .code = "Gy_quit", .action = A::Exit},
        {.id = "S3", .code = "Xs_Register", .help = 1401007, .helpWindow = "XT_login", .action = A::Relogin},
        {.id = "S4", .code = "Xs_SysControl", .right = R::Own, .open = O::Modal, .window = "Xs_SysControl", .help = 1402012},
        {.id = "S5", .code = "c_quit", .action = A::Exit},
        {.id = "S6", .code = "Xs_B_AreaSet", .right = R::Own, .open = O::Modal, .window = "Xs_B_AreaSet", .help = 1402001},
        {.id = "S7", .code = "Xs_B_TradeSet", .right = R::Own, .open = O::Modal, .window = "Xs_B_TradeSet", .help = 1402002},
        {.id = "S8", .code = "Xs_B_SellType", .right = R::Own, .open = O::Modal, .window = "Xs_B_SellType", .help = 1402003},
        {.id = "S9", .code = "Xs_B_Custmer", .right = R::Own, .open = O::ListQuery, .window = "Gy_Customer_New", .second = "Gy_CustomerQuery", .help = 1402004},
        {.id = "S10", .code = "Xs_B_Deptset", .right = R::Own, .open = O::Modal, .window = "Gy_Department", .help = 1402005},
        {.id = "S11", .code = "Xs_B_Person", .right = R::Own, .open = O::Modal, .window = "Gy_Person", .help = 1402006},
        {.id = "S12", .code = "Gy_ShiJianLeiXing", .right = R::Own, .open = O::Modal, .window = "Gy_ShiJianLeiXing", .help = 1402006},
        {.id = "S13", .code = "Xs_B_trans", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSet", .help = 1402007, .editorTable = "Gy_TransferWay"},
        {.id = "S14", .code = "Xs_B_TransferCompany", .right = R::Own, .open = O::Modal, .window = "Gy_TransferCompany", .help = 1402008},
        {.id = "S15", .code = "Xs_B_ReturnMoneyType", .right = R::Own, .open = O::Modal, .window = "Xs_B_ReturnMoneyType", .help = 1402009},
        {.id = "S16", .code = "Xs_B_ContractType", .right = R::Own, .open = O::Modal, .window = "Xs_B_ContractType", .help = 1402010},
        {.id = "S17", .code = "Xs_B_PriceList", .right = R::Own, .open = O::ListQuery, .window = "XS_B_PriceList", .second = "Xs_B_PriceListQuery", .help = 1402011},
        {.id = "S18", .code = "Xs_Q_Quotation", .right = R::Code, .rightCode = "Xs_Q_QuotationEdit", .open = O::Modal, .window = "Xs_Q_Quotation", .help = 1405001},
        {.id = "S19", .code = "Gy_CustomerPingTai", .right = R::Own, .open = O::Modeless, .window = "Gy_CustomerPingTai", .help = 1405001},
        {.id = "S20", .code = "Gy_CusDemand", .right = R::Own, .open = O::Modeless, .window = "Gy_CusDemand", .help = 1405001},
        {.id = "S21", .code = "Xs_Q_QuotationList", .right = R::Own, .open = O::ListQuery, .window = "Xs_Q_QuotationList", .second = "Xs_Q_QuotationQuery", .help = 1405002},
        {.id = "S22", .code = "Xs_C_Contract", .right = R::Code, .rightCode = "Xs_C_ContractEdit", .open = O::Modal, .window = "Xs_C_Contract", .help = 1406001},
        {.id = "S23", .code = "Xs_C_ContractList", .right = R::Own, .open = O::ListQuery, .window = "Xs_C_ContractList", .second = "Xs_C_ContractQuery", .help = 1406002},
        {.id = "S24", .code = "Xs_P_DeptPlan", .right = R::Own, .open = O::Selector, .window = "Xs_P_DeptPlanQuery", .help = 1404001, .helpWindow = "Xs_P_DeptPlan"},
        {.id = "S25", .code = "Xs_P_PersonPlan", .right = R::Own, .open = O::Selector, .window = "Xs_P_PersonPlanQuery", .help = 1404002, .helpWindow = "Xs_P_PersonPlan", .params = PlanSelectorParams{.Str_PlanKind = "Xs_P_PersonPlan"}},
        {.id = "S26", .code = "Xs_P_WarePlan", .right = R::Own, .open = O::Selector, .window = "Xs_P_PersonPlanQuery", .help = 1404003, .helpWindow = "Xs_P_WarePlan", .params = PlanSelectorParams{.Str_PlanKind = "Xs_P_WarePlan"}},
        {.id = "S27", .code = "Xs_P_CustPlan", .right = R::Own, .open = O::Selector, .window = "Xs_P_PersonPlanQuery", .help = 1404004, .helpWindow = "Xs_P_CusPlan", .params = PlanSelectorParams{.Str_PlanKind = "Xs_P_CusPlan"}},
        {.id = "S28", .code = "Xs_NowQuan_Out", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmNowQuan_Out", .second = "KF_FrmNowQuanCxtj_Out"},
        {.id = "S29", .code = "Xs_P_DepExecute", .right = R::Own, .open = O::ListQuery, .window = "Xs_P_DepExecute", .second = "Xs_P_DepExecuteQuery", .help = 1404005},
        {.id = "S30", .code = "Xs_P_PersonExecute", .right = R::Own, .open = O::ListQuery, .window = "Xs_P_PersonExecute", .second = "Xs_P_PersonExecuteQuery", .help = 1404006},
        {.id = "S31", .code = "Xs_P_WareExecute", .right = R::Own, .open = O::ListQuery, .window = "Xs_P_WareExecute", .second = "Xs_P_WareExecuteQuery", .help = 1404007},
        {.id = "S32", .code = "Xs_P_CustplanExecute", .right = R::Own, .open = O::ListQuery, .window = "Xs_P_CusExecute", .second = "Xs_P_CusExecuteQuery", .help = 1404008},
        {.id = "S33", .code = "Xs_O_OrderBill", .right = R::Code, .rightCode = "Xs_O_OrderBillEdit", .open = O::Modal, .window = "Xs_O_OrderBill", .help = 1407001},
        {.id = "S34", .code = "Xs_O_OrderList", .right = R::Own, .open = O::ListQuery, .window = "Xs_O_OrderList", .second = "Xs_O_OrderQuery", .help = 1407002},
        {.id = "S35", .code = "Xs_O_OrderExec", .right = R::Own, .open = O::ListQuery, .window = "Xs_O_OrderExec", .second = "Xs_O_OrderExecQuery", .help = 1407003},
        {.id = "S36", .code = "Xs_C_ConsignBill", .right = R::Code, .rightCode = "Xs_C_ConsignBillEdit", .open = O::Modal, .window = "Xs_C_ConsignBill", .help = 1408001},
        {.id = "S37", .code = "Xs_C_ConsignList", .right = R::Own, .open = O::ListQuery, .window = "Xs_C_ConsignList", .second = "Xs_Ccx_ConsignList", .help = 1408002},
        {.id = "S38", .code = "Xs_C_ConsignDisp", .right = R::Own, .open = O::ListQuery, .window = "Xs_C_ConsignDisp", .second = "Xs_Ccx_ConsignDisp", .help = 1408003},
        {.id = "S39", .code = "Xs_Q_QuitWare", .right = R::Code, .rightCode = "Xs_Q_QuitWareEdit", .open = O::Modal, .window = "Xs_Q_QuitWare", .help = 1409001},
        {.id = "S40", .code = "Xs_Q_QuitWareList", .right = R::Own, .open = O::ListQuery, .window = "Xs_Q_QuitWareList", .second = "Xs_Qcx_QuitWareList", .help = 1409002},
        {.id = "S41", .code = "Xs_I_InvoiceBill", .right = R::Code, .rightCode = "Xs_I_InvoiceBillEdit", .open = O::Modal, .window = "Xs_I_InvoiceBill", .help = 1410001},
        {.id = "S42", .code = "Xs_I_RedInvoice", .right = R::Code, .rightCode = "Xs_I_RedInvoiceEdit", .open = O::Modal, .window = "Xs_I_RedInvoice", .help = 1410002},
        {.id = "S43", .code = "Xs_I_InvoiceList", .right = R::Own, .open = O::ListQuery, .window = "Xs_I_InvoiceList", .second = "Xs_Icx_InvoiceList", .help = 1410003},
        {.id = "S44", .code = "Xs_I_UseInvoice", .right = R::Code, .rightCode = "Xs_I_UseInvoiceEdit", .open = O::Modal, .window = "Xs_I_UseInvoice", .help = 1410004},
        {.id = "S45", .code = "Xs_I_UseRedInvoice", .right = R::Code, .rightCode = "Xs_I_UseRedInvoiceEdit", .open = O::Modal, .window = "Xs_I_UseRedInvoice", .help = 1410005},
        {.id = "S46", .code = "Xs_I_UseInvoicelist", .right = R::Own, .open = O::ListQuery, .window = "Xs_I_UseInvoicelist", .second = "Xs_Icx_UseInvoicelist", .help = 1410006},
        {.id = "S47", .code = "Xs_M_ReturnMoney", .right = R::Code, .rightCode = "Xs_M_ReturnMoneyEdit", .open = O::Modal, .window = "Xs_M_ReturnMoney", .help = 1411001},
        {.id = "S48", .code = "Xs_M_ReturnMoneyList", .right = R::Own, .open = O::ListQuery, .window = "Xs_M_ReturnMoneyList", .second = "Xs_Mcx_ReturnMoneyList", .help = 1411002},
        {.id = "S49", .code = "Xs_M_MoneyWareList", .right = R::Own, .open = O::ListQuery, .window = "Xs_M_MoneyWareList", .second = "Xs_Mcx_MoneyWareList", .help = 1411003},
        {.id = "S50", .code = "Xs_StockQuery", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmNowQuan", .second = "KF_FrmNowQuanCxtj", .help = 1412001},
        {.id = "S51", .code = "Xs_Z_MonthAccount", .right = R::Own, .open = O::Modal, .window = "Xs_Z_MonthAccount", .help = 1415001, .params = MonthAccountParams{.BlTemp = true}},
        {.id = "S52", .code = "Xs_Z_UnMonthAccount", .right = R::Own, .open = O::Modal, .window = "Xs_Z_MonthAccount", .help = 1415002, .params = MonthAccountParams{.BlTemp = false}},
        {.id = "S53", .code = "Xs_R_GeneralAccount", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_GeneralAccount", .second = "Xs_R_GeneralAccountQuery", .help = 1413001},
        {.id = "S54", .code = "Xs_R_SaleAccount", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_SaleAccount", .second = "Xs_R_SaleAccountQuery", .help = 1413002},
        {.id = "S55", .code = "Xs_R_SaleThing", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_SaleThing", .second = "Xs_R_SaleThingQuery", .help = 1413003},
        {.id = "S56", .code = "Xs_R_ConsignThing", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_ConsignThing", .second = "Xs_R_ConsignThingQuery", .help = 1413004},
        {.id = "S57", .code = "Xs_R_consignlist", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_consignlist", .second = "Xs_R_ConsignListQuery", .help = 1413005},
        {.id = "S58", .code = "Xs_R_SaleList", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_SaleList", .second = "Xs_R_SaleListQuery", .help = 1413006},
        {.id = "S59", .code = "Xs_R_returnlist", .right = R::Own, .open = O::ListQuery, .window = "Xs_R_returnlist", .second = "Xs_R_ReturnListQuery", .help = 1413007},
        {.id = "S60", .code = "Xs_A_FlowAnalysis", .right = R::Own, .open = O::ListQuery, .window = "Xs_A_FlowAnalysis", .second = "Xs_A_FlowAnalysisQuery", .help = 1414001},
        {.id = "S61", .code = "Xs_A_FrameAnalysis", .right = R::Own, .open = O::ListQuery, .window = "Xs_A_FrameAnalysis", .second = "Xs_A_FrameAnalysisQuery", .help = 1414002},
        {.id = "S62", .code = "Xs_A_MarketAnalysis", .right = R::Own, .open = O::ListQuery, .window = "Xs_A_MarketAnalysis", .second = "Xs_A_MarketAnalysisQuery", .help = 1414003},
        {.id = "S63", .code = "Xs_A_WareAnalysis", .right = R::Own, .open = O::ListQuery, .window = "Xs_A_WareAnalysis", .second = "Xs_A_WareAnalysisQuery", .help = 1414004},
        {.id = "S64", .code = "Xs_A_RiseAnalysis", .right = R::Own, .open = O::ListQuery, .window = "Xs_A_RiseAnalysis", .second = "Xs_A_RiseAnalysisQuery", .help = 1414005},
        {.id = "S65", .code = "Xs_PreDataInput", .right = R::Own, .open = O::Modeless, .window = "Xs_C_ConsignBill", .help = 1403001,
         .pre = {.kind = P::OpeningDeliveriesOpen, .message = "期初已结帐，不能再录入期初数据！", .icon = 4}, .params = DocumentOpen{.Str_CallParam = OpenMode::Opening}},
        {.id = "S66", .code = "Xs_DataOut"},
        {.id = "S67", .code = "Gy_CusDemand", .right = R::Own, .open = O::Modeless, .window = "Gy_CusDemand", .help = 1405001},
        {.id = "S68", .code = "Tr_Roadlad_list", .right = R::Own, .open = O::ListQuery, .window = "Tr_Roadlad_list", .second = "Tr_Roadlad_listQuery"},

        // Purchasing
        {.id = "P1", .code = "Cg_wlsort", .right = R::Own, .open = O::Modal, .window = "Cg_CgwlflSet"},
        {.id = "P2", .code = "Cg_PurTypeSet", .right = R::Own, .open = O::Modal, .window = "Cg_PurTypeSet"},
        {.id = "P3", .code = "Cg_ordertype", .right = R::Own, .open = O::Modal, .window = "Cg_OrderTypeSet"},
        {.id = "P4", .code = "Cg_Invoicetype", .right = R::Own, .open = O::Modal, .window = "Cg_InvoiceTypeSet"},
        {.id = "P5", .code = "Cg_Supplier", .right = R::Own, .open = O::ListQuery, .window = "Gy_Supplier", .second = "Gy_SupplierQuery"},
        {.id = "P6", .code = "Cg_Material", .right = R::Own, .open = O::ListQuery, .window = "Gy_Material", .second = "Gy_MaterialQuery"},
        // The supplier classes open in their own window, with its own texts.
        {.id = "P7", .code = "Cg_SupplierSort", .right = R::Own, .open = O::Modal, .window = "Gy_SupplierSort", .help = 1101009},
        {.id = "P8", .code = "Cg_areasort", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSortSet", .help = 1101001, .editorTable = "Cg_AreaSet"},
        {.id = "P9", .code = "Cg_Tradesort", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSortSet", .help = 1101002, .editorTable = "Cg_TradeSet"},
        {.id = "P10", .code = "Cg_account", .right = R::Own, .action = A::ClosePurchaseOpening},
        {.id = "P11", .code = "Cg_cancelaccount", .right = R::Silent, .action = A::UndoPurchaseOpening},
        {.id = "P12", .code = "Cg_planinput", .right = R::Code, .rightCode = "Cg_planinput_edit", .open = O::Modeless, .window = "Cg_planinput"},
        {.id = "P13", .code = "Cg_planch", .right = R::Own, .open = O::ListQuery, .window = "Cg_PlanUnitSplit", .second = "Cg_PlanUnitSplitQuery"},
        {.id = "P14", .code = "Cg_planlist", .right = R::Own, .open = O::ListQuery, .window = "Cg_planlist", .second = "Cg_PlanListQuery"},
        {.id = "P15", .code = "Cg_scxqcx", .right = R::Own, .open = O::ListQuery, .window = "Cg_ScxqList", .second = "Cg_ScxqListQuery"},
        {.id = "P16", .code = "Cg_zjys", .right = R::Own, .open = O::ListQuery, .window = "Cg_FundCmptList", .second = "Cg_FundCmptListQuery"},
        {.id = "P17", .code = "Cg_hzgl", .right = R::Own, .open = O::ListQuery, .window = "Cg_PurPlanExecThingSum", .second = "Cg_PlanExecThingQuery", .queryParams = PlanExecQueryParams{.Int_PlanExecList = 1}},
        {.id = "P18", .code = "Cg_mxgl", .right = R::Own, .open = O::ListQuery, .window = "Cg_PurPlanExecThing", .second = "Cg_PlanExecThingQuery", .queryParams = PlanExecQueryParams{.Int_PlanExecList = 2}},
        {.id = "P19", .code = "Cg_hzcx", .right = R::Own, .open = O::ListQuery, .window = "Cg_PurPlanExecTotal", .second = "Cg_PlanExecTotalQuery"},
        {.id = "P20", .code = "Cg_qkfk", .right = R::Own, .open = O::Modeless, .window = "Cg_PlanFeedback"},
        {.id = "P21", .code = "Cg_xjlr", .right = R::Code, .rightCode = "Cg_xjlr_edit", .open = O::Modal, .window = "Cg_AskPriceInput"},
        {.id = "P22", .code = "Cg_xjlb", .right = R::Own, .open = O::ListQuery, .window = "Cg_AskPriceList", .second = "Cg_AskPriceListQuery"},
        {.id = "P23", .code = "Cg_bjfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_CmpPriceList", .second = "Cg_CmpPriceListQuery"},
        {.id = "P24", .code = "Cg_orderinput", .right = R::Code, .rightCode = "Cg_orderinput_edit", .open = O::Modal, .window = "Cg_orderinput"},
        {.id = "P25", .code = "Cg_orderlist", .right = R::Own, .open = O::ListQuery, .window = "Cg_orderlist", .second = "Cg_OrderListQuery"},
        {.id = "P26", .code = "Cg_orderhzcx", .right = R::Own, .open = O::ListQuery, .window = "Cg_OrderExecTotal", .second = "Cg_OrderExecTotalQuery"},
        {.id = "P27", .code = "Cg_ordermxcx", .right = R::Own, .open = O::ListQuery, .window = "Cg_OrderExecThing", .second = "Cg_OrderExecThingQuery"},
        {.id = "P28", .code = "Cg_sllr", .right = R::Code, .rightCode = "Cg_sllr_edit", .open = O::Modal, .window = "Cg_GoodsInput"},
        {.id = "P29", .code = "Cg_xllb", .right = R::Own, .open = O::ListQuery, .window = "Cg_GoodsInputList", .second = "Cg_GoodsInputQuery"},
        {.id = "P30", .code = "Cg_thlr", .right = R::Code, .rightCode = "Cg_thlr_edit", .open = O::Modal, .window = "Cg_GoodsOutput"},
        {.id = "P31", .code = "Cg_thlb", .right = R::Own, .open = O::ListQuery, .window = "Cg_GoodsOutputList", .second = "Cg_GoodsOutputQuery"},
        {.id = "P32", .code = "Cg_spinvoice", .right = R::Code, .rightCode = "Cg_spinvoice_edit", .open = O::Modal, .window = "Cg_InvoiceBill",
         .pre = {.kind = P::PurchaseOpeningMayClose, .finishOnFail = true}, .params = InvoiceBillParams{.InvoiceType = 1}},
        {.id = "P33", .code = "Cg_szinvoice", .right = R::Code, .rightCode = "Cg_szinvoice_edit", .open = O::Modal, .window = "Cg_InvoiceBill",
         .pre = {.kind = P::PurchaseOpeningMayClose, .beforeRights = true, .finishOnFail = true}, .params = InvoiceBillParams{.InvoiceType = 2}},
        {.id = "P34", .code = "Cg_pfpinput", .right = R::Code, .rightCode = "Cg_pfpinput_edit", .open = O::Modal, .window = "Cg_InvoiceBill", .params = InvoiceBillParams{.InvoiceType = 3}},
        {.id = "P35", .code = "Cg_hfpinput", .right = R::Code, .rightCode = "Cg_hfpinput_edit", .open = O::Modal, .window = "Cg_InvoiceBill", .params = InvoiceBillParams{.InvoiceType = 5}},
        {.id = "P36", .code = "Cg_zfpinput", .right = R::Code, .rightCode = "Cg_zfpinput_edit", .open = O::Modal, .window = "Cg_InvoiceBill", .params = InvoiceBillParams{.InvoiceType = 4}},
        {.id = "P37", .code = "Cg_hzfpinput", .right = R::Code, .rightCode = "Cg_hzfpinput_edit", .open = O::Modal, .window = "Cg_InvoiceBill", .params = InvoiceBillParams{.InvoiceType = 6}},
        {.id = "P38", .code = "Cg_spinvoicelist", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoiceQCPT_List", .second = "Cg_InvoiceQuery", .queryParams = InvoiceQueryParams{.InvoiceType = 1}},
        {.id = "P39", .code = "Cg_szinvoicelist", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoiceQCZy_List", .second = "Cg_InvoiceQuery", .queryParams = InvoiceQueryParams{.InvoiceType = 2}},
        {.id = "P40", .code = "Cg_pfplist", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoicePt_list", .second = "Cg_InvoiceQuery", .queryParams = InvoiceQueryParams{.InvoiceType = 3}},
        {.id = "P41", .code = "Cg_zfplist", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoiceZy_List", .second = "Cg_InvoiceQuery", .queryParams = InvoiceQueryParams{.InvoiceType = 4}},
        {.id = "P42", .code = "Cg_slmxb", .right = R::Own, .open = O::ListQuery, .window = "Cg_PaymentList", .second = "Cg_PaymentQuery"},
        {.id = "P43", .code = "Cg_fpmxb", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoiceDevList", .second = "Cg_InvoiceDevQuery"},
        {.id = "P44", .code = "Cg_zthwyeb", .right = R::Own, .open = O::ListQuery, .window = "Cg_OnRoadList", .second = "Cg_OnRoadListQuery"},
        {.id = "P45", .code = "Cg_sltjb", .right = R::Own, .open = O::ListQuery, .window = "Cg_ReceiptTotalList", .second = "Cg_ReciptTotalQuery"},
        {.id = "P46", .code = "Cg_fptjb", .right = R::Own, .open = O::ListQuery, .window = "Cg_InvoiceTotalList", .second = "Cg_InvoiceTotalQuery"},
        {.id = "P47", .code = "Cg_zttjb", .right = R::Own, .open = O::ListQuery, .window = "Cg_OnRoadTotalList", .second = "Cg_OnRoadTotalQuery"},
        {.id = "P48", .code = "Cg_zhtjfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_IntegrationList", .second = "Cg_IntegrationQuery"},
        {.id = "P49", .code = "Cg_ddwlfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_OrderAnalyseList", .second = "Cg_OrderAnalyseQuery"},
        {.id = "P50", .code = "Cg_gysjgdbfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_SuppAnalyseList", .second = "Cg_SuppAnalyseQuery"},
        {.id = "P51", .code = "Cg_zjbzfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_FundAnalyseList", .second = "Cg_FundAnalyseQuery"},
        {.id = "P52", .code = "Cg_wljgdbfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_PriceAnalyseList", .second = "Cg_PriceAnalyseQuery"},
        {.id = "P53", .code = "Cg_fyfx", .right = R::Own, .open = O::ListQuery, .window = "Cg_ChargeAnalyseList", .second = "Cg_ChargeAnalyseQuery"},
        {.id = "P54", .code = "Cg_ymjz", .right = R::Own, .open = O::Modal, .window = "Cg_account",
         .pre = {.kind = P::PurchaseOpeningClosed, .message = "期初尚未结帐，不能进行月末结帐!", .icon = 4, .finishOnFail = true}},

        // Warehouse
        {.id = "W1", .code = "Kf_Register", .action = A::Relogin},
        {.id = "W2", .code = "Kf_SysDefine", .right = R::Own, .open = O::Modal, .window = "KF_FrmAccInfo"},
        {.id = "W3", .code = "Kf_StartInput", .right = R::Code, .rightCode = "Kf_StartInput_edit", .open = O::Modeless, .window = "KF_StartInput",
         .pre = {.kind = P::StockInitNotDone, .message = "系统已经完成初始化操作,不允许进行期初数据录入操作!", .icon = 1}},
        {.id = "W4", .code = "Kf_StartInputList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmStartcxjg", .second = "KF_FrmStartCxtj"},
        {.id = "W5", .code = "Kf_StartStockIn", .right = R::Code, .rightCode = "Kf_StartStockIn_edit", .open = O::Modal, .window = "KF_FrmStartStockIn"},
        {.id = "W6", .code = "Kf_StartStockInList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmStartStockInList", .second = "KF_FrmStartStockInQuery"},
        {.id = "W7", .code = "Kf_StartChalk", .right = R::Own, .open = O::Modeless, .window = "KF_FrmStartEnd",
         .pre = {.kind = P::StockInitNotDone, .message = "系统已经完成初始化操作,不允许进行期初结帐操作!", .icon = 1}},
        {.id = "W8", .code = "Kf_StartFinish", .right = R::Own, .open = O::Modeless, .window = "KF_FrmStartFinish",
         .pre = {.kind = P::StockInitNotDone, .message = "系统已经完成初始化操作!", .icon = 1}},
        {.id = "W9", .code = "KF_Material", .right = R::Own, .open = O::Modal, .window = "Gy_Material"},
        {.id = "W10", .code = "KF_Warehouse", .right = R::Own, .open = O::Modal, .window = "Gy_Warehouse"},
        {.id = "W11", .code = "Kf_Cost", .right = R::Own, .open = O::Modal, .window = "KF_FrmCostObject"},
        {.id = "W12", .code = "Kf_Area", .right = R::Own, .open = O::Modal, .window = "KF_FrmArea"},
        {.id = "W13", .code = "Kf_GetMaterial", .right = R::Own, .open = O::Modal, .window = "KF_FrmIssueUse"},
        {.id = "W14", .code = "Kf_ProjectType", .right = R::Own, .open = O::Modal, .window = "KF_FrmProjectType"},
        {.id = "W15", .code = "Kf_Project", .right = R::Own, .open = O::Modal, .window = "KF_FrmProject"},
        {.id = "W16", .code = "Kf_NowQuan", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmNowQuan", .second = "KF_FrmNowQuanCxtj"},
        {.id = "W17", .code = "Kf_MateSort", .right = R::Own, .open = O::Modal, .window = "KF_FrmwlflSet"},
        {.id = "W18", .code = "Kf_StockIn", .right = R::Code, .rightCode = "Kf_StockIn_edit", .open = O::Modal, .window = "KF_FrmStockIn"},
        {.id = "W19", .code = "Kf_StockInList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmStockInList", .second = "KF_FrmStockInQuery"},
        {.id = "W20", .code = "Kf_ProductIn", .right = R::Code, .rightCode = "Kf_ProductIn_edit", .open = O::Modal, .window = "KF_FrmProductIn"},
        {.id = "W21", .code = "Kf_ProductInList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmProductInList", .second = "KF_FrmProductInQuery"},
        {.id = "W22", .code = "Kf_OtherIn", .right = R::Code, .rightCode = "Kf_OtherIn_edit", .open = O::Modal, .window = "KF_FrmOtherIn"},
        {.id = "W23", .code = "Kf_OtherInList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmOtherInList", .second = "KF_FrmOtherInQuery"},
        {.id = "W24", .code = "Kf_MaterialOut", .right = R::Code, .rightCode = "Kf_MaterialOut_edit", .open = O::Modal, .window = "KF_FrmMateOut"},
        {.id = "W25", .code = "Kf_MaterialOutList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmMateOutList", .second = "KF_FrmMateOutQuery"},
        {.id = "W26", .code = "Kf_SellOut", .right = R::Code, .rightCode = "Kf_SellOut_edit", .open = O::Modal, .window = "KF_FrmSellOut"},
        {.id = "W27", .code = "Kf_SellOutList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmSellOutList", .second = "KF_FrmSellOutQuery"},
        {.id = "W28", .code = "Kf_OtherOut", .right = R::Code, .rightCode = "Kf_OtherOut_edit", .open = O::Modal, .window = "KF_FrmOtherOut"},
        {.id = "W29", .code = "Kf_OtherOutList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmOtherOutList", .second = "KF_FrmOtherOutQuery"},
        {.id = "W30", .code = "Kf_SafeAlart", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertSafe", .second = "KF_AlertSafeQuery"},
        {.id = "W31", .code = "Kf_LowerAlart", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertMin", .second = "KF_AlertMinQuery"},
        {.id = "W32", .code = "Kf_OverAlart", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertExceed", .second = "KF_AlertExceedQuery"},
        {.id = "W33", .code = "Kf_DzjyAssay", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertDzjy", .second = "KF_AlertDzjyQuery"},
        {.id = "W34", .code = "Kf_QualityAlart", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertTime", .second = "KF_AlertTimeQuery"},
        {.id = "W35", .code = "Kf_AgeAssay", .right = R::Own, .open = O::ListQuery, .window = "KF_AlertWareage", .second = "KF_AlertWareageQuery"},
        {.id = "W36", .code = "Kf_InOutSum", .right = R::Own, .open = O::ListQuery, .window = "KF_SumInout", .second = "KF_SumInoutQuery"},
        {.id = "W37", .code = "Kf_TransactSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmOptypeSum", .second = "KF_FrmOptypeSumQuery"},
        {.id = "W38", .code = "Kf_InOutTypeSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmInoutSum", .second = "KF_FrmInoutSumQuery"},
        {.id = "W39", .code = "Kf_MaterialSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmMateBatch", .second = "KF_FrmMateBatchQuery"},
        {.id = "W40", .code = "Kf_BatchSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmBatchMate", .second = "KF_FrmBatchMateQuery"},
        {.id = "W41", .code = "Kf_InSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmInList", .second = "KF_FrmInListQuery"},
        {.id = "W42", .code = "Kf_OutSum", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmOutList", .second = "KF_FrmOutListQuery"},
        {.id = "W43", .code = "KF_IssueApply", .right = R::Code, .rightCode = "KF_IssueApply_edit", .open = O::Modal, .window = "KF_FrmIssueApply"},
        {.id = "W44", .code = "Kf_MRList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmIssueApplyCxjg", .second = "KF_FrmIssueApplyCxtj"},
        {.id = "W45", .code = "Kf_DBD", .right = R::Code, .rightCode = "Kf_DBD_edit", .open = O::Modal, .window = "KF_FrmDBD"},
        {.id = "W46", .code = "Kf_DbbList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmDBDcxjg", .second = "KF_FrmDBDCxtj"},
        {.id = "W47", .code = "Kf_PDD", .right = R::Code, .rightCode = "Kf_PDD_edit", .open = O::Modal, .window = "KF_FrmPDD"},
        // The stocktake list takes no open mode: it opens its documents itself.
        {.id = "W48", .code = "Kf_PddList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmPDDcxjg", .second = "KF_FrmPDDCxtj"},
        {.id = "W49", .code = "Kf_AutoBanlance", .right = R::Own, .open = O::Modeless, .window = "Balance_KF_Autobalance", .pre = {.kind = P::LoginPeriodOpen}},
        {.id = "W50", .code = "Kf_HandBalance", .right = R::Own, .open = O::Modeless, .window = "Balance_KF_HandBalance", .pre = {.kind = P::LoginPeriodOpen}},
        {.id = "W51", .code = "Kf_BanlanceList", .right = R::Own, .open = O::ListQuery, .window = "Balance_KF_BillList", .second = "Balance_KF_BillQuery"},
        {.id = "W52", .code = "Kf_MaterialIn", .right = R::Code, .rightCode = "Kf_MaterialIn_edit", .open = O::Modeless, .window = "KF_FrmMateIn", .pre = {.kind = P::LoginPeriodOpen}},
        {.id = "W53", .code = "Kf_MaterialInList", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmMateInCxjg", .second = "KF_FrmMateInCxtj"},
        {.id = "W54", .code = "Kf_BalanceMateIn", .right = R::Own, .open = O::ListQuery, .window = "Balance_KF_MateInList", .second = "Balance_KF_MateInQuery",
         .pre = {.kind = P::CostingReceiptsFromStock, .message = "材料入库单不由库存管理系统生成,不允许查看!", .icon = 1}},
        {.id = "W55", .code = "Kf_MonthCheck", .right = R::Own, .open = O::Modeless, .window = "KF_FrmCheck",
         .pre = {.kind = P::StockInitDone, .message = "系统未完成初始化操作,不允许进行月末结帐操作!", .icon = 1}},
        {.id = "W56", .code = "Kf_RepariNowQuan", .right = R::Own, .action = A::RebuildStock,
         .pre = {.kind = P::StockInitDone, .message = "系统未完成初始化操作,不允许进行整理现存量!", .icon = 1}},
        {.id = "W57", .code = "Kf_WaterLedger", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmGliad", .second = "KF_FrmGliadCxtj"},
        {.id = "W58", .code = "Kf_DeskLedger", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmStockAcc", .second = "KF_FrmStockAccCxtj"},
        {.id = "W59", .code = "Kf_BatchLedger", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmBatchAcc", .second = "KF_FrmBatchAccCxtj"},
        {.id = "W60", .code = "Kf_MaterialLedger", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmMateAcc", .second = "KF_FrmMateAccCxtj"},
        {.id = "W61", .code = "Kf_Collate", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmCollate", .second = "KF_FrmCollateCxtj"},
        {.id = "W62", .code = "KF_DayReport", .right = R::Own, .open = O::ListQuery, .window = "KF_FrmDayReport", .second = "KF_FrmDayReportCxtj"},

        // Base data and tools
        {.id = "B1", .code = "Gy_CodeScheme", .right = R::Own, .open = O::Modeless, .window = "Gy_CodeScheme", .help = 33120016},
        {.id = "B2", .code = "Gy_Customer", .right = R::Own, .open = O::ListQuery, .window = "Gy_Customer", .second = "Gy_CustomerQuery", .help = 3312005},
        {.id = "B3", .code = "Gy_Department", .right = R::Own, .open = O::Modeless, .window = "Gy_Department", .help = 3312001},
        {.id = "B4", .code = "Gy_ForeignCurrency", .right = R::Own, .open = O::Modal, .window = "Gy_ForeignCurrency", .help = 33120012},
        {.id = "B5", .code = "Gy_InOutClass", .right = R::Own, .open = O::Modal, .window = "Gy_InOutClass", .help = 33120014},
        {.id = "B6", .code = "Gy_Material", .right = R::Own, .open = O::ListQuery, .window = "Gy_Material", .second = "Gy_MaterialQuery", .help = 3312004},
        {.id = "B7", .code = "Gy_PayCon", .right = R::Own, .open = O::Modal, .window = "Gy_PayCon", .help = 33120013},
        {.id = "B8", .code = "Gy_Person", .right = R::Own, .open = O::Modal, .window = "Gy_Person", .help = 3312002},
        {.id = "B9", .code = "Gy_Supplier", .right = R::Own, .open = O::ListQuery, .window = "Gy_Supplier", .second = "Gy_SupplierQuery", .help = 3312007},
        {.id = "B10", .code = "Gy_BillNumber", .right = R::Own, .open = O::Modal, .window = "Gy_BillNumber", .help = 33120015},
        {.id = "B11", .code = "Gy_Warehouse", .right = R::Own, .open = O::Modal, .window = "Gy_Warehouse", .help = 3312003},
        {.id = "B12", .code = "Gy_TransferCompany", .right = R::Own, .open = O::Modal, .window = "Gy_TransferCompany", .help = 3312008},
        {.id = "B13", .code = "Gy_Settlement", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSet", .help = 33120011, .editorTable = "Gy_Settlement"},
        {.id = "B14", .code = "Gy_TransferWay", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSet", .help = 3312009, .editorTable = "Gy_TransferWay"},
        {.id = "B15", .code = "Gy_UnitSet", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSet", .help = 33120010, .editorTable = "Gy_UnitSet"},
        {.id = "B16", .code = "Gy_SupplierSort", .right = R::Own, .open = O::Modal, .window = "Gy_SupplierSort", .help = 3312006},
        {.id = "B17", .code = "Cg_AreaSet", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSortSet", .help = 33120017, .editorTable = "Cg_AreaSet"},
        {.id = "B18", .code = "Cg_TradeSet", .right = R::Own, .open = O::Modal, .window = "Gy_BaseSortSet", .help = 33120018, .editorTable = "Cg_TradeSet"},
        {.id = "B19", .code = "c_BillDesign", .open = O::AlwaysFails},
        {.id = "B20", .code = "c_BillPrintDesign", .open = O::AlwaysFails},
        {.id = "B21", .code = "Gy_gnbmkmrl", .open = O::AlwaysFails},
        {.id = "B22", .code = "Gy_gnbmjsq", .action = A::Calculator},
        {.id = "B23", .code = "Gy_xtbz", .action = A::Help},
        {.id = "B24", .code = "Gy_gy", .open = O::Modeless, .window = "XT_frmAbout"},
    };
}

// Describes the small base tables that two generic windows can edit: Gy_BaseSet for plain code and
// name lists, Gy_BaseSortSet for classifications. A spec feeds two consumers. Its texts, codes and
// columns become window parameters through editorParams(), and its edit right is reported by
// extraRightCodes(). The Gy_SupplierSort spec matters for the second even though no dispatch row
// names it as editorTable, because the rows for supplier classes open their own window; removing
// it would drop Gy_SupplierSort_Edit from the list of rights.
QVector<GenericEditorSpec> buildEditors()
{
    // These initialisers are positional, unlike those of the dispatch rows, so two neighbouring
    // texts that change places still compile and only show up as a wrong title, grid or right at
    // run time. The first text is the key by which rows find the spec and the second is the
    // generic window. The empty braces stand for codSchemeIndex, which the Gy_BaseSet editors
    // leave empty and the Gy_BaseSortSet editors fill with their table's name. Upper and lower
    // case matter too: the area and trade specs carry both a "Cg_" and a "gy_" spelling.
    return {
        {"Gy_TransferWay", "Gy_BaseSet", "运输方式设置", "Gy_TransferWay", "Gy_TransferWay", "Gy_TransferWay_Edit", {},
         "TransferWayCode", "TransferWayName", "运输方式"},
        {"Gy_Settlement", "Gy_BaseSet", "结算方式设置", "Gy_Settlement", "Gy_Settlement", "Gy_Settlement_Edit", {},
         "SSCode", "SSName", "结算方式"},
        {"Gy_UnitSet", "Gy_BaseSet", "计量单位设置", "Gy_UnitSet", "Gy_UnitSet", "Gy_UnitSet_Edit", {},
         "UnitCode", "UnitName", "计量单位"},
        {"Gy_SupplierSort", "Gy_BaseSortSet", "供应商分类设置", "Gy_SupplierSort", "Gy_SupplierSort", "Gy_SupplierSort_Edit",
         "Gy_SupplierSort", "SupplierSortCode", "SupplierSortName", "供应商分类"},
        {"Cg_AreaSet", "Gy_BaseSortSet", "供应商地区分类设置", "Cg_AreaSet", "gy_AreaSet", "Cg_AreaSet_Edit",
         "Cg_AreaSet", "AreaCode", "AreaName", "供应商地区分类"},
        // The right code of the trade editor is spelt with a leading "G" in every
        // account set; the function row carries the same spelling.
        {"Cg_TradeSet", "Gy_BaseSortSet", "供应商行业分类设置", "Cg_TradeSet", "gy_TradeSet", "GCg_TradeSet_Edit",
         "Cg_TradeSet", "TradeCode", "TradeName", "供应商行业分类"},
    };
}

// Translates a spec into the parameter object a generic window receives. Most values are copied
// one to one under another name; the table name is used twice, and the two column names go to
// different members depending on the window. The function reads nothing but its argument, which is
// why dispatchTable() can call it while the table is still being built.
GenericEditorParams editorParams(const GenericEditorSpec &e)
{
    // Starts from a default-constructed object because only one of the two column pairs is filled
    // below. The other pair keeps its defaults, so a window must read the pair that belongs to it.
    GenericEditorParams p;
    // The table name doubles as the report code, and it is assigned again to str_TableName further
    // down. A spec whose report code differed from its table would need a field of its own for it.
    p.CurrentReportCode = e.table;
    p.ReportTitle = e.reportTitle;
    p.TextGroupCode = e.textGroupCode;
    p.GridCode = e.gridCode;
    // This is the same text that extraRightCodes() reports for the spec, so the right the window
    // is given and the right in that list cannot drift apart. For Cg_TradeSet it is
    // "GCg_TradeSet_Edit", leading "G" included.
    p.Str_RightEdit = e.rightEdit;
    // Empty for the Gy_BaseSet editors. For the classifications it equals the table name, for
    // example "Cg_AreaSet".
    p.CodSchemeIndex = e.codSchemeIndex;
    p.str_TableName = e.table;
    // The two generic windows take their key columns under different names, so the window's name
    // decides which pair is set. For Cg_AreaSet the result is str_SortCode "AreaCode" and
    // str_SortName "AreaName". The comparison is exact, and any editor name other than
    // Gy_BaseSortSet takes the else branch, so a third kind of window with its own members would
    // need a branch here.
    if (e.editor == QLatin1String("Gy_BaseSortSet")) {
        p.str_SortCode = e.codeColumn;
        p.str_SortName = e.nameColumn;
    } else {
        // The branch for plain lists: Gy_UnitSet, for instance, gets str_FieldCode "UnitCode" and
        // str_FieldName "UnitName", while str_SortCode and str_SortName stay as constructed.
        p.str_FieldCode = e.codeColumn;
        p.str_FieldName = e.nameColumn;
    }
    p.str_Label = e.label;
    return p;
}

} // namespace

// Gives access to the complete table, with the editor parameters already merged in. Callers should
// come here and not to buildTable(), whose rows still lack the params and caption of the generic
// editors. The order of the rows is part of the contract, because findDispatchRow() prefers the
// earlier of two rows with the same code.
const QVector<DispatchRow> &dispatchTable()
{
    // The lambda lets the rows be modified while they are local and then stored as a const vector.
    // Since C++11 the initialisation of a local static runs once, even when several threads arrive
    // together. Nothing called from the lambda may reach dispatchTable() or findDispatchRow(),
    // because entering the initialisation again from within itself is undefined behaviour;
    // findGenericEditor() is fine, as it depends only on the list of editors.
    static const QVector<DispatchRow> table = [] {
        QVector<DispatchRow> rows = buildTable();
        // The rows are taken by non-const reference because the loop writes to them; with a copy,
        // the parameters and captions would be lost at the end of each pass.
        for (DispatchRow &r : rows) {
            // Only rows that name an editorTable are completed. The others keep the params written
            // in their literal, such as the InvoiceType of Cg_InvoiceBill or the BlTemp of
            // Xs_Z_MonthAccount.
            if (r.editorTable.isEmpty())
                continue;
            // The name must equal a spec's table exactly, including case. Without a match the row
            // stays as written, with no editor parameters and no caption, and nothing is reported,
            // so a new editorTable value has to be added together with its spec. Several rows may
            // share a spec: Xs_B_trans and Gy_TransferWay both name the Gy_TransferWay table and
            // differ only in code, id and help topic.
            if (const GenericEditorSpec *e = findGenericEditor(r.editorTable)) {
                // This replaces whatever the literal put into params, so a row cannot combine an
                // editorTable with a preset of its own. None of the rows that name an editorTable
                // sets params.
                r.params = editorParams(*e);
                // The generic window is shared, so its window name says nothing about the table
                // being edited; the caption comes from the spec instead. Cg_areasort, for example,
                // opens Gy_BaseSortSet under the caption "供应商地区分类设置". No row literal sets a
                // caption, which makes this the one place in the table's construction where it is
                // filled.
                r.caption = e->reportTitle;
            }
        }
        return rows;
    }();
    return table;
}

// Finds the row for a dispatch code, or returns null when the table has none, so callers must test
// the result before using it. The match is exact and case-sensitive, and the table mixes
// spellings: "Kf_StockIn" and "KF_Material" are both found, but "KF_StockIn" is not. The returned
// pointer refers to the static table and must not be deleted.
const DispatchRow *findDispatchRow(const QString &code)
{
    // The index is built on the first lookup and maps a code to the row's position, not to a copy
    // of the row, so there is a single instance of each row to refer to. That works because the
    // table never changes after its construction; a table that could grow or be reordered would
    // make the stored positions stale.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto &t = dispatchTable();
        // Runs from front to back so that the contains() test below keeps the earlier row.
        // Gy_CusDemand occurs twice, as S20 at position 19 and as S67 at position 66; the index
        // keeps 19. Without the test, insert() would overwrite the entry and the later row would
        // win.
        for (int i = 0; i < t.size(); ++i)
            if (!h.contains(t.at(i).code))
                h.insert(t.at(i).code, i); // the first row of a code wins
        return h;
    }();
    // Searching with an iterator keeps "not found" distinct from position 0. A plain value()
    // lookup would return 0 for an unknown code, which is the position of the first row, S1, and
    // would turn any unknown code into a re-login.
    const auto it = index.constFind(code);
    // The end test has to come before the dereference, since the end iterator points to no entry.
    // The address is taken from the static vector through at(), which does not detach, so repeated
    // lookups of one code return the same pointer.
    return it == index.cend() ? nullptr : &dispatchTable().at(*it);
}

// Hands out the editor specs by constant reference. It is used inside the construction of the
// dispatch table, so it must not depend on that table in turn.
const QVector<GenericEditorSpec> &genericEditors()
{
    // Created on the first call, whichever caller comes first: the dispatch table, a search for
    // one editor, or the list of extra rights. This avoids relying on the order in which global
    // objects of different source files are initialised.
    static const QVector<GenericEditorSpec> editors = buildEditors();
    return editors;
}

// Looks a spec up by its table name, not by the window that edits it; the window name would be
// ambiguous, as Gy_BaseSet and Gy_BaseSortSet each appear in three specs. The result is null when
// no spec matches, and otherwise points into the static list, so it can be kept but not deleted.
const GenericEditorSpec *findGenericEditor(const QString &table)
{
    // A linear scan is enough for a handful of specs. The loop variable must remain a reference,
    // because the function returns its address; with a copy per pass the pointer would dangle as
    // soon as the function returned.
    for (const GenericEditorSpec &e : genericEditors())
        if (e.table == table)
            return &e;
    // Also the answer for an empty name, since each spec has a non-empty table.
    return nullptr;
}

// Collects right codes that guard actions inside windows and that the dispatch rows do not carry,
// neither as their code nor as their rightCode. Code that needs the full set of rights has to
// combine this list with the codes from rightCodeChecked(). The list is built anew on each call
// and returned by value, so a caller may sort or extend its copy without affecting others.
QStringList extraRightCodes()
{
    QStringList out;
    // The edit rights are read from the specs and not repeated here, so a new generic editor adds
    // its right by itself. The current specs give six codes, from "Gy_TransferWay_Edit" to
    // "GCg_TradeSet_Edit"; the fixed codes below bring the total to fifteen. Those belong to
    // windows without a spec and have to be maintained by hand.
    for (const GenericEditorSpec &e : genericEditors())
        out << e.rightEdit;
    // The organisation windows' own actions: edits, the department allotment
    // and the two warehouse-rights windows.
    out << QStringLiteral("Gy_Department_Edit") << QStringLiteral("Gy_Department_Allot")
        << QStringLiteral("Gy_Warehouse_Edit") << QStringLiteral("Gy_Warehouse_Power")
        << QStringLiteral("Gy_Warehouse_PersonPower") << QStringLiteral("Gy_TransferCompany_Edit")
        << QStringLiteral("Gy_Paycon_Edit");
    // The event types' edits and the customer platform's export.
    out << QStringLiteral("Gy_ShiJianLeiXing_Edit") << QStringLiteral("Gy_Customer_DauChu");
    return out;
}

// Lists the top-level function codes under which the desktop tree is built. The order is the order
// of display and is not numeric, so the list must not be sorted. It matches the sequence
// DesktopModel::buildTree documents for its groups. Since a child's code begins with its parent's,
// a function code such as "1402" belongs to group "14".
const QStringList &desktopGroups()
{
    // The codes are kept as text because they serve as prefixes and as parts of node keys: with
    // the "T" that the tree puts in front, group "14" becomes "T14". The list is created once and
    // shared by constant reference, so callers that need another order have to copy it first.
    static const QStringList groups{QStringLiteral("14"), QStringLiteral("11"), QStringLiteral("12"),
                                    QStringLiteral("33")};
    return groups;
}

} // namespace ly
