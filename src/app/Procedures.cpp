/*
 * Gathers the procedure registrations of the subsystems behind one function, so that the windowed
 * program and the admin command start with the same set; a new subsystem takes part only once its
 * own call is added here.
 */
#include "app/Procedures.h"

#include "core/CodeLookup.h"
#include "purchasing/reports/PurchaseAnalyses.h"
#include "purchasing/closing/PurchaseMonthClose.h"
#include "sales/settings/SalesMonthClose.h"
#include "purchasing/notices/ReceiptNoticeProc.h"
#include "purchasing/closing/StartAccountProc.h"
#include "settlement/SettlementRecords.h"
#include "warehouse/posting/StockProcedures.h"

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
