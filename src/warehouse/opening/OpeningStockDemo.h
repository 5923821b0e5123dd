#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo opening stock bills, one for each of the first two warehouses whose
// opening is still open, over the first materials in use: areas, batches and
// expiry dates where the warehouse, the material and the options keep them.
// The initialisation is left to be completed from the desktop. Does nothing
// once an opening bill exists or the initialisation is complete.
void addOpeningStockDemoData(Connection &conn, const QDate &today);

} // namespace ly
