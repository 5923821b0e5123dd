#pragma once
#include <QDate>

namespace ly {

class Connection;

// Purchase invoices of the demo account set, one of each kind, made by the
// buyer 003: opening ordinary and VAT invoices, an ordinary invoice filled
// from the audited open demo order and audited by the manager 004 (so that
// order shows what was invoiced), a VAT invoice and the two red kinds dated
// `today`. Runs after the purchase order demo; adds the invoices only when
// the set has none and purchasing has not closed the period of `today`.
void addPurchaseInvoiceDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
