#include "basedata/OrgWindows.h"

#include "basedata/BillNumberWindow.h"
#include "basedata/CarrierPayconWindows.h"
#include "basedata/DepartmentWindow.h"
#include "basedata/DeptAllotWindow.h"
#include "basedata/WarehousePowerWindows.h"
#include "basedata/WarehouseWindow.h"
#include "common/WindowRegistry.h"

namespace ly {

namespace {
// The code table windows read their layouts and rows afresh at every opening:
// each closes for good and the next opening makes a new one.
template <class W> W *fresh()
{
    auto *w = new W;
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
}
} // namespace

void registerOrgWindows(WindowRegistry &registry)
{
    registry.registerKind(Gy_DepartmentKind, [] { return fresh<Gy_Department>(); });
    registry.registerKind(Gy_WarehouseKind, [] { return fresh<Gy_Warehouse>(); });
    registry.registerKind(Gy_TransferCompanyKind, [] { return fresh<Gy_TransferCompany>(); });
    registry.registerKind(Gy_PayConKind, [] { return fresh<Gy_PayCon>(); });
    registry.registerKind(Gy_BillNumberKind, [] { return new Gy_BillNumber; });
    registry.registerKind(Gy_DeptAllotKind, [] { return new Gy_DeptAllot; });
    registry.registerKind(Gy_WarehousePowerKind, [] { return new Gy_WarehousePower; });
    registry.registerKind(Gy_WarehousePersonPowerKind, [] { return new Gy_WarehousePersonPower; });
}

} // namespace ly
