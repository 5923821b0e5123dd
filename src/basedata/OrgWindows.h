#pragma once

namespace ly {

class WindowRegistry;

// Registers the windows of the organisation, warehouse and numbering settings:
// departments and their allotment, warehouses and the two warehouse-rights
// windows, numbering settings, carriers and payment terms.
void registerOrgWindows(WindowRegistry &registry);

} // namespace ly
