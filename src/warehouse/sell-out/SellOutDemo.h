#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo sales issues dated `today`: a purchase receipt brings IC0007 and
// IC0001 into the warehouse, an audited issue takes 200 of the audited demo
// delivery's IC0007, and an issue typed by hand, not yet audited, 50 IC0001.
// Needs the sales demo's deliveries and its manager (004); does nothing when
// issues exist already or the delivery is missing.
void addSellOutDemoData(Connection &conn, const QDate &today);

} // namespace ly
