#include "core/PeriodGuard.h"

#include "core/Conversions.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QSet>

namespace ly {

namespace {

QString flagColumn(CloseModule module)
{
    switch (module) {
    case CloseModule::Stock:
        return QStringLiteral("kfjzbz");
    case CloseModule::Sales:
        return QStringLiteral("xsjzbz");
    case CloseModule::Purchase:
        return QStringLiteral("cgjzbz");
    }
    return QStringLiteral("kfjzbz");
}

// The key (year × 100 + period) of the stock's start period: the first
// calendar row marked BeginFlag 1, as the books and the openings take it.
// NULL when no row is marked: then no period lies before the start.
const QString kStockStartKey =
    QStringLiteral("(SELECT MIN(s.KjYear * 100 + s.Period) FROM gy_kjrlb s WHERE s.BeginFlag = 1)");

bool beforeStartKey(long long startKey, int year, int period)
{
    return startKey != 0 && year * 100LL + period < startKey;
}

// The columns a guard reads of a calendar row: for Stock also the start's
// key, in the same statement, so that a guard costs no round trip more.
QString periodColumns(CloseModule module)
{
    QString columns = QStringLiteral("KjYear, Period, %1 AS Flag").arg(flagColumn(module));
    if (module == CloseModule::Stock)
        columns += QStringLiteral(", ") + kStockStartKey + QStringLiteral(" AS StartKey");
    return columns;
}

LockedPeriod lockedRow(const RecordSet &rs)
{
    LockedPeriod p;
    if (rs.eof())
        return p;
    p.found = true;
    p.year = rs.toInt(u"KjYear");
    p.period = rs.toInt(u"Period");
    // A NULL flag reads as open, as the month-end windows read it.
    p.closed = rs.toInt(u"Flag") != 0;
    if (rs.hasField(u"StartKey"))
        p.beforeStart = beforeStartKey(rs.toInt64(u"StartKey"), p.year, p.period);
    return p;
}

// A closed stock period, or one before the start, as its guard tells it.
BillOutcome stockPeriodRefusal(const LockedPeriod &p)
{
    if (!p.found)
        return BillOutcome::refused(kStockYearInvalidMessage);
    if (p.closed || p.beforeStart)
        return BillOutcome::refused(kStockPeriodClosedMessage);
    return BillOutcome::done();
}

BillOutcome warehousesOpen(Connection &conn, const QStringList &warehouses, int year, int period)
{
    if (warehouses.isEmpty())
        return BillOutcome::done();
    shareLockWarehouses(conn, warehouses);
    // Each warehouse once: a run that writes many documents names its
    // warehouses once per document.
    QSet<QString> asked;
    for (const QString &w : warehouses)
        if (const QString code = w.trimmed(); !code.isEmpty() && !asked.contains(code.toLower())) {
            asked.insert(code.toLower());
            if (WarehouseClosedInPeriod(conn, w, year, period))
                return BillOutcome::refused(kWarehouseClosedMessage);
        }
    return BillOutcome::done();
}

} // namespace

LockedPeriod lockPeriodOfDate(Connection &conn, CloseModule module, const QDate &date)
{
    if (!date.isValid())
        return {};
    // One row is share-locked: LIMIT with FOR SHARE locks only the row
    // returned on PostgreSQL.
    const QString select =
        QStringLiteral("SELECT %1 FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ?").arg(periodColumns(module));
    if (module == CloseModule::Stock)
        return lockedRow(conn.query(select + QStringLiteral(" AND KjYear = ? ORDER BY Period") + Dialect::limit(1) +
                                        conn.dialect().forShare(),
                                    {date, date, date.year()}));
    return lockedRow(conn.query(select + QStringLiteral(" ORDER BY KjYear, Period") + Dialect::limit(1) +
                                    conn.dialect().forShare(),
                                {date, date}));
}

LockedPeriod lockPeriod(Connection &conn, CloseModule module, int year, int period)
{
    return lockedRow(conn.query(QStringLiteral("SELECT %1 FROM gy_kjrlb WHERE KjYear = ? AND Period = ?")
                                        .arg(periodColumns(module)) +
                                    conn.dialect().forShare(),
                                {year, period}));
}

DocumentBooking readDocumentBooking(Connection &conn, const BookingColumns &c, long long id)
{
    QStringList columns{c.yearColumn, c.periodColumn};
    if (!c.dateColumn.isEmpty())
        columns << c.dateColumn;
    if (!c.warehouseColumn.isEmpty())
        columns << c.warehouseColumn;
    return bookingOfRow(conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                       .arg(columns.join(QStringLiteral(", ")), c.table, c.idColumn),
                                   {id}),
                        c);
}

