#pragma once

namespace ly {

class Connection;

// Demo rows of the organisation: departments on two levels with their module
// flags, the plan-price warehouse "001" (the default of new deliveries) and
// the area-managed warehouse "002", the operators' rights on them, carriers
// and payment terms. Adds what is missing; running it again changes nothing.
void addOrgDemoData(Connection &conn);

} // namespace ly
