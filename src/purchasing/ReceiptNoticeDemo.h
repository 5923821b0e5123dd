#pragma once
#include <QDate>

namespace ly {

class Connection;

// Receipt notices of the demo account set, dated `today`, filled from the
// demo's audited, open purchase order: one audited with part of the ordered
// quantity (the order's arrival totals and the quantity on order move) and
// one saved for the rest. Adds the purchase type 01 when missing. Runs after
// the purchase order demo; adds the notices only when the set has none and
// `today` lies in a period open for purchasing.
void addReceiptNoticeDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
