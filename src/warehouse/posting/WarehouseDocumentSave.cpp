#include "warehouse/posting/WarehouseDocumentSave.h"

#include "core/PeriodGuard.h"
#include "db/Connection.h"

#include <optional>

namespace ly {

namespace {

// Every row the posting updates, in the one order every warehouse document
// takes them: the stock rows of the new lines and of the stored ones,
// warehouse by warehouse in code order, then the materials' totals, then the
// source lines, then the source lines of the batches an issue draws on; so
// that two workstations queue instead of deadlocking.
void lockPostedRows(StockPosting &posting, const QString &warehouse, const QVector<StockLine> &lines,
                    const StoredDocument &stored, const WarehouseWriteSteps &steps)
{
    const QString wh = warehouse.trimmed();
    // The warehouses in code order, each with the lines posted there.
    QVector<std::pair<QString, QVector<StockLine>>> byWarehouse;
    if (!stored.found || stored.warehouse.compare(wh, Qt::CaseInsensitive) == 0)
        byWarehouse = {{wh, lines + stored.lines}};
    else if (stored.warehouse.toUpper() < wh.toUpper())
        byWarehouse = {{stored.warehouse, stored.lines}, {wh, lines}};
    else
        byWarehouse = {{wh, lines}, {stored.warehouse, stored.lines}};
    for (const auto &[code, of] : byWarehouse)
        posting.lockPlaces(code, of);
    posting.lockMaterials(lines + stored.lines);
    if (steps.lockSourceLines)
        steps.lockSourceLines(stored);
    for (const auto &[code, of] : byWarehouse)
        posting.lockBatchSources(code, of);
}

// The stored lines checked under their locks, then their postings undone.
BillOutcome reverseStoredLines(StockPosting &posting, long long id, const StoredDocument &stored,
                               const WarehouseWriteSteps &steps, StockPosting::Write write)
{
    if (steps.guardLines)
        if (BillOutcome o = steps.guardLines(id); !o)
            return o;
    posting.reverse(id, stored, write);
    return BillOutcome::done();
}

// The stock periods the save books into: the stored document's (a re-dated
// or re-housed document leaves it), as read before its lock, and the one it
// is saved in, guarded together in period order.
BillOutcome guardSavedPeriods(Connection &conn, const DocumentBooking &stored, const WarehouseSaveSteps &steps)
{
    QVector<StockBooking> bookings{{steps.year, steps.period, steps.warehouse.trimmed()}};
    if (stored.found && (stored.year != steps.year || stored.period != steps.period ||
                         stored.warehouse.compare(steps.warehouse.trimmed(), Qt::CaseInsensitive) != 0))
        bookings.append(stockBookingOf(stored));
    return guardStockBookings(conn, bookings);
}

// The rows a store's checks in the transaction judge (checkUnderLocks),
// locked and read once before any document, in one statement on PostgreSQL:
// the calendar rows of an edit's stored booking (read in the same statement)
// and of the new date, then the warehouses of both, as guardSavedPeriods
// locks them.
StockGuardRows lockCheckedRows(Connection &conn, long long id, const WarehouseSaveSteps &steps,
                               DocumentBooking &booked, qsizetype &newPeriod)
{
    newPeriod = 1; // after the stored booking's (none for a new document)
    return StockGuardRows::lockBooked(conn, kWarehouseBooking, id, {WantedPeriod{0, 0, steps.date}},
                                      {steps.warehouse}, booked);
}

// guardSavedPeriods on those rows: the new date's period and warehouse the
// checks judged already; the stored document's, which a re-dated or
// re-housed document leaves, are guarded as it guards them.
BillOutcome guardStoredOnRows(const StockGuardRows &rows, const DocumentBooking &stored)
{
    if (!stored.found)
        return BillOutcome::done();
    if (BillOutcome o = stockPeriodVerdict(rows.period(0)); !o)
        return o;
    if (!stored.warehouse.trimmed().isEmpty() && rows.warehouseClosed(stored.warehouse, stored.year, stored.period))
        return BillOutcome::refused(kWarehouseClosedMessage);
    return BillOutcome::done();
}

// refuseFrozenWarehouses on those rows.
BillOutcome refuseFrozenOnRows(const StockGuardRows &rows, const QStringList &warehouses)
{
    for (const QString &w : warehouses)
        if (!w.trimmed().isEmpty() && rows.warehouseFrozen(w))
            return BillOutcome::refused(kWarehouseFrozenMessage);
    return BillOutcome::done();
}

// The booking of the stored document as its lock read it (readStored).
DocumentBooking lockedBooking(const StoredDocument &stored)
{
    return DocumentBooking{stored.found, stored.year, stored.period, {}, stored.warehouse};
}

} // namespace

BillOutcome refuseFrozenWarehouses(Connection &conn, const QStringList &warehouses)
{
    QVariantList codes;
    QStringList seen;
    for (const QString &w : warehouses)
        if (const QString code = w.trimmed(); !code.isEmpty() && !seen.contains(code, Qt::CaseInsensitive)) {
            seen << code;
            codes << code;
        }
    if (codes.isEmpty())
        return BillOutcome::done();
    const RecordSet rs = conn.query(QStringLiteral("SELECT WhCode, freezeflag FROM gy_warehouse WHERE WhCode IN %1 "
                                                   "ORDER BY WhCode")
                                            .arg(Dialect::inList(int(codes.size()))) +
                                        conn.dialect().forShare(),
                                    codes);
    for (int r = 0; r < rs.recordCount(); ++r)
        if (rs.toInt64(r, 1) != 0)
            return BillOutcome::refused(kWarehouseFrozenMessage);
    return BillOutcome::done();
}

BillOutcome saveWarehouseDocument(Connection &conn, StockPosting &posting, long long id,
                                  const WarehouseSaveSteps &steps, long long &savedId)
{
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn);
        // The periods before the header: a close locks them before the
        // documents it marks.
        DocumentBooking booked;
        BillOutcome periods;
        std::optional<StockGuardRows> rows;
        if (steps.checkUnderLocks) {
            qsizetype newPeriod = 0;
            rows = lockCheckedRows(conn, id, steps, booked, newPeriod);
            if (BillOutcome o = steps.checkUnderLocks(*rows, newPeriod); !o)
                return o;
            periods = guardStoredOnRows(*rows, booked);
        } else {
            booked = id != 0 ? readDocumentBooking(conn, kWarehouseBooking, id) : DocumentBooking{};
            periods = guardSavedPeriods(conn, booked, steps);
        }
        StoredDocument stored;
        if (id != 0) {
            if (BillOutcome o = steps.guardStored(); !o)
                return o;
            stored = posting.readStored(id, steps.sourceColumn);
            requireSameBooking(booked, lockedBooking(stored));
        }
        if (!periods)
            return periods;
        if (BillOutcome o = rows ? refuseFrozenOnRows(*rows, {steps.warehouse, stored.warehouse})
                                 : refuseFrozenWarehouses(conn, {steps.warehouse, stored.warehouse});
            !o)
            return o;
        if (BillOutcome o = steps.lockSources(stored); !o)
            return o;
        const QVector<StockLine> lines = steps.stockLines();
        lockPostedRows(posting, steps.warehouse, lines, stored, steps);
        if (stored.found) {
            // Written with the new lines' posting.
            if (BillOutcome o = reverseStoredLines(posting, id, stored, steps, StockPosting::Write::WithPost); !o)
                return o;
            conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        }
        const long long written = steps.writeHeader();
        writingLines = true;
        steps.writeLines(written, lineNo);
        writingLines = false;
        posting.post(written, steps.warehouse, steps.sourceId, lines);
        if (BillOutcome o = steps.checkLimits(); !o)
            return o;
        t.commit();
        savedId = written;
    } catch (const StockShortage &e) {
        // A reversal the stock no longer covers names no line of the screen.
        if (e.line() == 0)
            return BillOutcome::refused(e.message());
        return BillOutcome::refused(e.message()).atCell(e.line(), QStringLiteral("011"));
    } catch (const std::exception &e) {
        return warehouseSaveFailure(e, writingLines, lineNo, [](const std::exception &failed) {
            return warehouseActionFailure(failed, kWarehouseSaveFailed);
        });
    }
    return BillOutcome::done();
}

