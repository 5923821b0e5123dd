#pragma once

namespace ly {

class Connection;

// One plan of every kind for the demo account set's first year, on its
// first sales department, customer, salesperson and sold material; a kind
// whose codes are missing, or whose plan is there already, is left out.
void addSalesPlanDemoData(Connection &conn);

} // namespace ly
