#include "app/Procedures.h"

#include "purchasing/StartAccountProc.h"
#include "warehouse/StockProcedures.h"

namespace ly {

void registerAllProcedures()
{
    registerPurchasingProcedures();
    registerWarehouseProcedures();
}

} // namespace ly
