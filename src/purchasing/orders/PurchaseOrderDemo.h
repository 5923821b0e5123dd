#pragma once
#include <QDate>

namespace ly {

class Connection;

// Purchase orders of the demo account set, dated `today`: one saved, one
// audited and one closed, made by the buyer 003 of the purchasing department
// with the order types they name, audited and closed by the manager 004.
// Runs after the sales order demo, whose suppliers and components they buy
// (the components become purchasable); adds the orders only when the set has
// none and `today` lies in an open warehouse period.
void addPurchaseOrderDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
