#pragma once
#include <QDate>

namespace ly {

class Connection;

// Return notices of the demo account set, dated `today`: one from the demo's
// audited receipt notice that sends back a tenth of its first line, audited
// (the order's arrival totals go down and the quantity on order up), and one
// from the same purchase order, entered. Runs after the receipt notice demo;
// adds the notices only when the set has none and `today` lies in a period
// open for purchasing.
void addReturnNoticeDemoData(Connection &conn, const QDate &today = QDate::currentDate());

// The audited demo return notice taken out of stock by a red purchase
// receipt dated `today`, from the warehouse, area and batch that hold its
// goods, and audited. Runs after the purchase receipt demo; does nothing when
// the notice was taken out already or the stock does not hold its goods.
void addReturnNoticeStockDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
