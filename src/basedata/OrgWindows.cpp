/*
 * Ties window kinds to factory lambdas, so a window is built when the registry runs its factory
 * and not at registration. Departments, warehouses, carriers and payment terms are made through
 * freshWindow; the other four kinds use plain new without a parent.
 */
#include "basedata/OrgWindows.h"

#include "basedata/BillNumberWindow.h"
#include "basedata/CarrierPayconWindows.h"
#include "basedata/DepartmentWindow.h"
#include "basedata/DeptAllotWindow.h"
#include "basedata/WarehousePowerWindows.h"
#include "basedata/WarehouseWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

void registerOrgWindows(WindowRegistry &registry)
{
    // Captureless factories hold no state, so they stay valid for as long as the registry keeps
    // them.
    registry.registerKind(Gy_DepartmentKind, [] { return freshWindow<Gy_Department>(); });
    registry.registerKind(Gy_WarehouseKind, [] { return freshWindow<Gy_Warehouse>(); });
    registry.registerKind(Gy_TransferCompanyKind, [] { return freshWindow<Gy_TransferCompany>(); });
    registry.registerKind(Gy_PayConKind, [] { return freshWindow<Gy_PayCon>(); });
    registry.registerKind(Gy_BillNumberKind, [] { return new Gy_BillNumber; });
    registry.registerKind(Gy_DeptAllotKind, [] { return new Gy_DeptAllot; });
    registry.registerKind(Gy_WarehousePowerKind, [] { return new Gy_WarehousePower; });
    registry.registerKind(Gy_WarehousePersonPowerKind, [] { return new Gy_WarehousePersonPower; });
}

} // namespace ly
