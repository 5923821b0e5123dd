#include "sales/settings/SalesMonthClose.h"

#include "core/MonthCloseSteps.h"
#include "db/Connection.h"
#include "db/Procedures.h"

#include <QLocale>

namespace ly {

namespace {

const QString kFlag = QStringLiteral("xsjzbz");

// Sales books start in the account set's starting period: the periods
// before it hold no sales documents and need no close of their own.
bool earlierSalesPeriodOpen(Connection &conn, int year, int period)
{
    return earlierPeriodOpen(conn, kFlag, year, period, startingPeriodKey(conn));
}

// The headers a sales close marks: deliveries and returns share one table.
const char *const kMarkedTables[] = {"Xs_ConsignBillMain", "Xs_InvoiceBillMain"};

// The period's deliveries, returns and invoices are marked closed with it
// (and unmarked by its undo), one statement a table, found by the year and
// period each is booked in as the close counts them; the doors keyed on the
// mark (the unaudits, the void, the opening entry) refuse them in their own
// words. A row changed bumps its version, as any change of its state does.
void markPeriodDocuments(Connection &conn, int year, int period, bool closed)
{
    for (const char *table : kMarkedTables) {
        if (closed)
            conn.execute(QStringLiteral("UPDATE %1 SET AccountOpt = ?, RowVer = RowVer + 1 "
                                        "WHERE kjyear = ? AND period = ? AND AccountOpt = ''")
                             .arg(QLatin1String(table)),
                         {salesCloseMark(year, period), year, period});
        else
            conn.execute(QStringLiteral("UPDATE %1 SET AccountOpt = '', RowVer = RowVer + 1 "
                                        "WHERE kjyear = ? AND period = ? AND AccountOpt <> ''")
                             .arg(QLatin1String(table)),
                         {year, period});
    }
}

} // namespace

QString salesCloseMark(int year, int period)
{
    return QStringLiteral("%1-%2").arg(year).arg(period, 2, 10, QLatin1Char('0'));
}

QVariantList SalesMonthCloseRules::closeArguments(const CalendarRow &row, const LoginContext &ctx) const
{
    return {row.year, row.period, ctx.Str_OperatorName, QLocale().toString(ctx.Dat_BusinessDate, QLocale::ShortFormat)};
}

int SalesMonthCloseRules::initialRow(const QVector<CalendarRow> &rows) const
{
    if (rows.isEmpty())
        return -1;
    // The starting row is the one holding the starting period, found by its
    // period and not by its place: a calendar may lack a period.
    int start = 0;
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].begins) {
            start = r;
            break;
        }
    for (int r = start; r < rows.size(); ++r)
        if (!rows[r].closed)
            return closeMode_ ? r : std::max(0, r - 1);
    return int(rows.size()) - 1;
}

int SalesMonthCloseRules::closeRow(const QVector<CalendarRow> &rows, int selected) const
{
    // A period closed already is not closed again.
    if (selected < 0 || selected >= std::min<int>(int(rows.size()), 12) || rows[selected].closed)
        return -1;
    return selected;
}

QString salesDocumentsBlockClose(Connection &conn, int year, int period)
{
    return unauditedDocumentsRefusal(conn, year, period,
                                     {{"Xs_ConsignBillMain", "", kSalesUnauditedDelivery},
                                      {"Xs_InvoiceBillMain", "", kSalesUnauditedInvoice}});
}

QString SalesMonthCloseRules::checkClose(Connection &conn, const CalendarRow &row) const
{
    if (QString why = salesDocumentsBlockClose(conn, row.year, row.period); !why.isEmpty())
        return why;
    if (earlierSalesPeriodOpen(conn, row.year, row.period))
        return kEarlierPeriodOpen;
    return {};
}

QString SalesMonthCloseRules::checkUndo(Connection &conn, const CalendarRow &row, int loginYear) const
{
    if (QString why = startingPeriodRefusal(conn, row); !why.isEmpty())
        return why;
    if (conn.scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE KjYear = ? AND xsjzbz <> 0"), {loginYear + 1})
            .toLongLong() != 0)
        return kSalesNextYearClosed;
    if (laterPeriodClosed(conn, kFlag, row.year, row.period))
        return kLaterPeriodClosed;
    return {};
}

int SalesMonthCloseRules::rowAfterClose(const QVector<CalendarRow> &rows, int closed, int) const
{
    return closed < int(rows.size()) - 1 ? closed + 1 : closed;
}

RecordSet Xs_SP_Account(Connection &conn, const QVariantList &args)
{
    return closePeriod(conn, args,
                       {"Xs_SP_Account", kFlag, &earlierSalesPeriodOpen, &salesDocumentsBlockClose,
                        [](Connection &c, int year, int period) { markPeriodDocuments(c, year, period, true); }});
}

RecordSet XS_SP_CancelAccount(Connection &conn, const QVariantList &args)
{
    return undoPeriod(conn, args, {"XS_SP_CancelAccount", kFlag, [](Connection &c, int year, int period) {
                                       markPeriodDocuments(c, year, period, false);
                                   }});
}

void registerSalesMonthCloseProcedures()
{
    ProcedureRegistry &r = ProcedureRegistry::instance();
    r.add(QStringLiteral("Xs_SP_Account"), &Xs_SP_Account);
    r.add(QStringLiteral("XS_SP_CancelAccount"), &XS_SP_CancelAccount);
}

} // namespace ly
