#include "core/PeriodGuard.h"

#include "core/Conversions.h"
#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <functional>
#include <tuple>
#include <utility>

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
// Read beside the guards' locks, not under them: no close or undo moves it
// (only the administrator making the account set does, closing every period
// before it in the same transaction), so whatever a guard waited for, the
// start it reads and the flags of the rows it locked give one verdict.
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


BillOutcome stockPeriodRefusal(const LockedPeriod &p) { return stockPeriodVerdict(p); }

// The warehouses' verdict in an open period: each asked once whether it has
// closed the period (`closed`), in the order given, the first closed one
// refused. Each once: a run that writes many documents names its
// warehouses once per document.
BillOutcome warehousesVerdict(const QStringList &warehouses, const std::function<bool(const QString &)> &closed)
{
    QSet<QString> asked;
    for (const QString &w : warehouses)
        if (const QString code = w.trimmed(); !code.isEmpty() && !asked.contains(code.toLower())) {
            asked.insert(code.toLower());
            if (closed(w))
                return BillOutcome::refused(kWarehouseClosedMessage);
        }
    return BillOutcome::done();
}

BillOutcome warehousesOpen(Connection &conn, const QStringList &warehouses, int year, int period)
{
    if (warehouses.isEmpty())
        return BillOutcome::done();
    shareLockWarehouses(conn, warehouses);
    return warehousesVerdict(warehouses,
                             [&](const QString &w) { return WarehouseClosedInPeriod(conn, w, year, period); });
}

// The calendar rows a document's action also books into, as a condition on
// gy_kjrlb k ORed after its own: a key's row, or every row holding a date.
// Their values are appended to `args`.
QString alsoCalendarRows(const QVector<WantedPeriod> &also, QVariantList &args)
{
    QString rows;
    for (const WantedPeriod &w : also) {
        if (w.date.isValid()) {
            rows += QStringLiteral(" OR (k.qsrq <= ? AND k.zzrq >= ?)");
            args << w.date << w.date;
        } else if (w.year != 0) {
            rows += QStringLiteral(" OR (k.KjYear = ? AND k.Period = ?)");
            args << w.year << w.period;
        }
    }
    return rows;
}

// Of the calendar rows held that `matches` accepts, the first by year and
// period, as the locks pick it; none when none does.
template <class Row, class Match>
const Row *firstHeldRow(const QVector<Row> &rows, Match matches)
{
    const Row *found = nullptr;
    for (const Row &r : rows)
        if (matches(r) && (!found || std::tie(r.year, r.period) < std::tie(found->year, found->period)))
            found = &r;
    return found;
}

// A held calendar row as its guard reads it: found, its key and its
// module's flag.
LockedPeriod heldAsLocked(int year, int period, bool closed)
{
    LockedPeriod p;
    p.found = true;
    p.year = year;
    p.period = period;
    p.closed = closed;
    return p;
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

DocumentBooking readDocumentBooking(Connection &conn, const BookingColumns &c, long long id,
                                    const std::optional<QString> &rangeOf)
{
    QStringList columns{c.yearColumn, c.periodColumn};
    if (!c.dateColumn.isEmpty())
        columns << c.dateColumn;
    QStringList warehouses;
    for (const QString &column : {c.warehouseColumn, c.otherWarehouseColumn})
        if (!column.isEmpty())
            warehouses << column;
    columns += warehouses;
    QVariantList args;
    if (rangeOf) {
        const QueryCondition flag = operatorWarehousesFlag(warehouses, *rangeOf);
        columns << flag.sql + QStringLiteral(" AS InRange");
        args = flag.args;
    }
    args << id;
    const RecordSet rs = conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                        .arg(columns.join(QStringLiteral(", ")), c.table, c.idColumn),
                                    args);
    DocumentBooking b = bookingOfRow(rs, c);
    if (rangeOf && b.found)
        b.inOperatorRange = rs.toInt(u"InRange") != 0;
    return b;
}

