/*
 * Fills the registry it is given with the program's window kinds. The about window is registered
 * directly, as a name with a factory that makes a new window whenever it runs; the other kinds
 * come from registration functions in the subsystems, which get the same registry by reference.
 * The program calls this once, after the stored procedures are registered and before the login
 * window is shown, so the kinds are known before an operator can ask for one. A window group whose
 * call is missing here still compiles and links, but its kinds are not added by this function.
 */
#include "app/WindowRegistry.h"

#include "app/AboutWindow.h"
#include "basedata/CodingSchemeWindows.h"
#include "basedata/CustomerFile.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/Gy_Material.h"
#include "basedata/OrgWindows.h"
#include "basedata/SupplierFile.h"
#include "sales/deliveries/DeliveryWindow.h"
#include "sales/returns/ReturnWindow.h"
#include "sales/invoices/InvoiceWindow.h"
#include "sales/orders/SalesOrderWindow.h"
#include "sales/invoices/InvoiceList.h"
#include "sales/orders/OrderList.h"
#include "purchasing/reports/PurchaseAnalysisWindows.h"
#include "sales/reports/SalesAnalysisWindows.h"
#include "purchasing/invoices/PurchaseInvoiceWindow.h"
#include "purchasing/plans/PlanSplitMergeWindows.h"
#include "purchasing/reports/PlanExecReportWindows.h"
#include "purchasing/plans/PlanFeedbackWindow.h"
#include "purchasing/rfq/AskPriceWindow.h"
#include "purchasing/orders/PurchaseOrderWindow.h"
#include "purchasing/plans/PurchasePlanWindow.h"
#include "purchasing/invoices/PurchaseInvoiceList.h"
#include "purchasing/notices/ReceiptNoticeWindow.h"
#include "purchasing/notices/ReturnNoticeWindow.h"
#include "sales/quotations/QuotationList.h"
#include "sales/contracts/ContractList.h"
#include "sales/contracts/ContractWindow.h"
#include "sales/reports/ReceiptReport.h"
#include "sales/contracts/ContractTypeWindow.h"
#include "sales/settings/PriceListWindow.h"
#include "sales/plans/SalesPlanWindows.h"
#include "sales/settings/SellTypeWindow.h"
#include "sales/settings/TradeSetWindow.h"
#include "sales/quotations/QuotationWindow.h"
#include "sales/deliveries/RoadLadingList.h"
#include "sales/deliveries/RoadLadingWindow.h"
#include "sales/platform/Gy_CK_Supplier.h"
#include "sales/platform/Gy_CusDemandQuery.h"
#include "sales/platform/Xs_SSGZ.h"
#include "crm/Gy_ShiJianLeiXing.h"
#include "sales/platform/Gy_CusDemand.h"
#include "crm/Gy_CustomerPingTai.h"
#include "settlement/Balance_KF_Autobalance.h"
#include "warehouse/settings/WarehouseSettings.h"
#include "warehouse/opening/OpeningStockList.h"
#include "warehouse/opening/OpeningStockWindow.h"
#include "warehouse/sell-out/SellOutList.h"
#include "warehouse/books/StockSummaryWindows.h"
#include "warehouse/books/StockJournalWindows.h"
#include "warehouse/books/StockReconciliationWindows.h"
#include "warehouse/stock/StockAlertWindows.h"
#include "warehouse/stock/StockQueryWindows.h"
#include "warehouse/opening/OpeningPurchaseReceiptList.h"
#include "warehouse/opening/OpeningPurchaseReceiptWindow.h"
#include "warehouse/stock-in/StockInList.h"
#include "warehouse/stock-in/StockInWindow.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/no-source/NoSourceList.h"
#include "warehouse/requisition/RequisitionList.h"
#include "warehouse/requisition/RequisitionWindow.h"
#include "sales/deliveries/DeliveryList.h"
#include "sales/deliveries/DeliveryReceiptList.h"
#include "warehouse/no-source/NoSourceWindow.h"
#include "sales/reports/DeliveryExecutionReport.h"
#include "sales/reports/SalesReports.h"
#include "sales/reports/PlanExecutionReports.h"
#include "warehouse/material-issue/MaterialIssueWindow.h"
#include "warehouse/material-issue/MaterialIssueList.h"
#include "warehouse/stocktake/MaterialPicker.h"
#include "warehouse/stocktake/StocktakeList.h"
#include "warehouse/stocktake/StocktakeWindow.h"
#include "warehouse/transfer/TransferList.h"
#include "warehouse/material-receipt/MaterialReceiptList.h"
#include "warehouse/transfer/TransferWindow.h"
#include "warehouse/material-receipt/MaterialReceiptWindow.h"
#include "warehouse/closing/KF_FrmStartEnd.h"
#include "warehouse/settings/StockPeriodWindows.h"
#include "warehouse/books/StockListSummaryWindows.h"
#include "warehouse/closing/KF_FrmCheck.h"
#include "warehouse/books/StockLedgerWindows.h"
#include "purchasing/reports/OrderExecWindows.h"
#include "purchasing/reports/PurchaseInvoiceReportWindows.h"
#include "purchasing/settings/PurchaseTypeWindows.h"
#include "purchasing/closing/InTransitTotalWindows.h"
#include "purchasing/closing/PurchaseMonthCloseWindow.h"
#include "sales/settings/SalesMonthCloseWindow.h"
#include "sales/settings/SalesOptionsWindow.h"
#include "purchasing/closing/InTransitBalanceWindows.h"

