#pragma once

namespace ly {

class Connection;
class WindowRegistry;

// Registers the code table windows of the base data: receive/issue
// categories, the generic code list editor, currencies and staff.
void registerCodeTableWindows(WindowRegistry &registry);

// Demo rows of those windows' tables (categories, transport and settlement
// ways, units, currencies with the US dollar as row number 2, staff), added
// only where missing.
void addCodeTableDemoData(Connection &conn);

} // namespace ly
