#pragma once
#include <QDate>

namespace ly {

class Connection;

// One opening purchase receipt of the demo account set, filled from its
// audited receipt notice and left unaudited, so that it can be audited and
// settled (or changed) from the desktop. Nothing when one made from a notice exists
// already, or once the initialisation is complete.
void addOpeningPurchaseReceiptDemoData(Connection &conn, const QDate &today);

} // namespace ly
