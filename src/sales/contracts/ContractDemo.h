#pragma once
#include <QDate>

namespace ly {

class Connection;

// The contract types and contracts of the demo account set, dated `today`:
// one entered, one audited (its prices in the customer's price list) with a
// sales order made from it, so that it can no longer be unaudited, and one
// audited and closed; made by the salesperson 002 for the demo's customers
// and components and audited by the manager. Runs after the quotation demo
// step; adds them only when the set has no contract.
void addContractDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
