#include "app/WindowRegistry.h"

#include "app/MainWindow.h"
#include "basedata/CodingSchemeWindows.h"
#include "basedata/CustomerFile.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/Gy_Material.h"
#include "basedata/OrgWindows.h"
#include "basedata/SupplierFile.h"
#include "sales/DeliveryWindow.h"
#include "sales/ReturnWindow.h"
#include "sales/InvoiceWindow.h"
#include "sales/SalesOrderWindow.h"
#include "sales/InvoiceList.h"
#include "sales/OrderList.h"
#include "purchasing/PurchaseAnalysisWindows.h"
#include "sales/SalesAnalysisWindows.h"
#include "purchasing/PurchaseInvoiceWindow.h"
#include "purchasing/PlanSplitMergeWindows.h"
#include "purchasing/PlanExecReportWindows.h"
#include "purchasing/PlanFeedbackWindow.h"
#include "purchasing/AskPriceWindow.h"
#include "purchasing/PurchaseOrderWindow.h"
#include "purchasing/PurchasePlanWindow.h"
#include "purchasing/PurchaseInvoiceList.h"
#include "purchasing/ReceiptNoticeWindow.h"
#include "purchasing/ReturnNoticeWindow.h"
#include "sales/QuotationList.h"
#include "sales/ContractList.h"
#include "sales/ContractWindow.h"
#include "sales/ReceiptReport.h"
#include "sales/ContractTypeWindow.h"
#include "sales/PriceListWindow.h"
#include "sales/SalesPlanWindows.h"
#include "sales/SellTypeWindow.h"
#include "sales/TradeSetWindow.h"
#include "sales/QuotationWindow.h"
#include "sales/RoadLadingList.h"
#include "sales/RoadLadingWindow.h"
#include "sales/Gy_CK_Supplier.h"
#include "sales/Gy_CusDemandQuery.h"
#include "sales/Xs_SSGZ.h"
#include "crm/Gy_ShiJianLeiXing.h"
#include "sales/Gy_CusDemand.h"
#include "crm/Gy_CustomerPingTai.h"
#include "settlement/Balance_KF_Autobalance.h"
#include "warehouse/WarehouseSettings.h"
#include "warehouse/OpeningStockList.h"
#include "warehouse/OpeningStockWindow.h"
#include "warehouse/SellOutList.h"
#include "warehouse/StockSummaryWindows.h"
#include "warehouse/StockJournalWindows.h"
#include "warehouse/StockReconciliationWindows.h"
#include "warehouse/StockAlertWindows.h"
#include "warehouse/StockQueryWindows.h"
#include "warehouse/OpeningPurchaseReceiptList.h"
#include "warehouse/OpeningPurchaseReceiptWindow.h"
#include "warehouse/StockInList.h"
#include "warehouse/StockInWindow.h"
#include "warehouse/SellOutWindow.h"
#include "warehouse/NoSourceList.h"
#include "warehouse/RequisitionList.h"
#include "warehouse/RequisitionWindow.h"
#include "sales/DeliveryList.h"
#include "sales/DeliveryReceiptList.h"
#include "warehouse/NoSourceWindow.h"
#include "sales/DeliveryExecutionReport.h"
#include "sales/SalesReports.h"
#include "sales/PlanExecutionReports.h"
#include "warehouse/MaterialIssueWindow.h"
#include "warehouse/MaterialIssueList.h"
#include "warehouse/MaterialPicker.h"
#include "warehouse/StocktakeList.h"
#include "warehouse/StocktakeWindow.h"
#include "warehouse/TransferList.h"
#include "warehouse/MaterialReceiptList.h"
#include "warehouse/TransferWindow.h"
#include "warehouse/MaterialReceiptWindow.h"
#include "warehouse/KF_FrmStartEnd.h"
#include "warehouse/StockPeriodWindows.h"
#include "warehouse/StockListSummaryWindows.h"
#include "warehouse/KF_FrmCheck.h"
#include "warehouse/StockLedgerWindows.h"
#include "purchasing/OrderExecWindows.h"
#include "purchasing/PurchaseInvoiceReportWindows.h"
#include "purchasing/PurchaseTypeWindows.h"
#include "purchasing/InTransitTotalWindows.h"
#include "purchasing/PurchaseMonthCloseWindow.h"
#include "sales/SalesMonthCloseWindow.h"
#include "sales/SalesOptionsWindow.h"
#include "purchasing/InTransitBalanceWindows.h"