DocumentBooking lockDocumentBooking(Connection &conn, const BookingColumns &c, long long id,
                                    const QVector<WantedPeriod> &also)
{
    if (!conn.dialect().isPostgres())
        return {};
    QString alsoRows;
    QVariantList args;
    for (const WantedPeriod &w : also) {
        if (w.date.isValid()) {
            alsoRows += QStringLiteral(" OR (k.qsrq <= ? AND k.zzrq >= ?)");
            args << w.date << w.date;
        } else if (w.year != 0) {
            alsoRows += QStringLiteral(" OR (k.KjYear = ? AND k.Period = ?)");
            args << w.year << w.period;
        }
    }
    args << id;
    QStringList columns{QStringLiteral("d.") + c.yearColumn, QStringLiteral("d.") + c.periodColumn};
    if (!c.dateColumn.isEmpty())
        columns << QStringLiteral("d.") + c.dateColumn;
    if (!c.warehouseColumn.isEmpty())
        columns << QStringLiteral("d.") + c.warehouseColumn;
    // A document stored without a period goes by its date, when it keeps one.
    const QString byDate = c.dateColumn.isEmpty()
                               ? QString()
                               : QStringLiteral(" OR (COALESCE(d.%1, 0) = 0 AND k.qsrq <= d.%2 AND k.zzrq >= d.%2)")
                                     .arg(c.yearColumn, c.dateColumn);
    // The calendar rows locked in a subquery of their own, in period order,
    // so that the document's row is read whatever the calendar holds.
    const QString held = QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 FROM gy_kjrlb k WHERE "
                                        "(COALESCE(d.%1, 0) <> 0 AND k.KjYear = d.%1 AND k.Period = d.%2)%3%4 "
                                        "ORDER BY k.KjYear, k.Period")
                             .arg(c.yearColumn, c.periodColumn, byDate, alsoRows) +
                         conn.dialect().forShare() + QStringLiteral(") x) AS Held");
    return bookingOfRow(conn.query(QStringLiteral("SELECT %1, %2 FROM %3 d WHERE d.%4 = ?")
                                       .arg(columns.join(QStringLiteral(", ")), held, c.table, c.idColumn),
                                   args),
                        c);
}

DocumentBooking bookingOfRow(const RecordSet &row, const BookingColumns &c)
{
    DocumentBooking b;
    b.read = true;
    if (row.eof())
        return b;
    b.found = true;
    b.year = row.toInt(c.yearColumn);
    b.period = row.toInt(c.periodColumn);
    if (!c.dateColumn.isEmpty())
        b.date = row.date(c.dateColumn);
    if (!c.warehouseColumn.isEmpty())
        b.warehouse = row.trimmed(c.warehouseColumn);
    return b;
}

void requireSameBooking(const DocumentBooking &first, const DocumentBooking &locked)
{
    // A document gone meanwhile is the caller's to tell.
    if (!first.read || !locked.found)
        return;
    const bool same = first.found && first.year == locked.year && first.period == locked.period &&
                      (first.year != 0 || first.date == locked.date) &&
                      first.warehouse.compare(locked.warehouse, Qt::CaseInsensitive) == 0;
    if (!same)
        documentMovedMeanwhile();
}

void documentMovedMeanwhile()
{
    throw DocumentMovedMeanwhile();
}

DocumentMovedMeanwhile::DocumentMovedMeanwhile()
    : DbError(DbError::Busy, QStringLiteral("the document was moved by another user while its action waited"))
{
}

BillOutcome againWhenMovedMeanwhile(Connection &conn, const std::function<BillOutcome()> &attempt)
{
    for (int made = 1;; ++made) {
        try {
            return attempt();
        } catch (const DocumentMovedMeanwhile &) {
            // The attempt's transaction has rolled back, its locks let go.
            if (made >= kMovedMeanwhileAttempts || conn.inTransaction())
                throw;
        }
    }
}

WantedPeriod wantedPeriodOf(const DocumentBooking &b)
{
    if (b.year != 0)
        return WantedPeriod{b.year, b.period, {}};
    return WantedPeriod{0, 0, b.date};
}

void lockPeriodsFirst(Connection &conn, CloseModule module, const QVector<WantedPeriod> &periods,
                      const QStringList &warehouses)
{
    if (!conn.dialect().isPostgres())
        return;
    QStringList which;
    QVariantList args;
    for (const WantedPeriod &w : periods) {
        if (w.date.isValid()) {
            // Every row holding the date: the one lockPeriodOfDate picks is
            // among them.
            which << (module == CloseModule::Stock ? QStringLiteral("(qsrq <= ? AND zzrq >= ? AND KjYear = ?)")
                                                   : QStringLiteral("(qsrq <= ? AND zzrq >= ?)"));
            args << w.date << w.date;
            if (module == CloseModule::Stock)
                args << w.date.year();
        } else if (w.year != 0) {
            which << QStringLiteral("(KjYear = ? AND Period = ?)");
            args << w.year << w.period;
        }
    }
    if (!which.isEmpty())
        // Locked in the order of ORDER BY, which PostgreSQL applies first.
        conn.query(QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE %1 ORDER BY KjYear, Period")
                           .arg(which.join(QStringLiteral(" OR "))) +
                       conn.dialect().forShare(),
                   args);
    shareLockWarehouses(conn, warehouses);
}

