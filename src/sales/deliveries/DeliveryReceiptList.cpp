#include "sales/deliveries/DeliveryReceiptList.h"

#include "sales/deliveries/DeliveryList.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Xs_C_ConsignDisp::receiptListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_C_ConsignDisp");
    d.caption = d.printTitle = QStringLiteral("发货单回执列表");
    d.gridCode = d.reportCode = QStringLiteral("Xs_C_ConsignDisp");
    d.queryKind = QStringLiteral("Xs_Ccx_ConsignDisp");
    d.documentKind = QStringLiteral("Xs_C_ConsignBill");
    d.openMode = OpenMode::Process;
    d.canAdd = false;
    d.canDelete = false;
    d.idField = QStringLiteral("ConsignBillMainID");
    d.source = QStringLiteral("Xs_V_ConsignBill");
    d.order = QStringLiteral("a.ConsignBillMainID, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("ConsignDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("ConsignCode")},
        {QStringLiteral("003"), QStringLiteral("Cusname")},
        {QStringLiteral("004"), QStringLiteral("whname")},
        {QStringLiteral("005"), QStringLiteral("Deptname")},
        {QStringLiteral("006"), QStringLiteral("Personname")},
        {QStringLiteral("007"), QStringLiteral("Mname")},
        {QStringLiteral("008"), QStringLiteral("model")},
        {QStringLiteral("009"), QStringLiteral("saleunitname")},
        {QStringLiteral("010"), QStringLiteral("EmergeQuantity")},
        {QStringLiteral("011"), QStringLiteral("RecQuantity")},
        {QStringLiteral("012"), QStringLiteral("CapitalUnitPrice")},
        {QStringLiteral("013"), QStringLiteral("CapitalTaxUnitPrice")},
        {QStringLiteral("014"), QStringLiteral("CapitalWhole")},
        {QStringLiteral("015"), QStringLiteral("CapitalTax")},
        {QStringLiteral("016"), QStringLiteral("CapitalDiscount")},
        {QStringLiteral("017"), QStringLiteral("KdFlag")},
        {QStringLiteral("018"), QStringLiteral("LoseCause")},
    };
    d.messages = {
        .vanished = QStringLiteral("此发货单已被其他用户删除!"),
        .refresh = QStringLiteral("发货单发生变化,是否刷新发货单列表?"),
    };
    return d;
}

Xs_C_ConsignDisp::Xs_C_ConsignDisp(QWidget *parent) : ListWindow(receiptListDesign(), parent) {}

QueryCondition Xs_C_ConsignDisp::dialogCondition()
{
    // Only audited deliveries take a receipt; returns never show.
    const QueryCondition terms = ListWindow::dialogCondition();
    return {QStringLiteral(" WHERE a.BillType = 0 AND a.Checker <> '' AND ") +
                terms.sql.mid(QStringLiteral(" WHERE ").size()),
            terms.args};
}

// ---------------------------------------------------------------- query dialog

QueryDialogDesign Xs_Ccx_ConsignDisp::receiptQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Ccx_ConsignDisp");
    d.caption = QStringLiteral("INVOICE回执查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),  QStringLiteral("a.ConsignCode"),
                 QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"), QStringLiteral("a.personCode"),
                 QStringLiteral("a.SellTypeCode"), QStringLiteral("a.ReceiveFlag")};
    // Sell type stands left of the salesperson on the last row.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("单据日期:"), .toLabel = QString(),
                           .lookupButtons = true, .column = QStringLiteral("a.ConsignDate"), .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("查询订单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Customer, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.cusCode"), .compare = C::Equal, .source = S::Code},
        {.index = ConsignCode, .label = QStringLiteral("INVOICE单号:"), .column = QStringLiteral("a.ConsignCode"),
         .compare = C::Equal},
        {.index = WareCode, .label = QStringLiteral("货物名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.wareCode"), .compare = C::Equal, .source = S::Code},
        {.index = Department, .label = QStringLiteral("部门名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.deptCode"), .compare = C::Equal, .source = S::Code},
        {.index = SellType, .label = QStringLiteral("销售类型:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.SellTypeCode"), .compare = C::Equal, .source = S::Code},
        {.index = Salesperson, .label = QStringLiteral("销售员:"), .lookupButtonInDesign = true,
         .besidePrevious = true, .column = QStringLiteral("a.personCode"), .compare = C::Equal, .source = S::Code},
    };
    // The receipt flag is a yes/no: 0 until the receipt is saved.
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未回执"), QStringLiteral("已回执")},
                       .column = QStringLiteral("a.ReceiveFlag"),
                       .rules = {{},
                                 {.compare = C::Equal, .value = 0, .kind = K::Number},
                                 {.compare = C::NotEqual, .value = 0, .kind = K::Number}}}};
    d.ranges = {dates.check()};
    return d;
}

Xs_Ccx_ConsignDisp::Xs_Ccx_ConsignDisp(QWidget *parent) : QueryDialog(receiptQueryDesign(), parent) {}

bool Xs_Ccx_ConsignDisp::checkRanges()
{
    return QueryDialog::checkRanges() && deliveryDatesInOrder(*this, DateFrom, DateTo);
}

void registerDeliveryReceiptListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_C_ConsignDispKind, [] { return new Xs_C_ConsignDisp; }, Placement::Workspace);
    registry.registerKind(Xs_Ccx_ConsignDispKind, [] { return new Xs_Ccx_ConsignDisp; });
}

} // namespace ly
