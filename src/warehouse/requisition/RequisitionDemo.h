#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo requisitions dated `today` from the first warehouse: an audited one
// of the first three materials in use (reserving their quantities) for the
// first department, use, cost object and project there are, which the demo
// material issue issues against, and a second one still to be audited.
// Needs the materials and warehouses; does nothing when a requisition exists.
void addRequisitionDemoData(Connection &conn, const QDate &today);

} // namespace ly
