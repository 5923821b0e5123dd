#pragma once
#include <QDate>

namespace ly {

class Connection;

// Supplier quotes for the sales platform's quote tab: each priced line of
// the demo requests for quotation answered by the request's supplier, the
// first line of each request today and the others on the request's date.
// Nothing when the account set has quotes already.
void addSalesPlatformDemoData(Connection &conn, const QDate &today);

} // namespace ly
