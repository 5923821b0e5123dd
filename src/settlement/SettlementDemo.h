#pragma once
#include <QDate>

namespace ly {

class Connection;

// A settlement in the demo account set: the audited demo purchase invoice
// is received in full on an audited opening purchase receipt ("1211", which
// moves no stock) of the first warehouse, and the automatic settlement of
// `today` pairs the two, made by the manager 004. Runs after the purchase
// invoice demo; adds nothing when a settlement exists already, when there is
// no audited open invoice, or when no period holds `today`.
void addSettlementDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
