#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo data of the stock query and the virtual stock: limits on the demo
// stock rows of IC0007 and IC0001, and a few virtual stock lines updated
// `today`. Does nothing when virtual stock lines exist already.
void addStockQueryDemoData(Connection &conn, const QDate &today);

} // namespace ly
