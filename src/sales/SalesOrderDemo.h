#pragma once
#include <QDate>
#include <QString>
#include <QVector>

namespace ly {

class Connection;

// The sales order part of the demo account set: currencies with rates, sell
// types, customers, electronic components, suppliers, a buyer and a manager,
// and orders dated `today` in each state (waiting for the buyer's reply,
// answered, audited, partly delivered, closed). Runs after the base demo
// data (operators, calendar, standard currency) and adds only what is
// missing; the orders only when the set has none.
void addSalesOrderDemoData(Connection &conn, const QDate &today = QDate::currentDate());

struct SalesDemoLogin {
    QString code;
    QString name;
    QString password;
    QString role;
};
// The buyer and the manager the demo adds (README "Demo logins").
const QVector<SalesDemoLogin> &salesDemoLogins();

} // namespace ly
