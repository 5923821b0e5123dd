#include "app/Procedures.h"

#include "purchasing/StartAccountProc.h"

namespace ly {

void registerAllProcedures()
{
    registerPurchasingProcedures();
}

} // namespace ly
