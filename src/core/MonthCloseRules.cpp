/*
 * Reads and moves the per-module closed flags in gy_kjrlb and runs the month-end procedures.
 * Window code reads rows with readCloseCalendar, then hands one to runMonthClose or runMonthUndo,
 * which both go through runProcedure for the transaction and the wording of the outcome. The
 * helpers from lockCalendar down work inside that transaction: lock first, then read flags, then
 * movePeriodFlag. They signal a refusal by throwing MonthCloseRefused, which runProcedure turns
 * into a message.
 */
#include "core/MonthCloseRules.h"

#include "core/DocumentFailure.h"
#include "core/PeriodRange.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace ly {

namespace {

// The module flags a month-end may name; the column goes into the SQL text,
// so it comes from this list only.
const QString &checkedFlag(const QString &flagColumn)
{
    // Matching ignores case but the listed spelling is returned, so "CGJZBZ" gives "cgjzbz". The
    // list is static, so the returned reference stays valid after the call.
    static const QStringList allowed{QStringLiteral("cgjzbz"), QStringLiteral("xsjzbz")};
    for (const QString &f : allowed)
        if (f.compare(flagColumn, Qt::CaseInsensitive) == 0)
            return f;
    throw std::invalid_argument("not a month-end flag column");
}

} // namespace

QVector<CalendarRow> readCloseCalendar(Connection &conn, int year, const QString &flagColumn)
{
    const QString &flag = checkedFlag(flagColumn);
    RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period, qsrq, zzrq, BeginFlag, %1 AS Flag FROM gy_kjrlb "
                                             "WHERE KjYear = ? ORDER BY KjYear, Period, qsrq, zzrq, cgjzbz")
                                  .arg(flag),
                              {year});
    QVector<CalendarRow> rows;
    for (; !rs.eof(); rs.moveNext())
        rows.append({rs.toInt(u"KjYear"), rs.toInt(u"Period"), rs.value(u"qsrq").toDate(), rs.value(u"zzrq").toDate(),
                     rs.toInt(u"Flag") != 0, rs.toInt(u"BeginFlag") == 1});
    return rows;
}

// Scans from the end, so it relies on the ascending order of readCloseCalendar: with periods 1 to
// 3 closed and 4 open it returns index 2.
int MonthCloseRules::undoRow(const QVector<CalendarRow> &rows) const
{
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        if (rows[r].closed)
            return r;
    return -1;
}

QString startingPeriodRefusal(Connection &conn, const CalendarRow &row)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                   "ORDER BY KjYear, Period") +
                                    Dialect::limit(1));
    // Only a start later in the same year refuses. With the start at 2024/5, row 2024/3 is
    // refused, while 2024/5 and 2023/12 pass.
    if (!rs.eof() && rs.toInt(u"KjYear") == row.year && rs.toInt(u"Period") > row.period)
        return QStringLiteral("系统期初月份为") + QString::number(rs.toInt(u"Period")) + QStringLiteral("不能恢复结帐!");
    return {};
}

namespace {

BillOutcome runProcedure(Connection &conn, const QString &procedure, const QVariantList &args, const QString &done,
                         const QString &failed)
{
    try {
        // The transaction lives inside the try block, so an exception destroys it uncommitted
        // before a handler builds the message.
        Transaction tx(conn);
        conn.callProc(procedure, args);
        tx.commit();
    } catch (const MonthCloseRefused &e) {
        // This handler must stay ahead of the next one: MonthCloseRefused is itself a
        // std::exception, and its reason would otherwise not be put on the second line here.
        return BillOutcome::refused(failed + u'\n' + e.reason(), IconInformation);
    } catch (const std::exception &e) {
        return BillOutcome::refused(documentFailureMessage(e, failed), IconInformation);
    }
    return BillOutcome::done(done);
}

} // namespace

