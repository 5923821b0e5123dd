#pragma once
#include <QDate>

namespace ly {

class Connection;

// Quotations of the demo account set dated `today`, one in each state:
// entered, audited (its prices in the customers' price list) and closed
// "转订单", made by the salesperson 002 for the demo's customers and
// components and audited by the manager. Runs after the sales order demo
// step; adds them only when the set has no quotation.
void addQuotationDemoData(Connection &conn, const QDate &today = QDate::currentDate());

} // namespace ly