BillOutcome removeWarehouseDocument(Connection &conn, StockPosting &posting, long long id,
                                    const WarehouseRemoveSteps &steps)
{
    try {
        return againWhenMovedMeanwhile(conn, [&]() -> BillOutcome {
            Transaction t(conn);
            const DocumentBooking booked = readDocumentBooking(conn, kWarehouseBooking, id);
            const BillOutcome period =
                booked.found ? guardStockBookings(conn, {stockBookingOf(booked)}) : BillOutcome::done();
            if (BillOutcome o = steps.guardStored(); !o)
                return o;
            const StoredDocument stored = posting.readStored(id, steps.sourceColumn);
            requireSameBooking(booked, lockedBooking(stored));
            if (!period)
                return period;
            if (BillOutcome o = refuseFrozenWarehouses(conn, {stored.warehouse}); !o)
                return o;
            if (stored.sourceId != 0)
                steps.lockSource(stored.sourceId);
            lockPostedRows(posting, stored.warehouse, {}, stored, steps);
            if (BillOutcome o = reverseStoredLines(posting, id, stored, steps, StockPosting::Write::Now); !o)
                return o;
            deleteWarehouseDocument(conn, id);
            t.commit();
            return BillOutcome::done();
        });
    } catch (const std::exception &e) {
        return warehouseActionFailure(e, kWarehouseDeleteFailed);
    }
}

} // namespace ly
