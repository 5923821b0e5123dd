#pragma once
#include <QDate>

namespace ly {

class Connection;

// Demo purchase receipts dated `today`: the audited demo receipt notice is
// received in full into its warehouse (the first warehouse when it names none), every line with a batch of the day
// (and the warehouse's first leaf area where it keeps areas), and the receipt
// audited; a second receipt of the same notice's first material is typed by
// hand and left unaudited. Needs the receipt notice demo; does nothing when
// receipts made by this window exist already or no audited notice is open.
void addStockInDemoData(Connection &conn, const QDate &today);

} // namespace ly
