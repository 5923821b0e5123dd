#pragma once
#include "db/Connection.h"
#include "db/Settings.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ly {

// The database side of the login window, free of widgets: what the window
// lists, looks up and writes, each on the connection it is given.

// The master database on a server as the server box names it (SQLite: the
// data folder; PostgreSQL: host[:port]), with the installation's login.
ConnectionParams masterConnectionParams(const InstallSettings &settings, const QString &serverText);
// An account set's database on the same server; its every session and
// transaction refuses a set of another schema version than this program's.
ConnectionParams accountSetConnectionParams(const InstallSettings &settings, const QString &serverText,
                                            const QString &database);

// A row of KWSystem_Databases offered at login.
struct AccountSetRow {
    QString number;
    QString name;
    QString entry() const { return number + u'-' + name; } // the list entry
};

// The account sets in use (YNuse 1), in number order.
QVector<AccountSetRow> listAccountSets(Connection &master);
// The database of an account set; nothing when the number is not listed.
std::optional<QString> accountSetDatabase(Connection &master, const QString &number);

// What the login tells of an account set whose schema is not this program's
// version ("" when it is), read in one small statement: a newer set in the
// words lanyue-admin refuses it with, an older one (or one recording no
// version) that lanyue-admin upgrade must come first.
QString schemaVersionRefusal(Connection &conn);

// Whether the account set's function table holds the row "01" that makes it
// an account set one may log into.
bool hasRootFunction(Connection &conn);

// An operator as the login lists him; his password is checked, never read,
// through CheckOperatorPassword (core/Password.h).
struct OperatorRow {
    QString code; // czybm, trimmed
    QString name; // czymc, trimmed
    QString entry() const { return code + u'-' + name; } // the list entry
};

// All operators of the account set in code order.
QVector<OperatorRow> listOperators(Connection &conn);
// The operator a typed text names: his code, his name or his list entry.
// Several matches (two operators of one name) give the lowest code.
std::optional<OperatorRow> findOperator(Connection &conn, const QString &typed);
std::optional<OperatorRow> operatorByCode(Connection &conn, const QString &code);

// The accounting years of the calendar, ascending, and the one a login
// proposes: the year of the first period, in year and period order, whose
// general-ledger close flag is 0 (-1 when every period is closed).
// The same read keeps each period's first and last day, so that OK finds
// whether a period holds the business date without asking again.
struct CalendarYears {
    QStringList years;
    int defaultIndex = -1;
    QVector<QPair<QDate, QDate>> periods; // first and last day, in year and period order
    bool holds(const QDate &date) const;
    QDate lastDay() const; // the latest last day; invalid when the calendar is empty
};
CalendarYears readCalendarYears(Connection &conn);

// What the login tells for a business date no period of `calendar` holds
// ("" when one does): past the calendar's end, that the administrator must
// add the accounting year (lanyue-admin add-year); otherwise that the
// calendar has no period for it.
QString dateOutsideCalendarMessage(const CalendarYears &calendar, const QDate &date);

// The business date is read as every date the program takes (readTypedDate)
// and written back so.
QString loginDateText(const QDate &date); // "yyyy-mm-dd"

// What the login and the password change tell when the server refused a
// try without comparing it, since it came too early after refused ones.
QString passwordWaitMessage(int seconds);

// The operator's password change on the login window. All three texts count
// without surrounding blanks.
struct PasswordChangeOutcome {
    enum Focus { Unchanged, OldPassword, NewPassword };
    bool stored = false;
    QString message;
    int icon = 1;
    Focus focus = Unchanged;
    QString newPassword; // what the login's password box takes after a change
};
PasswordChangeOutcome changeOperatorPassword(Connection &conn, const QString &operatorCode,
                                             const QString &oldPassword, const QString &newPassword,
                                             const QString &confirmation, const QDate &today);

} // namespace ly
