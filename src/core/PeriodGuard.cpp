#include "core/PeriodGuard.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"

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
    return p;
}

BillOutcome warehousesOpen(Connection &conn, const QStringList &warehouses, int year, int period)
{
    if (warehouses.isEmpty())
        return BillOutcome::done();
    shareLockWarehouses(conn, warehouses);
    for (const QString &w : warehouses)
        if (!w.trimmed().isEmpty() && WarehouseClosedInPeriod(conn, w, year, period))
            return BillOutcome::refused(kWarehouseClosedMessage);
    return BillOutcome::done();
}

} // namespace

LockedPeriod lockPeriodOfDate(Connection &conn, CloseModule module, const QDate &date)
{
    if (!date.isValid())
        return {};
    // One row is share-locked: LIMIT with FOR SHARE locks only the row
    // returned on PostgreSQL.
    const QString select = QStringLiteral("SELECT KjYear, Period, %1 AS Flag FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ?")
                               .arg(flagColumn(module));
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
    return lockedRow(conn.query(QStringLiteral("SELECT KjYear, Period, %1 AS Flag FROM gy_kjrlb "
                                               "WHERE KjYear = ? AND Period = ?")
                                        .arg(flagColumn(module)) +
                                    conn.dialect().forShare(),
                                {year, period}));
}

void shareLockWarehouses(Connection &conn, const QStringList &codes)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &c : codes)
        if (const QString t = c.trimmed(); !t.isEmpty() && !seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            distinct.append(t);
        }
    if (distinct.isEmpty() || !conn.dialect().isPostgres())
        return;
    QVariantList args;
    for (const QString &c : distinct)
        args.append(c);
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
    if (!p.found)
        return BillOutcome::refused(kStockYearInvalidMessage);
    if (p.closed)
        return BillOutcome::refused(kStockPeriodClosedMessage);
    return warehousesOpen(conn, warehouses, p.year, p.period);
}

BillOutcome guardStockPeriod(Connection &conn, int year, int period, const QStringList &warehouses)
{
    const LockedPeriod p = lockPeriod(conn, CloseModule::Stock, year, period);
    if (!p.found)
        return BillOutcome::refused(kStockYearInvalidMessage);
    if (p.closed)
        return BillOutcome::refused(kStockPeriodClosedMessage);
    return warehousesOpen(conn, warehouses, year, period);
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
