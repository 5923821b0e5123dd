#pragma once
#include "core/QueryCondition.h"

namespace ly {

// An account set's switches read as a test within a statement, its code
// bound: what a condition follows as the switch stands when its rows are
// read, and what the one-off reading in core/AccountOptions.h asks.

// The item of the costing-receipt option.
inline const QString kClrkdKfsc = QStringLiteral("Chhs_ClrkdKfsc");

// Costing material receipts are made by the warehouse: the item
// kClrkdKfsc under its first system code reads "1".
QueryCondition clrkdKfscOptionAnyTest();

} // namespace ly