DocumentBooking lockDocumentBooking(Connection &conn, const BookingColumns &c, long long id,
                                    const QVector<WantedPeriod> &also)
{
    if (!conn.dialect().isPostgres())
        return {};
    QVariantList args;
    const QString alsoRows = alsoCalendarRows(also, args);
    args << id;
    QStringList columns{QStringLiteral("d.") + c.yearColumn, QStringLiteral("d.") + c.periodColumn};
    if (!c.dateColumn.isEmpty())
        columns << QStringLiteral("d.") + c.dateColumn;
    if (!c.warehouseColumn.isEmpty())
        columns << QStringLiteral("d.") + c.warehouseColumn;
    if (!c.otherWarehouseColumn.isEmpty())
        columns << QStringLiteral("d.") + c.otherWarehouseColumn;
    // A document stored without a period goes by its date, when it keeps one.
    const QString byDate = c.dateColumn.isEmpty()
                               ? QString()
                               : QStringLiteral(" OR (COALESCE(d.%1, 0) = 0 AND k.qsrq <= d.%2 AND k.zzrq >= d.%2)")
                                     .arg(c.yearColumn, c.dateColumn);
    // The calendar rows locked in a subquery of their own, in period order,
    // so that the document's row is read whatever the calendar holds; their
    // close flags read as locked (a row a close changed while this waited is
    // read as the close left it), for the guards to judge without a read more.
    const QString held = QStringLiteral("(SELECT json_agg(json_build_array(x.KjYear, x.Period, x.qsrq, x.zzrq, "
                                        "x.xsjzbz, x.cgjzbz)) FROM (SELECT k.KjYear, k.Period, k.qsrq, k.zzrq, "
                                        "k.xsjzbz, k.cgjzbz FROM gy_kjrlb k WHERE "
                                        "(COALESCE(d.%1, 0) <> 0 AND k.KjYear = d.%1 AND k.Period = d.%2)%3%4 "
                                        "ORDER BY k.KjYear, k.Period")
                             .arg(c.yearColumn, c.periodColumn, byDate, alsoRows) +
                         conn.dialect().forShare() + QStringLiteral(") x) AS Held");
    const RecordSet rs = conn.query(QStringLiteral("SELECT %1, %2 FROM %3 d WHERE d.%4 = ?")
                                        .arg(columns.join(QStringLiteral(", ")), held, c.table, c.idColumn),
                                    args);
    DocumentBooking b = bookingOfRow(rs, c);
    if (!b.found)
        return b;
    const auto day = [](const QJsonValue &v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); };
    // A NULL flag reads as open, as the month-end windows read it.
    for (const QJsonValue &v : QJsonDocument::fromJson(rs.text(u"Held").toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        b.held.append({a.at(0).toInt(), a.at(1).toInt(), day(a.at(2)), day(a.at(3)), a.at(4).toInt() != 0,
                       a.at(5).toInt() != 0});
    }
    return b;
}

std::optional<LockedPeriod> heldPeriod(const DocumentBooking &first, CloseModule module, int year, int period,
                                       const QDate &date)
{
    // Only the document's own period was surely among the rows locked.
    const bool own = year != 0 ? year == first.year && period == first.period
                               : first.year == 0 && date.isValid() && date == first.date;
    if (!first.read || !first.found || module == CloseModule::Stock || !own)
        return std::nullopt;
    const HeldCalendarRow *found = firstHeldRow(first.held, [&](const HeldCalendarRow &r) {
        return year != 0 ? r.year == year && r.period == period : r.from.isValid() && r.from <= date && r.to >= date;
    });
    if (!found)
        return LockedPeriod{};
    return heldAsLocked(found->year, found->period,
                        module == CloseModule::Sales ? found->salesClosed : found->purchaseClosed);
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
    if (!c.otherWarehouseColumn.isEmpty())
        b.otherWarehouse = row.trimmed(c.otherWarehouseColumn);
    return b;
}

