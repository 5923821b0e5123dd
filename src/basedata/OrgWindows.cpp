#include "basedata/OrgWindows.h"

#include "basedata/BillNumberWindow.h"
#include "common/WindowRegistry.h"

namespace ly {

void registerOrgWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_BillNumberKind, [] { return new Gy_BillNumber; });
}

} // namespace ly
