#pragma once
#include <QDate>

namespace ly {

class Connection;

// A demo transfer dated `today` of part of the first saleable or produced
// material (its batch of that day when it is batch-managed, as the
// finished-goods receipt of the demo leaves it) from the first warehouse to
// the second, each in its first leaf area where it keeps areas. Needs that
// stock; does nothing when a transfer exists already or there is no stock
// to move.
void addTransferDemoData(Connection &conn, const QDate &today);

} // namespace ly
