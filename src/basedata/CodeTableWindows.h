#pragma once

namespace ly {

class WindowRegistry;

// Registers the code table windows of the base data: receive/issue
// categories, the generic code list editor, currencies and staff.
void registerCodeTableWindows(WindowRegistry &registry);

} // namespace ly
