#pragma once
#include <QDate>

namespace ly {

class Connection;

// The demo chain that crosses two domains (a purchase invoice taken into a
// warehouse receipt) is assembled here, where both may be seen.
// A demo material receipt dated `today`, copied from the first audited
// purchase invoice no settlement and no material receipt has taken, into the
// first warehouse. Does nothing when a receipt of an invoice exists already
// or no invoice is open for one.
void addMaterialReceiptDemoData(Connection &conn, const QDate &today);

} // namespace ly
