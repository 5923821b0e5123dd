#pragma once
#include <QDate>

namespace ly {

class Connection;

// Purchase plans of the demo account set for the month of `today`, one in
// each state: entered, audited, issued to the buyer 003, closed, an urgent
// one entered, and one made by requirements planning that is not released
// yet. Runs after the purchase order demo, whose components it plans; adds
// the plans only when the set has none and purchasing has not closed that
// month.
void addPurchasePlanDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
