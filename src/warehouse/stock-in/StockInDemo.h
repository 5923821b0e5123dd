#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

namespace ly {

class Connection;

// Demo purchase receipts dated `today`: the audited demo receipt notice is
// received in full into its warehouse (the first warehouse when it names none), every line with a batch of the day
// (and the warehouse's first leaf area where it keeps areas), and the receipt
// audited; a second receipt of the same notice's first material is typed by
// hand and left unaudited. Needs the receipt notice demo; does nothing when
// receipts made by this window exist already or no audited notice is open.
void addStockInDemoData(Connection &conn, const QDate &today);

// What the receipt demos start from: the first audited receipt notice still
// open (invalid when none); the warehouse of a receipt whose notice names
// none (the first); the first leaf area of `warehouse` when it keeps areas
// (invalid otherwise).
QVariant firstOpenReceiptNotice(Connection &conn);
QString demoReceiptWarehouse(Connection &conn, const QString &noticeWarehouse);
QVariant firstDemoArea(Connection &conn, const QString &warehouse);

} // namespace ly
