#pragma once

namespace ly {

class Connection;

// One split batch in the demo account set: the audited demo plan divided
// between two suppliers, the rest of its first material in the remainder
// plan. Runs after the purchase plan demo; adds the batch only when the set
// has none and that plan is still free to split.
void addPlanSplitDemoData(Connection &conn);

} // namespace ly
