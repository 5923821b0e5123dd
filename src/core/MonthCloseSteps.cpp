/*
 * Carries out a module's close or undo as a fixed sequence: parse the arguments, lock the
 * calendar, check, run the module's own write, move the flag. The checks come after the lock so
 * that their answers still hold when the flag moves. Any refusal is thrown, which leaves it to the
 * caller's transaction to drop what was written.
 */
#include "core/MonthCloseSteps.h"

#include "core/MonthCloseRules.h"
#include "db/Connection.h"

#include <QStringList>

#include <stdexcept>

namespace ly {

namespace {

// The document tables a close may count in.
const QStringList kCountedTables = {QStringLiteral("Cg_InvoiceMain"), QStringLiteral("Cg_PurReciptMain"),
                                    QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("Xs_InvoiceBillMain")};

} // namespace

QString unauditedDocumentsRefusal(Connection &conn, int year, int period,
                                  std::initializer_list<UnauditedDocuments> kinds)
{
    for (const UnauditedDocuments &k : kinds) {
        const QString table = QString::fromLatin1(k.table);
        // An unlisted table is a programming error, so it throws invalid_argument instead of
        // returning a refusal.
        if (!kCountedTables.contains(table))
            throw std::invalid_argument("unauditedDocumentsRefusal: table not in the list");
        // extraCondition is joined directly after the Checker test, so it must bring its own
        // leading space and AND, or be empty.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table +
                            QStringLiteral(" WHERE KjYear = ? AND Period = ? AND Checker = ''") +
                            QString::fromLatin1(k.extraCondition);
        if (conn.scalar(sql, {year, period}).toLongLong() != 0)
            return k.refusal;
    }
    return {};
}

RecordSet closePeriod(Connection &conn, const QVariantList &args, const PeriodCloseSteps &steps)
{
    const auto [year, period] = periodArguments(args, steps.procedure);
    lockCalendar(conn);
    if (periodFlag(conn, steps.flagColumn, year, period))
        throw MonthCloseRefused(kPeriodAlreadyClosed);
    // Unlike beforeFlag, earlierOpen and documentsBlock are called untested; an empty
    // std::function would throw here.
    if (steps.earlierOpen(conn, year, period))
        throw MonthCloseRefused(kEarlierPeriodOpen);
    if (const QString why = steps.documentsBlock(conn, year, period); !why.isEmpty())
        throw MonthCloseRefused(why);
    if (steps.beforeFlag)
        steps.beforeFlag(conn, year, period);
    movePeriodFlag(conn, steps.flagColumn, year, period, 0, 1, kPeriodAlreadyClosed);
    return RecordSet();
}

RecordSet undoPeriod(Connection &conn, const QVariantList &args, const PeriodUndoSteps &steps)
{
    const auto [year, period] = periodArguments(args, steps.procedure);
    lockCalendar(conn);
    if (!periodFlag(conn, steps.flagColumn, year, period))
        throw MonthCloseRefused(kPeriodNotClosed);
    if (laterPeriodClosed(conn, steps.flagColumn, year, period))
        throw MonthCloseRefused(kLaterPeriodClosed);
    // Only year and period are filled in, which is all startingPeriodRefusal reads.
    if (const QString why = startingPeriodRefusal(conn, CalendarRow{year, period}); !why.isEmpty())
        throw MonthCloseRefused(why);
    if (steps.beforeFlag)
        steps.beforeFlag(conn, year, period);
    // Moves 1 back to 0, after beforeFlag, so the module's write still sees the period closed.
    movePeriodFlag(conn, steps.flagColumn, year, period, 1, 0, kPeriodNotClosed);
    return RecordSet();
}

} // namespace ly