BillOutcome runMonthClose(Connection &conn, const MonthCloseRules &rules, const CalendarRow &row,
                          const LoginContext &ctx)
{
    return runProcedure(conn, rules.closeProcedure(), rules.closeArguments(row, ctx), rules.closeDoneMessage(),
                        rules.closeFailedMessage());
}

BillOutcome runMonthUndo(Connection &conn, const MonthCloseRules &rules, const CalendarRow &row)
{
    return runProcedure(conn, rules.undoProcedure(), {row.year, row.period}, rules.undoDoneMessage(),
                        rules.undoFailedMessage());
}

void lockCalendar(Connection &conn)
{
    // The row locks last until the surrounding transaction ends, so the checks and the flag update
    // must share it. Other dialects get no statement here.
    if (conn.dialect().isPostgres())
        conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb ORDER BY KjYear, Period FOR UPDATE"));
}

bool periodFlag(Connection &conn, const QString &flagColumn, int year, int period)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT %1 AS Flag FROM gy_kjrlb WHERE KjYear = ? AND Period = ?").arg(checkedFlag(flagColumn)),
        {year, period});
    if (rs.eof())
        throw MonthCloseRefused(kNoSuchPeriod);
    return rs.toInt(u"Flag") != 0;
}

bool earlierPeriodOpen(Connection &conn, const QString &flagColumn, int year, int period, int fromKey)
{
    // The period itself must stay outside the range: it is still open while being closed and would
    // count as its own open predecessor.
    const QueryCondition before =
        periodsFromUntil(QStringLiteral("KjYear"), QStringLiteral("Period"), periodOfKey(fromKey), {year, period});
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE %1 = 0 AND %2")
                           .arg(checkedFlag(flagColumn), before.sql),
                       before.args)
               .toLongLong() != 0;
}

int startingPeriodKey(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE BeginFlag = 1 "
                                                   "ORDER BY KjYear, Period") +
                                    Dialect::limit(1));
    // A start in period 3 of 2024 gives 202403. The 0 lies below every real key, so used as a
    // lower bound it excludes no period.
    return rs.eof() ? 0 : rs.toInt(u"KjYear") * 100 + rs.toInt(u"Period");
}

bool laterPeriodClosed(Connection &conn, const QString &flagColumn, int year, int period)
{
    // The bound leaves out the period itself, which is still closed during its undo and would
    // otherwise block it. There is no upper limit, so later years count too.
    const QueryCondition after = periodRange(QStringLiteral("KjYear"), QStringLiteral("Period"),
                                             PeriodBound{{year, period}, false}, std::nullopt);
    return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE %1 <> 0 AND %2")
                           .arg(checkedFlag(flagColumn), after.sql),
                       after.args)
               .toLongLong() != 0;
}

void movePeriodFlag(Connection &conn, const QString &flagColumn, int year, int period, int from, int to,
                    const QString &refusal)
{
    const QString &flag = checkedFlag(flagColumn);
    // Both %1 places take the same column. The old value in the WHERE clause makes the update
    // match nothing if the flag is no longer `from`, and that count of 0 becomes the refusal.
    if (conn.execute(QStringLiteral("UPDATE gy_kjrlb SET %1 = ? WHERE KjYear = ? AND Period = ? AND %1 = ?").arg(flag),
                     {to, year, period, from}) != 1)
        throw MonthCloseRefused(refusal);
}

std::pair<int, int> periodArguments(const QVariantList &args, const char *procedure)
{
    bool yearOk = false, periodOk = false;
    // With fewer than two arguments both ok flags stay false, so a short list and a non-numeric
    // value end in the same refusal. Arguments after the second are ignored.
    const int year = args.size() >= 2 ? args.at(0).toInt(&yearOk) : 0;
    const int period = args.size() >= 2 ? args.at(1).toInt(&periodOk) : 0;
    if (!yearOk || !periodOk)
        throw MonthCloseRefused(QStringLiteral("%1: no such period").arg(QLatin1String(procedure)));
    return {year, period};
}

} // namespace ly
