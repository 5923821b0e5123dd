#pragma once
#include <QDate>
#include <QString>
#include <QVector>

#include "sales/orders/SalesOrder.h"

namespace ly {

class Connection;

// What the sales orders of the demo account set name, and the people who
// make them: currencies with rates, sell types, customers, electronic
// components, suppliers, a buyer and a manager. Runs after the base demo
// data (operators, calendar, standard currency), before the other demo steps
// that add contacts to these customers and warehouse rights to these
// operators; adds only what is missing.
void addSalesDemoReferenceData(Connection &conn);

// addSalesDemoReferenceData, then orders dated `today` in each state (waiting
// for the buyer's reply, answered, audited, partly delivered, closed), made
// by the salesperson 002 of her department with payment terms, transport and
// collection ways and the customer's first contact where the demo set has
// them, so the last demo step; the orders only when the set has none. The
// demo's customers without salesperson and department get 002 and the first
// sales department.
void addSalesOrderDemoData(Connection &conn, const QDate &today = QDate::currentDate());

// The context a demo document of `today` is made in by the operator `code`
// (`name`) of department `dept`, with the account set's decimals.
SalesOrderContext salesDemoContext(Connection &conn, const QDate &today, const QString &code, const QString &name,
                                   int dept, bool management = false);

struct SalesDemoLogin {
    QString code;
    QString name;
    QString password;
    QString role;
};
// The buyer and the manager the demo adds (README "Demo logins").
const QVector<SalesDemoLogin> &salesDemoLogins();

} // namespace ly
