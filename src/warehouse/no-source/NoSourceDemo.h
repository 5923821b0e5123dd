#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo documents without a source dated `today`, in the first warehouse
// (its first leaf area where it keeps areas): an audited finished-goods
// receipt of the first two saleable or produced materials, an other receipt
// of the first one, an other receipt as stocktaking writes it (operation
// type "盘盈入库", which no hand action may change) and an other issue of
// part of the finished goods. Needs the materials and warehouses; does
// nothing when any such document exists already.
void addNoSourceDemoData(Connection &conn, const QDate &today);

} // namespace ly
