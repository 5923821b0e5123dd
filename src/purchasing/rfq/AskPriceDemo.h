#pragma once
#include <QDate>

namespace ly {

class Connection;

// Requests for quotation of the demo account set, dated `today`: the same
// components asked of suppliers S001 and S002 at different prices, one of
// them with a line left unpriced, and the suppliers' quotes answering them.
// Runs after the purchase order demo (the components are purchasable by
// then); adds the requests only when the set has none.
void addAskPriceDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
