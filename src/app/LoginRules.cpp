/*
 * Supplies the login with its data and decisions: connection parameters, the account sets in the
 * master database, the operators and calendar of the chosen set, and the password change. The
 * functions keep no state; each works on the connection or values it is given, so the caller
 * connects to the master first, picks a set, and then connects to that set's database. Database
 * errors pass through to the caller, except that schemaVersionRefusal absorbs a NotFound and
 * changeOperatorPassword turns them into a message.
 */
#include "app/LoginRules.h"

#include "core/Password.h"
#include "db/Catalog.h"
#include "db/Upgrade.h"


#include <algorithm>

namespace ly {

namespace {

// Shared by the operator lookups, which select the same two columns. The record set must stand on
// a row.
OperatorRow operatorOf(const RecordSet &rs)
{
    return OperatorRow{rs.trimmed(u"czybm"), rs.trimmed(u"czymc")};
}

// No operator's code or name holds a NUL character (no engine's row does:
// every write refuses it), so text with one names nobody; the statement
// would refuse it as a value too.
bool namesNobody(const QString &text)
{
    return text.contains(QChar(u'\0'));
}

} // namespace

ConnectionParams masterConnectionParams(const InstallSettings &settings, const QString &serverText)
{
    // Starting from the account set's parameters keeps engine, user, timeouts and SSL settings the
    // same for both connections; only the database and the schema expectation differ.
    ConnectionParams p = accountSetConnectionParams(settings, serverText, settings.masterName);
    // The master has a schema of its own, which the login reads as it is.
    p.schemaName.clear();
    p.schemaVersion = 0;
    return p;
}

ConnectionParams accountSetConnectionParams(const InstallSettings &settings, const QString &serverText,
                                            const QString &database)
{
    ConnectionParams p;
    p.engine = settings.engine;
    p.server = serverText.trimmed();
    p.database = database.trimmed();
    p.user = settings.user;
    p.password = settings.password;
    p.connectTimeoutSec = settings.connectTimeoutSec;
    p.serverWaitSec = settings.serverWaitSec;
    p.sslMode = settings.sslMode;
    p.sslRootCert = settings.sslRootCert;
    // Every session on the set, and every transaction, finds it of this
    // program's version, or refuses in the login's words.
    p.schemaName = Catalog::accountSet().name();
    p.schemaVersion = Catalog::accountSet().version();
    return p;
}

QVector<AccountSetRow> listAccountSets(Connection &master)
{
    const RecordSet rs = master.query(QStringLiteral(
        "SELECT Number, CountingRoomName FROM KWSystem_Databases WHERE YNuse = 1 ORDER BY Number"));
    QVector<AccountSetRow> out;
    out.reserve(rs.recordCount());
    // Walks a copy because the result is const. The number is read with text and the name with
    // trimmed; accountSetDatabase trims the number again before it looks it up.
    for (RecordSet r = rs; !r.eof(); r.moveNext())
        out.append(AccountSetRow{r.text(u"Number"), r.trimmed(u"CountingRoomName")});
    return out;
}

std::optional<QString> accountSetDatabase(Connection &master, const QString &number)
{
    const RecordSet rs = master.query(
        QStringLiteral("SELECT DataBasesName FROM KWSystem_Databases WHERE Number = ?"), {number.trimmed()});
    // No value means that no row has this number. A row whose database name is blank gives an
    // empty string instead, so callers can tell the two apart.
    if (rs.eof())
        return std::nullopt;
    return rs.trimmed(u"DataBasesName");
}

QString schemaVersionRefusal(Connection &conn)
{
    const Catalog &catalog = Catalog::accountSet();
    // Stays 0 when reading the recorded version ends in NotFound, so that case is judged as
    // version 0 instead of failing. Any other database error is thrown on, since it says nothing
    // about the version.
    int stored = 0;
    try {
        stored = Upgrade::recordedVersion(conn, catalog);
    } catch (const DbError &e) {
        if (e.kind() != DbError::NotFound)
            throw;
    }
    return Upgrade::versionRefusal(conn.params().database, stored, catalog);
}

bool hasRootFunction(Connection &conn)
{
    // A test for existence: the ID itself is not used, only whether a value came back.
    return conn.scalar(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnbm = ?"), {QStringLiteral("01")})
        .isValid();
}

QVector<OperatorRow> listOperators(Connection &conn)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl ORDER BY czybm"));
    QVector<OperatorRow> out;
    out.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext())
        out.append(operatorOf(rs));
    return out;
}

