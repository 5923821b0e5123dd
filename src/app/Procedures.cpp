#include "app/Procedures.h"

#include "common/CodeLookup.h"
#include "purchasing/StartAccountProc.h"

namespace ly {

void registerAllProcedures()
{
    registerLookupProcedures();
    registerPurchasingProcedures();
}

} // namespace ly