namespace ly {

void registerAllWindows(WindowRegistry &registry)
{
    // The frame's own windows; each subsystem adds a call to its own
    // registration here as its windows are built.
    registry.registerKind(QStringLiteral("XT_frmAbout"), [] { return new XT_frmAbout; });
    registerCodingSchemeWindows(registry);
    registerCodeTableWindows(registry);
    registerOrgWindows(registry);
    registerCustomerWindows(registry);
    registerSupplierWindows(registry);
    registerMaterialWindows(registry);
    registerSalesOrderWindows(registry);
    registerDeliveryWindows(registry);
    registerReturnWindows(registry);
    registerInvoiceWindows(registry);
    registerOrderListWindows(registry);
    registerInvoiceListWindows(registry);
    registerPurchaseOrderWindows(registry);
    registerPurchasePlanWindows(registry);
    registerAskPriceWindows(registry);
    registerReceiptNoticeWindows(registry);
    registerPurchaseAnalysisWindows(registry);
    registerSalesAnalysisWindows(registry);
    registerReturnNoticeWindows(registry);
    registerPlanSplitMergeWindows(registry);
    registerPlanExecWindows(registry);
    registerPlanFeedbackWindows(registry);
    registerQuotationWindows(registry);
    registerQuotationListWindows(registry);
    registerContractWindows(registry);
    registerContractListWindows(registry);
    registerWarehouseSettingsWindows(registry);
    registerPurchaseInvoiceWindows(registry);
    registerPurchaseInvoiceListWindows(registry);
    registerSellOutWindows(registry);
    registerSellOutListWindows(registry);
    registerStockQueryWindows(registry);
    registerStockAlertWindows(registry);
    registerSettlementWindows(registry);
    registerStockInWindows(registry);
    registerStockInListWindows(registry);
    registerOpeningPurchaseReceiptWindows(registry);
    registerOpeningPurchaseReceiptListWindows(registry);
    registerMoneyReceiptWindows(registry);
    registerContractTypeWindow(registry);
    registerSellTypeWindow(registry);
    registerPriceListWindows(registry);
    registerTradeSetWindow(registry);
    registerRoadLadingWindow(registry);
    registerRoadLadingListWindows(registry);
    registerCustomerEventWindows(registry);
    registerCusDemandQueryDialog(registry);
    registerSupplierContactsViewer(registry);
    registerSalesPlatform(registry);
    registerNoSourceListWindows(registry);
    registerDeliveryListWindows(registry);
    registerDeliveryReceiptListWindows(registry);
    registerNoSourceWindows(registry);
    registerDeliveryExecutionReport(registry);
    registerSalesReports(registry);
    // The sales plan execution reports.
    registerPlanExecutionReports(registry);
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
    registerOpeningCloseWindows(registry);
    registerOpeningStockWindow(registry);
    registerOpeningStockListWindows(registry);
    registerStockPeriodWindows(registry);
    registerStockListSummaryWindows(registry);
    registerStockSummaryWindows(registry);
    registerMonthEndCloseWindows(registry);
    registerStockLedgerWindows(registry);
    registerStockJournalWindows(registry);
    registerStockReconciliationWindows(registry);
    registerOrderExecWindows(registry);
    registerPurchaseInvoiceReportWindows(registry);
    registerPurchaseTypeWindows(registry);
    registerInTransitTotalWindows(registry);
    registerPurchaseMonthCloseWindows(registry);
    registerSalesMonthCloseWindows(registry);
    registerSalesOptionsWindows(registry);
    registerInTransitBalanceWindows(registry);
    // The sales plan editors and their selectors.
    registerSalesPlanWindows(registry);
    registerEventTypeWindow(registry);
    registerCustomerPlatformWindow(registry);
}

} // namespace ly