void requireSameBooking(const DocumentBooking &first, const DocumentBooking &locked)
{
    // A document gone meanwhile is the caller's to tell.
    if (!first.read || !locked.found)
        return;
    const bool same = first.found && first.year == locked.year && first.period == locked.period &&
                      (first.year != 0 || first.date == locked.date) &&
                      first.warehouse.compare(locked.warehouse, Qt::CaseInsensitive) == 0 &&
                      first.otherWarehouse.compare(locked.otherWarehouse, Qt::CaseInsensitive) == 0;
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

BillOutcome salesPeriodVerdict(const LockedPeriod &p)
{
    if (!p.found)
        return BillOutcome::refused(kSalesPeriodMissingMessage);
    if (p.closed)
        return BillOutcome::refused(kSalesPeriodClosedMessage);
    return BillOutcome::done();
}

BillOutcome stockPeriodVerdict(const LockedPeriod &p)
{
    if (!p.found)
        return BillOutcome::refused(kStockYearInvalidMessage);
    if (p.closed || p.beforeStart)
        return BillOutcome::refused(kStockPeriodClosedMessage);
    return BillOutcome::done();
}

StockGuardRows::StockGuardRows(Connection &conn, const QVector<WantedPeriod> &periods, const QStringList &warehouses,
                               const std::optional<QString> &rangeOf)
    : rangeRead_(rangeOf.has_value())
{
    // Each period a derived table of one row at most, joined to every
    // warehouse row (or to one row of nothing, without warehouses).
    QStringList columns{QStringLiteral("w.WhCode"), QStringLiteral("w.EndDealFlagWh"), QStringLiteral("w.freezeflag"),
                        QStringLiteral("w.ishqgl"), QStringLiteral("w.pricemode")};
    QString joins;
    QVariantList args;
    for (qsizetype i = 0; i < periods.size(); ++i) {
        const WantedPeriod &w = periods.at(i);
        QString row;
        if (w.date.isValid()) {
            row = QStringLiteral("SELECT KjYear, Period, kfjzbz FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? AND KjYear = ? "
                                 "ORDER BY Period") +
                  Dialect::limit(1);
            args << w.date << w.date << w.date.year();
        } else if (w.year != 0) {
            row = QStringLiteral("SELECT KjYear, Period, kfjzbz FROM gy_kjrlb WHERE KjYear = ? AND Period = ?");
            args << w.year << w.period;
        } else {
            row = QStringLiteral("SELECT KjYear, Period, kfjzbz FROM gy_kjrlb WHERE 1 = 0");
        }
        joins += QStringLiteral(" LEFT JOIN (%1) p%2 ON 1 = 1").arg(row).arg(i);
        columns << QStringLiteral("p%1.KjYear AS Y%1, p%1.Period AS P%1, p%1.kfjzbz AS F%1").arg(i);
    }
    columns << kStockStartKey + QStringLiteral(" AS StartKey");
    const QVariantList codes = distinctCodeKeys(warehouses);
    for (const QVariant &c : codes)
        warehouses_.insert(c.toString().toLower(), Warehouse{});
    const auto read = [&](bool withWarehouses) {
        QString from = withWarehouses ? QStringLiteral("gy_warehouse w")
                                      : QStringLiteral("(SELECT NULL AS WhCode, 0 AS EndDealFlagWh, 0 AS freezeflag, "
                                                       "0 AS ishqgl, NULL AS pricemode) w");
        QStringList read = columns;
        QVariantList all;
        if (withWarehouses && rangeOf) {
            const QueryCondition flag = operatorWarehousesFlag({QStringLiteral("w.WhCode")}, *rangeOf);
            read << flag.sql + QStringLiteral(" AS InRange");
            all = flag.args;
        }
        all += args;
        QString sql = QStringLiteral("SELECT %1 FROM %2%3").arg(read.join(QStringLiteral(", ")), from, joins);
        if (withWarehouses) {
            sql += QStringLiteral(" WHERE w.WhCode IN %1 ORDER BY w.WhCode").arg(Dialect::inList(int(codes.size())));
            all += codes;
            if (conn.dialect().isPostgres())
                sql += QStringLiteral(" FOR SHARE OF w");
        }
        return conn.query(sql, all);
    };
    RecordSet rs = codes.isEmpty() ? RecordSet() : read(true);
    // No warehouse row to carry the calendar's: read alone.
    if (rs.eof())
        rs = read(false);
    rs.moveFirst();
    const long long startKey = rs.eof() ? 0 : rs.toInt64(u"StartKey");
    for (qsizetype i = 0; i < periods.size(); ++i) {
        LockedPeriod p;
        const QString n = QString::number(i);
        if (!rs.eof() && !rs.isNull(QStringLiteral("Y") + n)) {
            p.found = true;
            p.year = rs.toInt(QStringLiteral("Y") + n);
            p.period = rs.toInt(QStringLiteral("P") + n);
            // A NULL flag reads as open, as the month-end windows read it.
            p.closed = rs.toInt(QStringLiteral("F") + n) != 0;
            p.beforeStart = beforeStartKey(startKey, p.year, p.period);
        }
        periods_.append(p);
    }
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.isNull(u"WhCode"))
            continue;
        Warehouse &w = warehouses_[rs.trimmed(u"WhCode").toLower()];
        w.found = true;
        w.closeMark = rs.toInt(u"EndDealFlagWh") != 0;
        w.frozen = rs.toInt64(u"freezeflag") != 0;
        w.keepsAreas = rs.toInt(u"ishqgl") != 0;
        w.inRange = rangeOf && rs.toInt(u"InRange") != 0;
        w.priceMode = rs.trimmed(u"pricemode");
    }
    readOpenKeyAfterLocks(conn);
}

