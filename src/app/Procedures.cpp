#include "app/Procedures.h"

#include "core/CodeLookup.h"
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
    registerWarehouseProcedures();
    registerSettlementProcedures();
}

} // namespace ly
