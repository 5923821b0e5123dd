#pragma once

namespace ly {

class Connection;

// Demo sales plans of all four kinds for the years the demo account set has
// audited sales invoices in (after the invoice demo data): for every
// department, department and customer, department and goods, and
// salesperson and goods that was invoiced, a plan a little above what was
// sold, spread evenly over the twelve months, so that the plan execution
// reports have something to set against the sales. An account set that
// has plans already keeps them as they are.
void addPlanExecutionDemoData(Connection &conn);

} // namespace ly