void StockGuardRows::readOpenKeyAfterLocks(Connection &conn)
{
    // Under READ COMMITTED a statement that waited for a row lock reads the
    // rows it locks as the other transaction left them, but every other row
    // as it stood before the wait: the first open period, which depends on
    // the flags of the whole calendar, read beside the warehouses' locks
    // would be the one from before a close or an undo that those locks
    // waited for. So it is read here, in a statement of its own. A close or
    // an undo moves a period's flag only while it holds every warehouse row
    // for update, so from the share locks taken above to the commit no flag
    // moves, and this read gives the flags the marks were read with.
    // Without a mark set nothing judges it, and nothing is read.
    for (const Warehouse &w : std::as_const(warehouses_))
        if (w.closeMark) {
            openKey_ = firstOpenStockPeriodKey(conn);
            return;
        }
}

StockGuardRows StockGuardRows::lockBooked(Connection &conn, const BookingColumns &c, long long id,
                                          const QVector<WantedPeriod> &also, const QStringList &alsoWarehouses,
                                          DocumentBooking &booking, const std::optional<QString> &rangeOf)
{
    // The booking's own warehouses judged on the rows read with the others.
    const auto judgeBooking = [&](const StockGuardRows &g) {
        if (rangeOf && booking.found)
            booking.inOperatorRange = g.inOperatorRange(booking.warehouse) && g.inOperatorRange(booking.otherWarehouse);
    };
    const auto separately = [&](const DocumentBooking &b) {
        booking = b;
        QVector<WantedPeriod> periods{b.found ? wantedPeriodOf(b) : WantedPeriod{}};
        periods += also;
        QStringList warehouses = alsoWarehouses;
        if (b.found)
            warehouses << b.warehouse << b.otherWarehouse;
        StockGuardRows g(conn, periods, warehouses, rangeOf);
        judgeBooking(g);
        return g;
    };
    // A new document (id 0) has no row to read: its booking is none.
    DocumentBooking none;
    none.read = true;
    if (!conn.dialect().isPostgres())
        return separately(id != 0 ? readDocumentBooking(conn, c, id) : none);

    // The calendar rows as lockDocumentBooking takes them.
    QVariantList args;
    const QString alsoRows = alsoCalendarRows(also, args);
    const QString byDate = c.dateColumn.isEmpty()
                               ? QString()
                               : QStringLiteral(" OR (COALESCE(d.%1, 0) = 0 AND k.qsrq <= d.%2 AND k.zzrq >= d.%2)")
                                     .arg(c.yearColumn, c.dateColumn);
    // The warehouses of the document and those asked for.
    QStringList houses;
    for (const QString &column : {c.warehouseColumn, c.otherWarehouseColumn})
        if (!column.isEmpty())
            houses << QStringLiteral("d.") + column;
    const QueryCondition flag = rangeOf ? operatorWarehousesFlag({QStringLiteral("w.WhCode")}, *rangeOf)
                                        : QueryCondition{QStringLiteral("0"), {}};
    const QVariantList alsoCodes = distinctCodeKeys(alsoWarehouses);
    if (!houses.isEmpty() || !alsoCodes.isEmpty())
        args += flag.args;
    for (const QVariant &code : alsoCodes) {
        houses << QStringLiteral("?");
        args << code;
    }
    if (id != 0)
        args << id;
    QStringList columns{QStringLiteral("d.") + c.yearColumn, QStringLiteral("d.") + c.periodColumn};
    for (const QString &column : {c.dateColumn, c.warehouseColumn, c.otherWarehouseColumn})
        if (!column.isEmpty())
            columns << QStringLiteral("d.") + column;
    // Each lock in a subquery of its own, calendar before warehouses, and
    // what the guards judge read from the rows as locked (a row a close
    // changed while this waited is read as the close left it).
    columns << QStringLiteral("(SELECT json_agg(json_build_array(x.KjYear, x.Period, x.kfjzbz, x.qsrq, x.zzrq)) FROM "
                              "(SELECT k.KjYear, k.Period, k.kfjzbz, k.qsrq, k.zzrq FROM gy_kjrlb k WHERE "
                              "(COALESCE(d.%1, 0) <> 0 AND k.KjYear = d.%1 AND k.Period = d.%2)%3%4 "
                              "ORDER BY k.KjYear, k.Period FOR SHARE) x) AS Periods")
                   .arg(c.yearColumn, c.periodColumn, byDate, alsoRows);
    columns << (houses.isEmpty()
                    ? QStringLiteral("NULL AS Houses")
                    : QStringLiteral("(SELECT json_agg(json_build_array(y.WhCode, y.EndDealFlagWh, y.freezeflag, y.ishqgl, "
                                     "y.pricemode, y.InRange)) FROM (SELECT w.WhCode, w.EndDealFlagWh, w.freezeflag, "
                                     "w.ishqgl, w.pricemode, %2 AS InRange FROM gy_warehouse w WHERE w.WhCode IN (%1) "
                                     "ORDER BY w.WhCode FOR SHARE) y) AS Houses")
                          .arg(houses.join(QStringLiteral(", ")), flag.sql));
    columns << kStockStartKey + QStringLiteral(" AS StartKey");
    // A new document's row is one of nothing, so that the same statement
    // locks and reads the rows of `also` alone.
    QStringList nothing;
    for (const auto &[column, type] : {std::pair{c.yearColumn, "integer"}, std::pair{c.periodColumn, "integer"},
                                       std::pair{c.dateColumn, "date"}, std::pair{c.warehouseColumn, "citext"},
                                       std::pair{c.otherWarehouseColumn, "citext"}})
        if (!column.isEmpty())
            nothing << QStringLiteral("CAST(NULL AS %1) AS %2").arg(QLatin1String(type), column);
    const QString from = id != 0 ? QStringLiteral("%1 d WHERE d.%2 = ?").arg(c.table, c.idColumn)
                                 : QStringLiteral("(SELECT %1) d").arg(nothing.join(QStringLiteral(", ")));
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), from), args);
    if (rs.eof()) {
        // Nothing of the document's is locked: the periods asked for are.
        lockPeriodsFirst(conn, CloseModule::Stock, also);
        return separately(bookingOfRow(rs, c));
    }
    booking = id != 0 ? bookingOfRow(rs, c) : none;
    StockGuardRows g;
    g.rangeRead_ = rangeOf.has_value();
    const long long startKey = rs.toInt64(u"StartKey");
    struct Row {
        int year, period;
        bool closed;
        QDate from, to;
    };
    QVector<Row> rows;
    for (const QJsonValue &v : QJsonDocument::fromJson(rs.text(u"Periods").toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        rows.append({a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt() != 0,
                     QDate::fromString(a.at(3).toString().left(10), Qt::ISODate),
                     QDate::fromString(a.at(4).toString().left(10), Qt::ISODate)});
    }
    // Each period as lockPeriod (a key) or lockPeriodOfDate (a date, of its
    // own year, the first by period) finds it among the rows locked.
    QVector<WantedPeriod> periods{wantedPeriodOf(booking)};
    periods += also;
    // (A date's rows all lie in its year, so the first by year and period is
    // the first by period.)
    for (const WantedPeriod &w : periods) {
        const Row *found = firstHeldRow(rows, [&](const Row &r) {
            return w.date.isValid() ? r.year == w.date.year() && r.from.isValid() && r.from <= w.date && r.to >= w.date
                                    : w.year != 0 && r.year == w.year && r.period == w.period;
        });
        LockedPeriod p;
        if (found) {
            p = heldAsLocked(found->year, found->period, found->closed);
            p.beforeStart = beforeStartKey(startKey, p.year, p.period);
        }
        g.periods_.append(p);
    }
    for (const QString &code : {booking.warehouse, booking.otherWarehouse})
        if (!code.trimmed().isEmpty())
            g.warehouses_.insert(code.trimmed().toLower(), Warehouse{});
    for (const QVariant &code : alsoCodes)
        g.warehouses_.insert(code.toString().toLower(), Warehouse{});
    for (const QJsonValue &v : QJsonDocument::fromJson(rs.text(u"Houses").toUtf8()).array()) {
        const QJsonArray a = v.toArray();
        Warehouse &w = g.warehouses_[a.at(0).toString().trimmed().toLower()];
        w.found = true;
        w.closeMark = a.at(1).toInt() != 0;
        w.frozen = a.at(2).toInt() != 0;
        w.keepsAreas = a.at(3).toInt() != 0;
        w.priceMode = a.at(4).toString().trimmed();
        w.inRange = rangeOf && a.at(5).toInt() != 0;
    }
    g.readOpenKeyAfterLocks(conn);
    judgeBooking(g);
    return g;
}

