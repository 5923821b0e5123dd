/*
 * Holds the rules of the purchase month-end and the two procedures that carry it out. The rules
 * choose the calendar row and give the operator an early refusal; the procedures test again inside
 * closePeriod and undoPeriod, since the data may have changed in between. A close writes the
 * in-transit snapshot under the following period, and the undo drops the snapshot of that same
 * period. Both work on the calendar flag named by kFlag, which has to stay equal to flagColumn()
 * of the rules.
 */
#include "purchasing/closing/PurchaseMonthClose.h"

#include "core/AccountOptions.h"
#include "core/MonthCloseSteps.h"
#include "db/Connection.h"
#include "db/Procedures.h"
#include "purchasing/closing/InTransitBalance.h"

namespace ly {

namespace {

const QString kFlag = QStringLiteral("cgjzbz");

// Period 12 of 2024 leads to period 1 of 2025; period 5 leads to period 6 of the same year.
std::pair<int, int> nextPeriod(int year, int period)
{
    return period >= 12 ? std::pair{year + 1, 1} : std::pair{year, period + 1};
}

} // namespace

// The order is the one CG_SP_Account expects: year, period, operator name.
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

// The selected row is ignored. With the first three rows closed the result is index 3; -1 means
// that no period is left to close. The rows have to come in calendar order for the first open one
// to be the earliest.
int PurchaseMonthCloseRules::closeRow(const QVector<CalendarRow> &rows, int) const
{
    for (int r = 0; r < rows.size(); ++r)
        if (!rows[r].closed)
            return r;
    return -1;
}

QString purchaseDocumentsBlockClose(Connection &conn, int year, int period)
{
    // The extra SQL for invoices starts with AND because it extends a condition; notices need no
    // such restriction.
    return unauditedDocumentsRefusal(conn, year, period,
                                     {{"Cg_InvoiceMain", " AND PeriodStarFlag = 0", kPurchaseUnauditedInvoice},
                                      {"Cg_PurReciptMain", "", kPurchaseUnauditedNotice}});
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

// A selection on the last row stays there. Otherwise the selection moves to the closed row, or one
// past it when that row lay at least two above: with row 5 selected, closing row 3 gives 4, and
// closing row 4 gives 4.
int PurchaseMonthCloseRules::rowAfterClose(const QVector<CalendarRow> &rows, int closed, int selected) const
{
    if (selected == int(rows.size()) - 1)
        return selected;
    return closed <= selected - 2 ? closed + 1 : closed;
}

RecordSet CG_SP_Account(Connection &conn, const QVariantList &args)
{
    return closePeriod(conn, args,
                       {"CG_SP_Account", kFlag,
                        [](Connection &c, int year, int period) { return earlierPeriodOpen(c, kFlag, year, period); },
                        // The opening closed first, as the desktop asks before
                        // it opens the window: the mark read under its lock,
                        // after the calendar's, so that an undo of the
                        // opening close and this close never both pass.
                        [](Connection &c, int year, int period) {
                            if (!lockPurchaseOpeningMark(c))
                                return kPurchaseOpeningOpenNoClose;
                            return purchaseDocumentsBlockClose(c, year, period);
                        },
                        [](Connection &c, int year, int period) {
                            const auto [nextYear, next] = nextPeriod(year, period);
                            writeInTransitSnapshot(c, nextYear, next);
                        }});
}

RecordSet CG_SP_CancelAccount(Connection &conn, const QVariantList &args)
{
    return undoPeriod(conn, args, {"CG_SP_CancelAccount", kFlag, [](Connection &c, int year, int period) {
                                       // The period is worked out by the same function as in the
                                       // close; a different result would leave the snapshot
                                       // behind.
                                       const auto [nextYear, next] = nextPeriod(year, period);
                                       dropInTransitSnapshot(c, nextYear, next);
                                   }});
}

void registerPurchaseMonthCloseProcedures()
{
    // The names have to match closeProcedure() and undoProcedure() of the rules.
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("CG_SP_Account"), &CG_SP_Account);
    r.add(QStringLiteral("CG_SP_CancelAccount"), &CG_SP_CancelAccount);
}

} // namespace ly
