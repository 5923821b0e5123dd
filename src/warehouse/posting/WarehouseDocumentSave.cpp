#include "warehouse/posting/WarehouseDocumentSave.h"

#include "core/PeriodGuard.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <algorithm>
#include <tuple>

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

// The stored lines checked under their locks, then their postings undone:
// lines changed in place (the stored document read only them) keep their
// batch register rows, as their place, material and batch stay.
BillOutcome reverseStoredLines(StockPosting &posting, long long id, const StoredDocument &stored,
                               const WarehouseWriteSteps &steps, StockPosting::Write write)
{
    if (steps.guardLines)
        if (BillOutcome o = steps.guardLines(id, stored); !o)
            return o;
    posting.reverse(id, stored, write, stored.only ? StockPosting::Register::Kept : StockPosting::Register::New);
    return BillOutcome::done();
}

// The lines of `lines` numbered in `only` (none: all of them).
QVector<StockLine> linesNumbered(const QVector<StockLine> &lines, const std::optional<QVector<int>> &only)
{
    if (!only)
        return lines;
    QVector<StockLine> out;
    out.reserve(only->size());
    for (const StockLine &l : lines)
        if (only->contains(l.lineNo))
            out.append(l);
    return out;
}

// The stored lines a save writes again deleted: all of them, or those
// numbered in `only`.
void deleteStoredLines(Connection &conn, long long id, const std::optional<QVector<int>> &only)
{
    if (!only) {
        conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"), {id});
        return;
    }
    if (only->isEmpty())
        return;
    QVariantList args{id};
    for (const int n : *only)
        args << n;
    conn.execute(QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID IN ") +
                     Dialect::inList(int(only->size())),
                 args);
}

// Whether the stored lines read are the lines changed as they were loaded,
// line by line: place, quantity and source line.
bool readAsLoaded(const QVector<StockLine> &stored, const QVector<StockLine> &loaded)
{
    if (stored.size() != loaded.size())
        return false;
    const auto same = [](const QString &a, const QString &b) {
        return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const StockLine &s = stored.at(i), &l = loaded.at(i);
        if (s.lineNo != l.lineNo || !same(s.material, l.material) || !same(s.area, l.area) ||
            !same(s.batch, l.batch) || s.quantity != l.quantity.rounded(Dialect::kQuantityScale) ||
            s.sourceLineId != l.sourceLineId)
            return false;
    }
    return true;
}

// The rows every guard of the save judges, locked and read once before any
// document (StockGuardRows, in one statement on PostgreSQL): the calendar
// rows of an edit's stored booking (read in the same statement) and of the
// period the save books into, then the warehouses of both, in code order,
// as a close locks them. The period booked into is the date's for a store
// whose checks run in the transaction, else the one its checks before it
// found. Read once here, the warehouses' marks serve the closing guard and
// the counting one alike, with no read of gy_warehouse more.
struct SaveGuards {
    static constexpr qsizetype storedPeriod = 0;
    static constexpr qsizetype newPeriod = 1;
    StockGuardRows rows;
    DocumentBooking booked;
};

SaveGuards readSaveGuards(Connection &conn, long long id, const WarehouseSaveSteps &steps)
{
    SaveGuards g;
    const WantedPeriod booked =
        steps.checkUnderLocks ? WantedPeriod{0, 0, steps.date} : WantedPeriod{steps.year, steps.period, {}};
    g.rows = StockGuardRows::lockBooked(conn, kWarehouseBooking, id, {booked}, {steps.warehouse}, g.booked,
                                        steps.operatorCode);
    return g;
}

// guardStockBookings' verdict on those rows, for a store whose checks ran
// before the transaction: the periods the save books into (the stored
// document's, which a re-dated or re-housed document leaves, and the one it
// is saved in) judged in period order, then the warehouses closed in them.
BillOutcome guardBookingsOnRows(const SaveGuards &g, const WarehouseSaveSteps &steps)
{
    struct Booked {
        int year = 0;
        int period = 0;
        QString warehouse;
        qsizetype row = 0;
    };
    const QString wh = steps.warehouse.trimmed();
    QVector<Booked> bookings{{steps.year, steps.period, wh, SaveGuards::newPeriod}};
    const DocumentBooking &stored = g.booked;
    if (stored.found && (stored.year != steps.year || stored.period != steps.period ||
                         stored.warehouse.compare(wh, Qt::CaseInsensitive) != 0))
        bookings.append({stored.year, stored.period, stored.warehouse, SaveGuards::storedPeriod});
    std::stable_sort(bookings.begin(), bookings.end(), [](const Booked &a, const Booked &b) {
        return std::tie(a.year, a.period) < std::tie(b.year, b.period);
    });
    for (const Booked &b : bookings)
        if (BillOutcome o = stockPeriodVerdict(g.rows.period(b.row)); !o)
            return o;
    for (const Booked &b : bookings)
        if (!b.warehouse.trimmed().isEmpty() && g.rows.warehouseClosed(b.warehouse, b.year, b.period))
            return BillOutcome::refused(kWarehouseClosedMessage);
    return BillOutcome::done();
}

