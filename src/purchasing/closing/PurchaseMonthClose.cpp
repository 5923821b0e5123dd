#include "purchasing/closing/PurchaseMonthClose.h"

#include "db/Connection.h"
#include "db/Procedures.h"
#include "purchasing/closing/InTransitBalance.h"

namespace ly {

namespace {

const QString kFlag = QStringLiteral("cgjzbz");

std::pair<int, int> nextPeriod(int year, int period)
{
    return period >= 12 ? std::pair{year + 1, 1} : std::pair{year, period + 1};
}

} // namespace

QVariantList PurchaseMonthCloseRules::closeArguments(const CalendarRow &row, const LoginContext &ctx) const
{
    return {row.year, row.period, ctx.Str_OperatorName};
}

int PurchaseMonthCloseRules::initialRow(const QVector<CalendarRow> &rows) const
{
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].closed)
            return r;
    return rows.isEmpty() ? -1 : 0;
}

int PurchaseMonthCloseRules::closeRow(const QVector<CalendarRow> &rows, int) const
{
    for (int r = 0; r < rows.size(); ++r)
        if (!rows[r].closed)
            return r;
    return -1;
}

QString purchaseDocumentsBlockClose(Connection &conn, int year, int period)
{
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE KjYear = ? AND Period = ? "
                                   "AND Checker = '' AND PeriodStarFlag = 0"),
                    {year, period})
            .toLongLong() != 0)
        return kPurchaseUnauditedInvoice;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE KjYear = ? AND Period = ? "
                                   "AND Checker = ''"),
                    {year, period})
            .toLongLong() != 0)
        return kPurchaseUnauditedNotice;
    return {};
}

QString PurchaseMonthCloseRules::checkClose(Connection &conn, const CalendarRow &row) const
{
    if (QString why = purchaseDocumentsBlockClose(conn, row.year, row.period); !why.isEmpty())
        return why;
    if (earlierPeriodOpen(conn, kFlag, row.year, row.period))
        return kEarlierPeriodOpen;
    return {};
}

QString PurchaseMonthCloseRules::checkUndo(Connection &conn, const CalendarRow &row, int) const
{
    if (QString why = startingPeriodRefusal(conn, row); !why.isEmpty())
        return why;
    if (laterPeriodClosed(conn, kFlag, row.year, row.period))
        return kLaterPeriodClosed;
    return {};
}

int PurchaseMonthCloseRules::rowAfterClose(const QVector<CalendarRow> &rows, int closed, int selected) const
{
    if (selected == int(rows.size()) - 1)
        return selected;
    return closed <= selected - 2 ? closed + 1 : closed;
}

RecordSet CG_SP_Account(Connection &conn, const QVariantList &args)
{
    const auto [year, period] = periodArguments(args, "CG_SP_Account");
    lockCalendar(conn);
    if (periodFlag(conn, kFlag, year, period))
        throw MonthCloseRefused(kPeriodAlreadyClosed);
    if (earlierPeriodOpen(conn, kFlag, year, period))
        throw MonthCloseRefused(kEarlierPeriodOpen);
    if (const QString why = purchaseDocumentsBlockClose(conn, year, period); !why.isEmpty())
        throw MonthCloseRefused(why);
    const auto [nextYear, next] = nextPeriod(year, period);
    writeInTransitSnapshot(conn, nextYear, next);
    movePeriodFlag(conn, kFlag, year, period, 0, 1, kPeriodAlreadyClosed);
    return RecordSet();
}

RecordSet CG_SP_CancelAccount(Connection &conn, const QVariantList &args)
{
    const auto [year, period] = periodArguments(args, "CG_SP_CancelAccount");
    lockCalendar(conn);
    if (!periodFlag(conn, kFlag, year, period))
        throw MonthCloseRefused(kPeriodNotClosed);
    if (laterPeriodClosed(conn, kFlag, year, period))
        throw MonthCloseRefused(kLaterPeriodClosed);
    if (const QString why = startingPeriodRefusal(conn, CalendarRow{year, period}); !why.isEmpty())
        throw MonthCloseRefused(why);
    const auto [nextYear, next] = nextPeriod(year, period);
    dropInTransitSnapshot(conn, nextYear, next);
    movePeriodFlag(conn, kFlag, year, period, 1, 0, kPeriodNotClosed);
    return RecordSet();
}

void registerPurchaseMonthCloseProcedures()
{
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("CG_SP_Account"), &CG_SP_Account);
    r.add(QStringLiteral("CG_SP_CancelAccount"), &CG_SP_CancelAccount);
}

} // namespace ly
