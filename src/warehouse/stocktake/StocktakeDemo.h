#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo stocktakes of the first warehouse that holds stock, dated `today`: a
// count of the whole warehouse left saved (one material found short, one
// over), and a count of its first material posted into its gain and loss
// documents where today lies in the first open stock period (otherwise it is
// not kept, so that no count holds the warehouse frozen). Needs the stock of
// the other demo documents; does nothing when a stocktake exists already.
void addStocktakeDemoData(Connection &conn, const QDate &today);

} // namespace ly
