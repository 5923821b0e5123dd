#include "app/Procedures.h"

#include "core/CodeLookup.h"
#include "purchasing/PurchaseAnalyses.h"
#include "purchasing/PurchaseMonthClose.h"
#include "sales/SalesMonthClose.h"
#include "purchasing/ReceiptNoticeProc.h"
#include "purchasing/StartAccountProc.h"
#include "settlement/SettlementRecords.h"
#include "warehouse/StockProcedures.h"

namespace ly {

void registerAllProcedures()
{
    registerLookupProcedures();
    registerPurchasingProcedures();
    registerReceiptNoticeProcedures();
    registerPurchaseAnalysisProcedures();
    registerWarehouseProcedures();
    registerSettlementProcedures();
    registerPurchaseMonthCloseProcedures();
    registerSalesMonthCloseProcedures();
}

} // namespace ly
