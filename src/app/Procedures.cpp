#include "app/Procedures.h"

#include "core/CodeLookup.h"
#include "purchasing/StartAccountProc.h"
#include "warehouse/StockProcedures.h"

namespace ly {

void registerAllProcedures()
{
    registerLookupProcedures();
    registerPurchasingProcedures();
    registerWarehouseProcedures();
}

} // namespace ly