// Accepts a code, a name or the joined entry: for code 01 and name Sales, the texts "01", "Sales"
// and "01-Sales" all find the same operator.
std::optional<OperatorRow> findOperator(Connection &conn, const QString &typed)
{
    const QString t = typed.trimmed();
    if (namesNobody(t))
        return std::nullopt;
    const QString entryExpr =
        conn.dialect().concat({QStringLiteral("RTRIM(czybm)"), QStringLiteral("'-'"), QStringLiteral("RTRIM(czymc)")});
    // The text is bound four times, three times to match and once to sort. An exact code wins over
    // a name: if "01" is one operator's code and another's name, the CASE puts the first at 0 and
    // the limit keeps that row. Otherwise the lowest code wins.
    const RecordSet rs = conn.query(QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = ? OR czymc = ? OR ") +
                                        entryExpr +
                                        QStringLiteral(" = ? ORDER BY CASE WHEN czybm = ? THEN 0 ELSE 1 END, czybm") +
                                        Dialect::limit(1),
                                    {t, t, t, t});
    if (rs.eof())
        return std::nullopt;
    return operatorOf(rs);
}

// Unlike findOperator this matches the code alone, so a name or a joined entry finds nobody.
std::optional<OperatorRow> operatorByCode(Connection &conn, const QString &code)
{
    if (namesNobody(code))
        return std::nullopt;
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT czybm, czymc FROM Gy_Czygl WHERE czybm = ?"), {code.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return operatorOf(rs);
}

CalendarYears readCalendarYears(Connection &conn)
{
    // One read of the calendar (a few dozen rows) gives both the years and the
    // first open period.
    RecordSet rs = conn.query(QStringLiteral("SELECT kjyear, cwzzjzbz, qsrq, zzrq FROM gy_kjrlb ORDER BY kjyear, period"));
    CalendarYears out;
    for (; !rs.eof(); rs.moveNext()) {
        out.periods.append({rs.date(u"qsrq"), rs.date(u"zzrq")});
        const QString year = QString::number(rs.toInt(u"kjyear"));
        // Comparing with the last year only is enough because the query sorts by year: twelve rows
        // of 2023 and twelve of 2024 give two entries.
        if (out.years.isEmpty() || out.years.constLast() != year)
            out.years.append(year);
        // The first row with a flag of 0 sets the index, and later ones leave it alone. If that
        // row is the third period of 2024 after a closed 2023, years holds two entries and the
        // index becomes 1. A NULL flag is not taken for 0.
        if (out.defaultIndex < 0 && !rs.isNull(u"cwzzjzbz") && rs.toInt(u"cwzzjzbz") == 0)
            out.defaultIndex = int(out.years.size()) - 1;
    }
    return out;
}

// Both end days belong to a period. A day in a gap between two periods is outside, even though it
// lies before lastDay, and an empty calendar holds no day.
bool CalendarYears::holds(const QDate &date) const
{
    return std::any_of(periods.cbegin(), periods.cend(),
                       [&](const QPair<QDate, QDate> &p) { return p.first <= date && date <= p.second; });
}

// Compares all end dates, so the result does not depend on the order of the periods. Invalid ends
// are passed over; without a valid one the result is an invalid date.
QDate CalendarYears::lastDay() const
{
    QDate last;
    for (const QPair<QDate, QDate> &p : periods)
        if (p.second.isValid() && (!last.isValid() || p.second > last))
            last = p.second;
    return last;
}

QString dateOutsideCalendarMessage(const CalendarYears &calendar, const QDate &date)
{
    if (calendar.holds(date))
        return {};
    const QDate last = calendar.lastDay();
    // Only a day after the last period gets the advice to add a year. A day before the first
    // period, in a gap, or with an empty calendar gets the general message.
    if (last.isValid() && date > last)
        return QStringLiteral("会计日历只排到%1,所选操作日期不在任何会计期间内,请系统管理员用 lanyue-admin add-year "
                              "加上下一会计年度!")
            .arg(loginDateText(last));
    return QStringLiteral("所选操作日期不在会计日历的任何会计期间内!");
}