void shareLockWarehouses(Connection &conn, const QStringList &codes)
{
    const QVariantList args = distinctCodeKeys(codes);
    if (args.isEmpty() || !conn.dialect().isPostgres())
        return;
    conn.query(QStringLiteral("SELECT WhCode FROM gy_warehouse WHERE WhCode IN %1 ORDER BY WhCode")
                       .arg(Dialect::inList(int(args.size()))) +
                   conn.dialect().forShare(),
               args);
}

void shareLockOption(Connection &conn, const QString &systemCode, const QString &itemCode)
{
    if (!conn.dialect().isPostgres())
        return;
    conn.query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = ? AND ItemCode = ?") +
                   conn.dialect().forShare(),
               {systemCode, itemCode});
}

BillOutcome guardStockPeriod(Connection &conn, const QDate &date, const QStringList &warehouses, LockedPeriod *found)
{
    const LockedPeriod p = lockPeriodOfDate(conn, CloseModule::Stock, date);
    if (found)
        *found = p;
    if (BillOutcome o = stockPeriodRefusal(p); !o)
        return o;
    return warehousesOpen(conn, warehouses, p.year, p.period);
}

BillOutcome guardStockPeriod(Connection &conn, int year, int period, const QStringList &warehouses)
{
    if (BillOutcome o = stockPeriodRefusal(lockPeriod(conn, CloseModule::Stock, year, period)); !o)
        return o;
    return warehousesOpen(conn, warehouses, year, period);
}

bool stockPeriodBeforeStart(Connection &conn, int year, int period)
{
    return beforeStartKey(conn.scalar(QStringLiteral("SELECT ") + kStockStartKey).toLongLong(), year, period);
}

BillOutcome guardStoredStockPeriod(Connection &conn, int year, int period, const QDate &date,
                                   const QStringList &warehouses)
{
    if (year != 0)
        return guardStockPeriod(conn, year, period, warehouses);
    if (date.isValid())
        return guardStockPeriod(conn, date, warehouses);
    return BillOutcome::done();
}

GuardedBooking guardStoredStockBooking(Connection &conn, const BookingColumns &columns, long long id)
{
    return guardStoredStockBooking(conn, readDocumentBooking(conn, columns, id));
}

GuardedBooking guardStoredStockBooking(Connection &conn, const DocumentBooking &booking)
{
    GuardedBooking g{booking, BillOutcome::done()};
    if (g.booking.found) {
        QStringList warehouses;
        if (!g.booking.warehouse.isEmpty())
            warehouses << g.booking.warehouse;
        g.verdict = guardStoredStockPeriod(conn, g.booking.year, g.booking.period, g.booking.date, warehouses);
    }
    return g;
}

BillOutcome guardSalesPeriod(Connection &conn, const QDate &date, LockedPeriod *found)
{
    const LockedPeriod p = lockPeriodOfDate(conn, CloseModule::Sales, date);
    if (found)
        *found = p;
    if (!p.found)
        return BillOutcome::refused(kSalesPeriodMissingMessage);
    if (p.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    return BillOutcome::done();
}

BillOutcome guardSalesPeriod(Connection &conn, int year, int period)
{
    const LockedPeriod p = lockPeriod(conn, CloseModule::Sales, year, period);
    if (!p.found)
        return BillOutcome::refused(kSalesPeriodMissingMessage);
    if (p.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    return BillOutcome::done();
}

BillOutcome guardPurchasePeriod(Connection &conn, const QDate &date, const QString &dateCaption, LockedPeriod *found)
{
    const LockedPeriod p = lockPeriodOfDate(conn, CloseModule::Purchase, date);
    if (found)
        *found = p;
    if (p.closed)
        return BillOutcome::told(purchasePeriodClosedMessage(dateCaption));
    return BillOutcome::done();
}

BillOutcome guardPurchasePeriod(Connection &conn, int year, int period, const QString &dateCaption)
{
    if (lockPeriod(conn, CloseModule::Purchase, year, period).closed)
        return BillOutcome::told(purchasePeriodClosedMessage(dateCaption));
    return BillOutcome::done();
}

} // namespace ly