// guardBookingsOnRows for a store whose checks run in the transaction: the
// new date's period and warehouse the checks judged already; the stored
// document's, which a re-dated or re-housed document leaves, are guarded as
// it guards them.
BillOutcome guardStoredOnRows(const SaveGuards &g)
{
    const DocumentBooking &stored = g.booked;
    if (!stored.found)
        return BillOutcome::done();
    if (BillOutcome o = stockPeriodVerdict(g.rows.period(SaveGuards::storedPeriod)); !o)
        return o;
    if (!stored.warehouse.trimmed().isEmpty() && g.rows.warehouseClosed(stored.warehouse, stored.year, stored.period))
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

// The stored document as the save reads it, once: its header locked in one
// read for the checks of its state and for the posting (where the store's
// guard and the posting each locked and read it before), then its lines.
struct StoredRead {
    RecordSet header;
    StoredDocument document;
};

StoredRead readStoredDocument(StockPosting &posting, long long id, const WarehouseWriteSteps &steps)
{
    StoredRead r;
    if (id == 0)
        return r;
    r.header = posting.lockStoredHeader(id, steps.billCode, steps.sourceColumn, steps.storedColumns);
    r.document = posting.readStored(id, steps.sourceColumn, r.header);
    return r;
}

// The same for a save: a document saved from the lines as loaded, unchanged
// since (its version, under the lock) and kept in its warehouse and on its
// source, reads only the lines changed, each of which must read back as it
// was loaded, and any line the rewrite would write otherwise than it stands
// (a costing's value, a plan price in a warehouse `plan` says prices no
// longer by plan, the store's own), which takes it to a whole rewrite.
StoredRead readStoredForSave(StockPosting &posting, long long id, const WarehouseSaveSteps &steps, bool plan)
{
    if (id == 0 || !steps.asLoaded)
        return readStoredDocument(posting, id, steps);
    StoredRead r;
    r.header = posting.lockStoredHeader(id, steps.billCode, steps.sourceColumn, steps.storedColumns);
    if (!r.header.eof() && r.header.toInt64(u"RowVer") == steps.asLoaded->rowVer &&
        r.header.trimmed(u"WhCode").compare(steps.warehouse.trimmed(), Qt::CaseInsensitive) == 0 &&
        r.header.toInt64(u"SourceId") == steps.sourceId) {
        QVector<int> numbers;
        for (const StockLine &l : steps.asLoaded->changed)
            numbers.append(l.lineNo);
        QStringList unlike{QStringLiteral("EvaluationMoney <> 0")};
        if (!plan)
            unlike << QStringLiteral("PlanPrice <> 0 OR PlanMoney <> 0");
        if (!steps.storedUnlikeRewrite.isEmpty())
            unlike << steps.storedUnlikeRewrite;
        r.document = posting.readStored(id, steps.sourceColumn, r.header, numbers, unlike.join(QStringLiteral(" OR ")));
        if (readAsLoaded(r.document.lines, steps.asLoaded->changed))
            return r;
    }
    r.document = posting.readStored(id, steps.sourceColumn, r.header);
    return r;
}

// Every check of the save on what was read, in the order the operator has
// always been told them: the draft's own under the locks (a store whose
// checks run in the transaction), the stored header's state (and, that
// passed, its booking still the one the guards locked), the periods, a
// warehouse being counted, then the draft against its sources.
BillOutcome checkSave(long long id, const SaveGuards &g, const StoredRead &stored, const WarehouseSaveSteps &steps)
{
    // The operator's range before all: the warehouse saved into; then, once
    // the stored header has passed its own checks and shows the booking the
    // guards were read by, the warehouse it keeps.
    if (BillOutcome o = warehouseRangeVerdict(g.rows, {steps.warehouse}); !o)
        return o;
    if (steps.checkUnderLocks)
        if (BillOutcome o = steps.checkUnderLocks(g.rows, SaveGuards::newPeriod, stored.document); !o)
            return o;
    if (id != 0) {
        if (BillOutcome o = steps.judgeStored(stored.header); !o)
            return o;
        if (BillOutcome o = lockedRangeVerdict(g.booked, lockedBooking(stored.document)); !o)
            return o;
    }
    if (BillOutcome o = steps.checkUnderLocks ? guardStoredOnRows(g) : guardBookingsOnRows(g, steps); !o)
        return o;
    if (BillOutcome o = refuseFrozenOnRows(g.rows, {steps.warehouse, stored.document.warehouse}); !o)
        return o;
    if (steps.checkSources)
        return steps.checkSources(stored.document);
    return BillOutcome::done();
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
                                  const WarehouseSaveSteps &steps, long long &savedId, long long &savedVersion)
{
    int lineNo = 0;
    bool writingLines = false;
    try {
        Transaction t(conn);
        // Read first, each row once, in the lock order (core/PeriodGuard.h):
        // the guards' rows, the stored document, its sources.
        const SaveGuards g = readSaveGuards(conn, id, steps);
        const StoredRead read =
            readStoredForSave(posting, id, steps, pricedByPlan(g.rows.warehousePriceMode(steps.warehouse)));
        if (steps.readSources)
            steps.readSources(read.document);
        // Then every check: first what the operator entered since the
        // document was read, in its fields' and cells' own words (a line
        // check of the store's would tell a material entered and gone
        // otherwise), then the store's own line checks, then what was read.
        if (BillOutcome o = confirmKeptRows(conn, steps.kept); !o)
            return o;
        if (steps.checkLines)
            if (BillOutcome o = steps.checkLines(); !o)
                return o;
        if (BillOutcome o = checkSave(id, g, read, steps); !o)
            return o;
        // Then the writes, with the rows they lock after the checks.
        // Only the lines changed since the document was loaded, where the
        // stored document read only those: the others' reversal and new
        // posting would cancel out, line by line.
        const StoredDocument &stored = read.document;
        const QVector<StockLine> lines = linesNumbered(steps.stockLines(), stored.only);
        lockPostedRows(posting, steps.warehouse, lines, stored, steps);
        if (stored.found) {
            // Written with the new lines' posting, and judged with them:
            // a remark or a price meets no stock check.
            if (BillOutcome o = reverseStoredLines(posting, id, stored, steps, StockPosting::Write::Netted); !o)
                return o;
            deleteStoredLines(conn, id, stored.only);
        } else {
            // A new document is judged as an edit is, on what its lines
            // leave each place together.
            posting.netNextPost();
        }
        const long long written = steps.writeHeader();
        writingLines = true;
        steps.writeLines(written, lineNo, stored.only);
        writingLines = false;
        posting.post(written, steps.warehouse, steps.sourceId, lines,
                     stored.only ? StockPosting::Register::Kept : StockPosting::Register::New);
        if (BillOutcome o = steps.checkLimits(); !o)
            return o;
        // A new header has its column's first version (nothing of the save
        // writes it again); an edited one's is read under the lock: after
        // the commit it could be another user's, and a failed read would
        // tell a stored document as not saved.
        const long long version = id == 0 ? kInsertedRowVersion : storedWarehouseRowVersion(conn, written);
        t.commit();
        savedId = written;
        savedVersion = version;
    } catch (const StockShortage &e) {
        // A lowering no new line makes (a line removed) names no line of the
        // screen.
        if (e.line() == 0)
            return BillOutcome::refused(e.message());
        return BillOutcome::refused(e.message()).atCell(e.line(), steps.quantityCell);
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
            const DocumentBooking booked = readDocumentBooking(conn, kWarehouseBooking, id, steps.operatorCode);
            const BillOutcome period =
                booked.found ? guardStockBookings(conn, {stockBookingOf(booked)}) : BillOutcome::done();
            const StoredRead read = readStoredDocument(posting, id, steps);
            if (!read.header.eof())
                if (BillOutcome o = lockedRangeVerdict(booked, lockedBooking(read.document)); !o)
                    return o;
            // A document not on file is one deleted meanwhile, whatever the
            // store's own words for it.
            if (BillOutcome o = steps.judgeStored(read.header); !o)
                return read.header.eof() ? o.as(BillOutcome::Refusal::Gone) : o;
            const StoredDocument &stored = read.document;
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