namespace ly {

void registerAllWindows(WindowRegistry &registry)
{
    // The frame's own windows; each subsystem adds a call to its own
    // registration here as its windows are built.
    registry.registerKind(QStringLiteral("XT_frmAbout"), [] { return new XT_frmAbout; });
    // From here on the kind names and factories are chosen inside the called functions; to find
    // where a kind is defined, follow the call to its subsystem. The base data comes first: coding
    // schemes, code tables, organisation, customers, suppliers and materials.
    registerCodingSchemeWindows(registry);
    registerCodeTableWindows(registry);
    registerOrgWindows(registry);
    registerCustomerWindows(registry);
    registerSupplierWindows(registry);
    registerMaterialWindows(registry);
    // The sales documents. Calls with a plain Order, Invoice or Delivery in their name belong to
    // sales; their purchasing counterparts carry Purchase in the name, so take care which one is
    // edited.
    registerSalesOrderWindows(registry);
    registerDeliveryWindows(registry);
    registerReturnWindows(registry);
    registerInvoiceWindows(registry);
    // The lists are registered apart from the document windows, so adding or dropping one of a
    // pair leaves the other as it is. The delivery lists have their calls further down.
    registerOrderListWindows(registry);
    registerInvoiceListWindows(registry);
    // The purchasing documents and, among them, the analyses of both purchasing and sales.
    registerPurchaseOrderWindows(registry);
    registerPurchasePlanWindows(registry);
    registerAskPriceWindows(registry);
    registerReceiptNoticeWindows(registry);
    registerPurchaseAnalysisWindows(registry);
    registerSalesAnalysisWindows(registry);
    registerReturnNoticeWindows(registry);
    registerPlanSplitMergeWindows(registry);
    // Purchasing's plan execution reports; the similarly named registerPlanExecutionReports
    // further down is the one for sales.
    registerPlanExecWindows(registry);
    registerPlanFeedbackWindows(registry);
    // Quotations and contracts, each with one call for its window and one for its list.
    registerQuotationWindows(registry);
    registerQuotationListWindows(registry);
    registerContractWindows(registry);
    registerContractListWindows(registry);
    // The warehouse settings; the windows for warehouse documents and stock follow in several
    // stretches down to the stock books, with sales and purchasing calls in between.
    registerWarehouseSettingsWindows(registry);
    registerPurchaseInvoiceWindows(registry);
    registerPurchaseInvoiceListWindows(registry);
    registerSellOutWindows(registry);
    registerSellOutListWindows(registry);
    registerStockQueryWindows(registry);
    registerStockAlertWindows(registry);
    // Settlement has this single call for its windows, while its stored procedures are registered
    // separately by registerAllProcedures.
    registerSettlementWindows(registry);
    registerStockInWindows(registry);
    registerStockInListWindows(registry);
    registerOpeningPurchaseReceiptWindows(registry);
    registerOpeningPurchaseReceiptListWindows(registry);
    // Three kinds of receipt have calls of their own and are easily confused: money receipts here,
    // the opening purchase receipts just above, and the material receipts further down.
    registerMoneyReceiptWindows(registry);
    // The sales settings: contract types, sell types, price lists and trade settings.
    registerContractTypeWindow(registry);
    registerSellTypeWindow(registry);
    registerPriceListWindows(registry);
    registerTradeSetWindow(registry);
    registerRoadLadingWindow(registry);
    registerRoadLadingListWindows(registry);
    registerCustomerEventWindows(registry);
    // Not only full windows take part: this query dialog, the contacts viewer below and the
    // material picker further down are handed the same registry.
    registerCusDemandQueryDialog(registry);
    registerSupplierContactsViewer(registry);
    registerSalesPlatform(registry);
    registerNoSourceListWindows(registry);
    registerDeliveryListWindows(registry);
    registerDeliveryReceiptListWindows(registry);
    registerNoSourceWindows(registry);
    // The sales reports, in three calls: delivery execution, the general reports and the plan
    // execution reports.
    registerDeliveryExecutionReport(registry);
    registerSalesReports(registry);
    // The sales plan execution reports.
    registerPlanExecutionReports(registry);
    // Warehouse documents again. The two calls of a pair come in either order: the requisition
    // window stands before its list, the stocktake list before its window.
    registerMaterialIssueWindows(registry);
    registerMaterialIssueListWindows(registry);
    registerRequisitionWindow(registry);
    registerRequisitionListWindows(registry);
    registerMaterialPicker(registry);
    registerStocktakeListWindows(registry);
    registerStocktakeWindow(registry);
    registerTransferWindow(registry);
    registerTransferListWindows(registry);
    registerMaterialReceiptListWindows(registry);
    registerMaterialReceiptWindows(registry);
    // Closing is spread over four calls: this one for the opening, registerMonthEndCloseWindows
    // for the warehouse month end, and one each for the purchase and the sales month close.
    registerOpeningCloseWindows(registry);
    registerOpeningStockWindow(registry);
    registerOpeningStockListWindows(registry);
    registerStockPeriodWindows(registry);
    // The stock books: summaries, ledgers, journals and reconciliation, with the month-end close
    // among them.
    registerStockListSummaryWindows(registry);
    registerStockSummaryWindows(registry);
    registerMonthEndCloseWindows(registry);
    registerStockLedgerWindows(registry);
    registerStockJournalWindows(registry);
    registerStockReconciliationWindows(registry);
    registerOrderExecWindows(registry);
    registerPurchaseInvoiceReportWindows(registry);
    registerPurchaseTypeWindows(registry);
    // In-transit totals and in-transit balances are two separate groups; the balances are
    // registered after the month closes.
    registerInTransitTotalWindows(registry);
    // The purchase and sales month closes also have stored procedures; registerAllProcedures adds
    // them, and the program runs it before this function.
    registerPurchaseMonthCloseWindows(registry);
    registerSalesMonthCloseWindows(registry);
    registerSalesOptionsWindows(registry);
    registerInTransitBalanceWindows(registry);
    // The sales plan editors and their selectors.
    registerSalesPlanWindows(registry);
    // Event types and the customer platform, whose headers lie under crm, close the list.
    registerEventTypeWindow(registry);
    registerCustomerPlatformWindow(registry);
}

} // namespace ly