QString loginDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString passwordWaitMessage(int seconds)
{
    // A wait of 0 or less is shown as 1 second, so the message does not ask for a wait of nothing.
    return QStringLiteral("密码错误次数过多,请%1秒后再试!").arg(std::max(1, seconds));
}

PasswordChangeOutcome changeOperatorPassword(Connection &conn, const QString &operatorCode,
                                             const QString &oldPassword, const QString &newPassword,
                                             const QString &confirmation, const QDate &today)
{
    using O = PasswordChangeOutcome;
    auto refuse = [](const QString &message, O::Focus focus) {
        O o;
        o.message = message;
        o.focus = focus;
        return o;
    };

    const QString oldPw = oldPassword.trimmed();
    const QString newPw = newPassword.trimmed();
    const QString confirm = confirmation.trimmed();

    const QString failed = QStringLiteral("用户密码修改失败,密码未改变!");
    const QString deleted = QStringLiteral("此操作员已删除!");
    const QString wrongOld = QStringLiteral("输入旧密码错误!");

    // The window tells the first check that fails, the old password's first:
    // when the new one is refused, only the old one is checked.
    O newRefused;
    // The first rule that applies gives the message, on trimmed texts: a new password of blanks
    // counts as empty, and one equal to the old is reported as unchanged even if the confirmation
    // differs too.
    if (newPw.isEmpty())
        newRefused = refuse(QStringLiteral("操作员密码不能为空!"), O::NewPassword);
    else if (newPw == oldPw)
        newRefused = refuse(QStringLiteral("密码没有发生改变!"), O::NewPassword);
    else if (confirm != newPw)
        newRefused = refuse(QStringLiteral("输入密码与确认密码不一致!"), O::NewPassword);
    if (!newRefused.message.isEmpty()) {
        PasswordCheck old = PasswordCheck::Refused;
        int wait = 0;
        try {
            // A problem with the old password takes precedence over the refusal already found:
            // with a wrong old and an empty new password, the operator hears about the old one.
            // Nothing is written on this path.
            old = CheckOperatorPassword(conn, operatorCode, oldPw, &wait);
        } catch (const DbError &) {
            return refuse(failed, O::Unchanged);
        }
        switch (old) {
        case PasswordCheck::NoOperator:
            return refuse(deleted, O::Unchanged);
        case PasswordCheck::Refused:
            return refuse(wrongOld, O::OldPassword);
        case PasswordCheck::TooEarly:
            return refuse(passwordWaitMessage(wait), O::OldPassword);
        case PasswordCheck::Matches:
            break;
        }
        return newRefused;
    }

    // Written only while the row still holds the password just checked, so a
    // change made meanwhile on another workstation is never overwritten.
    PasswordChange change = PasswordChange::WrongPassword;
    int wait = 0;
    try {
        // This call checks the old password itself, so it is not checked separately beforehand.
        // Each request thus makes one password check, here or in the branch above.
        change = ChangeOperatorPassword(conn, operatorCode, oldPw, newPw, today, &wait);
    } catch (const DbError &) {
        return refuse(failed, O::Unchanged);
    }
    switch (change) {
    case PasswordChange::NoOperator:
        return refuse(deleted, O::Unchanged);
    case PasswordChange::WrongPassword:
        return refuse(wrongOld, O::OldPassword);
    case PasswordChange::TooEarly:
        return refuse(passwordWaitMessage(wait), O::OldPassword);
    case PasswordChange::ChangedMeanwhile:
        return refuse(QStringLiteral("此操作员的密码已被他人修改或删除,密码未改变!"), O::Unchanged);
    case PasswordChange::Stored:
        break;
    }

    O done;
    done.stored = true;
    done.message = QStringLiteral("用户密码修改完毕!");
    done.icon = 4;
    // The trimmed text, as it was passed on for storing. It can differ from what was typed, so a
    // caller that goes on using the password must take it from here.
    done.newPassword = newPw;
    return done;
}

} // namespace ly
