#pragma once
#include "db/Admin.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

namespace ly {

class Connection;

// What a new account set needs before anyone can log in, and the demo data.
// The admin command runs these as its "create" and "demo" steps.

// The first operator of a new account set.
inline const QString kFirstOperatorCode = QStringLiteral("001");
inline const QString kFirstOperatorName = QStringLiteral("系统管理员");

// The longest password the login window takes.
constexpr int kMaxPasswordLength = 20;

// Gives back a secret for a prompt (the first operator's password).
using SecretSource = std::function<QString(const QString &prompt)>;

// The default source: typed twice at a terminal without echo, otherwise one
// line of standard input. Throws std::runtime_error when it gets nothing.
QString readSecretFromConsole(const QString &prompt);

// Adds an operator with every right (also those of functions that later
// versions add, up to a rights string of kAllRightsLength), his password
// stored as a hash. The password is trimmed, must not be empty and may have
// at most kMaxPasswordLength characters; otherwise std::runtime_error.
constexpr int kAllRightsLength = 2000;
void addAdministrator(Connection &conn, const QString &code, const QString &name, const QString &password);

// The "create" step: the first operator kFirstOperatorCode with every right,
// his password asked from `secrets`. Does nothing when the account set has
// operators already, or for the demo account set (its operators come with the
// demo data, not from a prompt).
void createFirstOperator(Connection &conn, const AccountSetInfo &set, const SecretSource &secrets);

// The accounting calendar of `year` and the next year (twelve calendar months
// each), for each of the two years that has no period yet. Later years come
// from lanyue-admin (AccountingCalendar.h).
void ensureAccountingCalendar(Connection &conn, int year);

// The standard currency, RMB, when no currency carries the mark.
void ensureStandardCurrency(Connection &conn);

// The demo data: an administrator and a salesperson (rights through the group
// "XS" 销售组: the sales functions without the month-end close and the sales
// options), the calendar of the current and the next year and the standard
// currency. Adds only what is missing.
void addDemoData(Connection &conn, const QDate &today = QDate::currentDate());

// The demo logins (README "Demo logins" lists them).
struct DemoLogin {
    QString code;
    QString name;
    QString password;
};
const QVector<DemoLogin> &demoLogins();

// Registers with the admin command: on "create", the first operator (password
// from `secrets`, the console when empty), the calendar of this year and the
// next and the standard currency; on "demo", the demo data
// (registerDemoReferenceSteps).
void registerAccountSetSteps(SecretSource secrets = {});
// The demo's own steps of those: the operators, the organisation, the
// materials, the customers and suppliers every document's demo names.
void registerDemoReferenceSteps();

// Registers with the admin command what keeps an account set's calendar
// going on (AccountingCalendar.h): the upkeep step every upgrade of a set
// runs (the years up to a year from the server's date) and add-year's step
// (the next year). registerAccountSetSteps registers them too.
inline const QString kCalendarUpkeepStep = QStringLiteral("会计日历的下一年");
void registerCalendarSteps();

// Registers the demo's sales orders. They name departments, staff, payment
// terms, transport and collection ways and contacts, so this goes after every
// other demo step.
void registerSalesOrderDemoSteps();

} // namespace ly
