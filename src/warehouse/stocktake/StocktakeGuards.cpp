/*
 * Locks a stocktake and judges whether its state may change. An action reads the header without a
 * lock, guards the period and warehouse found there, locks the header and then compares both
 * reads. The comparison proves that the guards were applied to the right period and warehouse;
 * without it a stocktake moved in between would be changed under the guards of its old place. All
 * of this belongs in one transaction, since the row locks last no longer than that.
 */
#include "warehouse/stocktake/StocktakeGuards.h"

#include "core/OperatorRange.h"
#include "core/PeriodChecks.h"
#include "core/PeriodGuard.h"
#include "db/Connection.h"
#include "warehouse/stocktake/StocktakeParts.h"

namespace ly::stocktake {

StocktakeFirstRead readStocktakeFirst(Connection &conn, long long id)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT kjyear, period, BillDate, WhCode, InMainId, OutMainId "
                                                   "FROM Kf_InventoryMain WHERE InventoryMainId = ?"),
                                    {id});
    return {bookingOfRow(rs, kStocktakeBooking), rs.eof() ? 0 : rs.toInt64(u"InMainId"),
            rs.eof() ? 0 : rs.toInt64(u"OutMainId")};
}

void requireSameStocktake(const StocktakeFirstRead &first, const LockedStocktake &s)
{
    requireSameBooking(first.booking, DocumentBooking{s.found, s.year, s.period, s.date, s.warehouse});
    // An id of 0 read first and 57 under the lock means that it was posted in between. A header
    // that has vanished has no ids to compare.
    if (s.found && (first.gainId != s.gainId || first.lossId != s.lossId))
        documentMovedMeanwhile();
}

LockedStocktake lockStocktake(Connection &conn, long long id, const QString &operatorCode)
{
    LockedStocktake s;
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
    // The range condition stands in the select list, ahead of the WHERE clause, so its arguments
    // must be bound before the id.
    const RecordSet rs = conn.query(QStringLiteral("SELECT WhCode, actstate, ChalkitupMan, InMainId, OutMainId, kjyear, "
                                                   "period, BillDate, %1 AS InRange FROM Kf_InventoryMain "
                                                   "WHERE InventoryMainId = ?")
                                            .arg(range.sql) +
                                        conn.dialect().forUpdate(),
                                    range.args + QVariantList{id});
    if (rs.eof())
        return s;
    s.found = true;
    readStoredPeriod(rs, s);
    s.warehouse = rs.trimmed(u"WhCode");
    s.activated = rs.toInt(u"actstate") == 1;
    s.posted = !rs.trimmed(u"ChalkitupMan").isEmpty();
    s.gainId = rs.toInt64(u"InMainId");
    s.lossId = rs.toInt64(u"OutMainId");
    s.inRange = rs.toInt(u"InRange") != 0;
    return s;
}

BillOutcome rangeVerdict(const LockedStocktake &s)
{
    return !s.found || s.inRange ? BillOutcome::done() : BillOutcome::refused(kWarehouseOutOfRangeMessage);
}

bool lockWarehouse(Connection &conn, const QString &warehouse)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = ?") +
                                        conn.dialect().forUpdate(),
                                    {warehouse});
    // A warehouse without a row counts as not frozen, and then nothing is locked.
    return !rs.eof() && rs.toInt64(u"freezeflag") != 0;
}

StockPeriods withOwnPeriod(Connection &conn, const DocumentBooking &own, StockPeriods others)
{
    if (own.year != 0) {
        others.insert({own.year, own.period});
        return others;
    }
    if (!own.date.isValid())
        return others;
    // With no other periods there is no order to keep, and the date's row is locked directly
    // below.
    if (!others.empty()) {
        QVector<WantedPeriod> wanted{WantedPeriod{0, 0, own.date}};
        for (const auto &[year, period] : others)
            wanted.append(WantedPeriod{year, period, {}});
        lockPeriodsFirst(conn, CloseModule::Stock, wanted);
    }
    // The set drops duplicates: if `others` already holds 2024/3 and the date lies in that period,
    // it is guarded once.
    if (const LockedPeriod p = lockPeriodOfDate(conn, CloseModule::Stock, own.date); p.found)
        others.insert({p.year, p.period});
    return others;
}

BillOutcome guardPeriods(Connection &conn, const StockPeriods &periods, const QString &warehouse,
                         std::pair<int, int> *refusedIn)
{
    // The set runs by year, then period, so 2023/12 is taken before 2024/1 however they were
    // added. That common order keeps two actions from waiting on each other's calendar rows.
    for (const auto &p : periods)
        if (BillOutcome o = guardStockPeriod(conn, p.first, p.second); !o) {
            if (refusedIn)
                *refusedIn = p;
            return o;
        }
    lockWarehouse(conn, warehouse);
    // Asked only once the warehouse row is held, so that a close which had the row first is
    // already visible.
    for (const auto &p : periods)
        if (WarehouseClosedInPeriod(conn, warehouse, p.first, p.second)) {
            if (refusedIn)
                *refusedIn = p;
            return BillOutcome::refused(kWarehouseClosedMessage);
        }
    return BillOutcome::done();
}

BillOutcome guardFirstRead(Connection &conn, const StocktakeFirstRead &first)
{
    const DocumentBooking &b = first.booking;
    if (!b.found || b.warehouse.isEmpty())
        return BillOutcome::done();
    return guardPeriods(conn, withOwnPeriod(conn, b), b.warehouse);
}

void liftFreeze(Connection &conn, const QString &warehouse, long long exceptId)
{
    if (warehouse.isEmpty())
        return;
    lockWarehouse(conn, warehouse);
    // With stocktakes 7 and 8 both activated and unposted, a call for 7 finds 8 and leaves the
    // freeze. The exception matters when the row of 7 still exists and would otherwise count as
    // its own holder.
    if (conn.scalar(QStringLiteral("SELECT 1 FROM Kf_InventoryMain WHERE WhCode = ? AND actstate = 1 "
                                   "AND ChalkitupMan = '' AND InventoryMainId <> ?"),
                    {warehouse, exceptId})
            .isValid())
        return;
    conn.execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 0 WHERE WhCode = ? AND freezeflag <> 0"),
                 {warehouse});
}

} // namespace ly::stocktake
