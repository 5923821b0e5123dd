#pragma once
#include <QDate>
#include <QString>
#include <QVector>

#include "core/BillOutcome.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesDemoSteps.h"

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

// Who makes a demo quotation or contract of `today` (the salesperson 002 of
// the sales department) and who audits it (the demo manager), and the first
// sell type they enter.
struct SalesDemoStaff {
    SalesOrderContext sales;
    SalesOrderContext manager;
    QString sellType;
};
SalesDemoStaff salesDemoStaff(Connection &conn, const QDate &today);

// A demo line: a material, its quantity and its price with tax in the
// document's currency.
struct SalesDemoLine {
    const char *material;
    int quantity;
    const char *price;
};

// The header fields a demo quotation and contract fill alike, by the field
// indexes of one of them.
struct SalesDemoFields {
    int date, customer, sellType, salesperson, currency, exchangeRate;
};

template <class Header>
void setDemoParty(Header &h, const SalesDemoFields &f, const SalesDemoStaff &staff, const QDate &today,
                  const char *customer, const char *currency, const char *rate)
{
    h.setField(f.date, today.toString(u"yyyy-MM-dd"));
    h.setField(f.customer, QString(), QString::fromLatin1(customer));
    h.setField(f.sellType, QString(), staff.sellType);
    h.setField(f.salesperson, staff.sales.operatorName, staff.sales.operatorCode);
    h.setField(f.currency, QString::fromLatin1(currency), QString::fromLatin1(currency));
    h.setField(f.exchangeRate, QString::fromLatin1(rate), QStringLiteral("0"));
}

} // namespace ly
