#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo material issues dated `today`: from the first audited requisition
// with something open, an audited issue of half of each open line (as far
// as its warehouse holds the material, from its fullest place), and an
// unaudited one of what the warehouse still spares of the first line. Needs
// the demo requisitions and stock; does nothing when a material issue
// exists already or nothing can be issued.
void addMaterialIssueDemoData(Connection &conn, const QDate &today);

} // namespace ly