bool StockGuardRows::warehouseClosed(const QString &code, int year, int period) const
{
    const auto w = warehouses_.constFind(code.trimmed().toLower());
    return w != warehouses_.constEnd() && w->closeMark && openKey_ != 0 && openKey_ == year * 100LL + period;
}

bool StockGuardRows::warehouseFrozen(const QString &code) const
{
    const auto w = warehouses_.constFind(code.trimmed().toLower());
    return w != warehouses_.constEnd() && w->frozen;
}

bool StockGuardRows::warehouseKeepsAreas(const QString &code) const
{
    const auto w = warehouses_.constFind(code.trimmed().toLower());
    return w != warehouses_.constEnd() && w->keepsAreas;
}

QString StockGuardRows::warehousePriceMode(const QString &code) const
{
    const auto w = warehouses_.constFind(code.trimmed().toLower());
    return w != warehouses_.constEnd() ? w->priceMode : QString();
}

bool StockGuardRows::inOperatorRange(const QString &code) const
{
    if (!rangeRead_)
        throw std::logic_error("StockGuardRows: read without an operator");
    if (code.trimmed().isEmpty())
        return true;
    const auto w = warehouses_.constFind(code.trimmed().toLower());
    if (w == warehouses_.constEnd())
        throw std::logic_error("StockGuardRows: warehouse not asked");
    return w->inRange;
}

bool StockGuardRows::hasWarehouse(const QString &code) const
{
    return code.trimmed().isEmpty() || warehouses_.contains(code.trimmed().toLower());
}

BillOutcome StockGuardRows::stockVerdict(qsizetype i, const QStringList &warehouses) const
{
    const LockedPeriod &p = period(i);
    if (BillOutcome o = stockPeriodVerdict(p); !o)
        return o;
    return warehousesVerdict(warehouses, [&](const QString &w) { return warehouseClosed(w, p.year, p.period); });
}

BillOutcome StockGuardRows::storedStockVerdict(qsizetype i, const DocumentBooking &b,
                                               const QStringList &warehouses) const
{
    if (b.year == 0 && !b.date.isValid())
        return BillOutcome::done();
    return stockVerdict(i, warehouses);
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
    return salesPeriodVerdict(p);
}

BillOutcome guardSalesPeriod(Connection &conn, int year, int period)
{
    return salesPeriodVerdict(lockPeriod(conn, CloseModule::Sales, year, period));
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
