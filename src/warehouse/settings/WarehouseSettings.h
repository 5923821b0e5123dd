#pragma once

namespace ly {

class Connection;
class WindowRegistry;

// Registers the warehouse settings windows: cost objects, stock material
// classes, project types, projects, requisition uses and storage areas.
void registerWarehouseSettingsWindows(WindowRegistry &registry);

// Demo rows of the warehouse settings: storage areas on two levels in the
// first area-managed warehouse, a project type and a project, cost
// objects and requisition uses; only what is missing. The stock material
// classes come with the material demo.
void addWarehouseSettingsDemoData(Connection &conn);

} // namespace ly
