#pragma once
#include "core/BillOutcome.h"
#include "core/KeptRows.h"
#include "warehouse/posting/StockPosting.h"
#include "warehouse/posting/WarehouseDocumentState.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ly {

class Connection;

// While a stocktake holds a warehouse (its freezeflag set), no other
// document moves its stock.
inline const QString kWarehouseFrozenMessage = QStringLiteral("该仓库正在盘点,不能出入库!");

// The refusal of a document that would move stock in one of `warehouses`
// while a stocktake holds it. The warehouse rows are share-locked in code
// order (one statement), so that an activation, which updates the row,
// waits for the documents under way or they for it.
BillOutcome refuseFrozenWarehouses(Connection &conn, const QStringList &warehouses);

// What a warehouse store's writing actions do their own way; the order of
// the steps, the reversal of the stored lines and the failures are the same
// for every store (lock the header, then the sources' headers, then every row
// the posting updates in one order: the stock places, the materials' totals,
// the source lines, the batches' source lines; check under the locks;
// reverse, write, post, each table's change written in one statement).
struct WarehouseWriteSteps {
    // Who writes: a document of a warehouse outside his range, and a
    // warehouse he may not use, are refused first (lockedRangeVerdict,
    // warehouseRangeVerdict), read with the guards' rows.
    QString operatorCode;
    // The header column naming the document's source (a notice, a delivery).
    QString sourceColumn;
    // The document's bill code: a stored header of another is none of its.
    QString billCode;
    // What judgeStored reads of the stored header beyond what
    // StockPosting::lockStoredHeader reads for every store: a fixed
    // expression of the store's own on the header `m`; may be empty.
    QString storedColumns;
    // The stored header's state checked on its row as the one locked read
    // of it left it (no row: the document is gone).
    std::function<BillOutcome(const RecordSet &header)> judgeStored;
    // The stored lines of document `id` (as `stored`) checked under their
    // locks, before they are reversed; may be empty.
    std::function<BillOutcome(long long id, const StoredDocument &stored)> guardLines;
    // The source lines the stored document and the draft count against
    // locked in key order, after the stock places and the materials; may be
    // empty (a store that locks none, or locks them with their header).
    std::function<void(const StoredDocument &)> lockSourceLines;
};

// The lines of a stored document changed since it was loaded, each as it
// was loaded (its number, place, quantity signed as stored and source line),
// with the row version it was loaded with. Every other line shows, at its
// own number, the stored line it was loaded with, unchanged.
struct WarehouseLinesAsLoaded {
    long long rowVer = -1;
    QVector<StockLine> changed;
};

// The lines of `draft` changed since it was loaded (`draft.loadedLines`,
// compared line by line as each line type compares), as its save writes
// them (`of(line, lineNo)`: the line's StockLine). None where the draft is
// no stored document saved from its lines as loaded with every line at its
// own number (as many lines, each showing its own stored line with the
// place and source line it was loaded with), nor where more than half of
// them (or more than 300) changed, which a whole rewrite writes as cheaply.
// `shareSources`: the lines counting against one source line share it out
// together (sourceSharesOf), so a changed line takes every line on its
// source line with it.
template <class Draft, class Of>
std::optional<WarehouseLinesAsLoaded> linesChangedSinceLoad(const Draft &draft, Of of, bool shareSources)
{
    const auto &lines = draft.lines;
    const auto &loaded = draft.loadedLines;
    if (draft.id == 0 || draft.rowVer < 0 || loaded.size() != lines.size())
        return std::nullopt;
    const auto same = [](const QString &a, const QString &b) {
        return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
    };
    QVector<StockLine> was;
    was.reserve(lines.size());
    std::vector<bool> changed(std::size_t(lines.size()), false);
    std::set<long long> sources;
    for (int i = 0; i < lines.size(); ++i) {
        const StockLine now = of(lines.at(i), i + 1), before = of(loaded.at(i), i + 1);
        if (lines.at(i).storedSubId != i + 1 || loaded.at(i).storedSubId != i + 1 || !same(now.material, before.material) ||
            !same(now.area, before.area) || !same(now.batch, before.batch) || now.sourceLineId != before.sourceLineId)
            return std::nullopt;
        was.append(before);
        if (!(lines.at(i) == loaded.at(i))) {
            changed[std::size_t(i)] = true;
            if (shareSources && now.sourceLineId != 0)
                sources.insert(now.sourceLineId);
        }
    }
    WarehouseLinesAsLoaded out{draft.rowVer, {}};
    for (int i = 0; i < lines.size(); ++i)
        if (changed[std::size_t(i)] || sources.count(was.at(i).sourceLineId) != 0)
            out.changed.append(was.at(i));
    if (out.changed.size() * 2 > lines.size() || out.changed.size() > 300)
        return std::nullopt;
    return out;
}

// Whether line `lineNo` is among those a save writes (`only`; none: all).
inline bool writesLine(const std::optional<QVector<int>> &only, int lineNo)
{
    return !only || only->contains(lineNo);
}

struct WarehouseSaveSteps : WarehouseWriteSteps {
    // The draft's lines checked, for a store whose other checks run before
    // the transaction: in it, once the stored document and its sources are
    // read and the rows kept are confirmed, before the stored document's
    // state is judged, so that the rows the lines name are read under the
    // save's locks (the storage areas key-share locked,
    // warehouseAreasAmong); may be empty.
    std::function<BillOutcome()> checkLines;
    // The sources the stored document and the draft count against locked
    // (in id order) and read, right after the stored document, before any
    // check decides; may be empty (a document without a source).
    std::function<void(const StoredDocument &)> readSources;
    // The draft checked against its sources as readSources read them, once
    // the stored document, its periods and its warehouses have passed; may
    // be empty.
    std::function<BillOutcome(const StoredDocument &)> checkSources;
    // The draft's lines as the posting moves them, read once the sources
    // are checked (the check may complete a line's source line).
    std::function<QVector<StockLine>()> stockLines;
    // The header written (inserted for a new document); its id.
    std::function<long long()> writeHeader;
    // The lines written (`only`: those numbered in it alone), `lineNo`
    // following the line being written.
    std::function<void(long long id, int &lineNo, const std::optional<QVector<int>> &only)> writeLines;
    // No source line taken beyond its quantity, read after the posting.
    std::function<BillOutcome()> checkLimits;
    // The line's cell a stock shortage is told at: its quantity.
    QString quantityCell = QStringLiteral("011");
    // A store whose checks run in the transaction (empty: they ran before
    // it, and `year` and `period` hold what they found): the calendar row
    // of the document's date `date` and its warehouse (with an edit's
    // stored booking and its rows) are locked and read once
    // (StockGuardRows) before anything else, and this judges the draft on
    // them, the new date's period being their period `newPeriod`, and sets
    // `year` and `period`, first of the save's checks; `stored` is the
    // stored document as its lock read it (none found for a new one), for
    // the rules that judge only what was entered since it was loaded. The
    // guards of the periods and of a warehouse being counted go by the same
    // rows, for every store.
    std::function<BillOutcome(const StockGuardRows &rows, qsizetype newPeriod, const StoredDocument &stored)>
        checkUnderLocks;
    QDate date;
    // Where the lines are posted and the source they count against.
    QString warehouse;
    long long sourceId = 0;
    // The stock period of the document's date, as the checks before the
    // transaction found it and the header is written with: guarded again
    // inside the transaction, with the stored document's own period.
    int year = 0;
    int period = 0;
    // The rows the draft's fields and cells keep, confirmed after the
    // sources and before the writes.
    KeptRows kept;
    // A stored document saved from the lines it was loaded with
    // (linesChangedSinceLoad): while its header holds the version loaded and
    // the stored lines of those changed read back as loaded, only those are
    // reversed, written again and posted (StoredDocument::only names them
    // to the steps); every other line keeps its stored row, what it posted
    // and what it moved on its source. Otherwise, or without it, every line.
    std::optional<WarehouseLinesAsLoaded> asLoaded;
    // Where a save would write a stored line it leaves as it is otherwise
    // than it stands (a line of an older version, one keeping no source
    // line): a fixed condition of the store's on the line, which takes the
    // whole document to a rewrite, as a line priced by plan does in a
    // warehouse that no longer prices by plan. May be empty.
    QString storedUnlikeRewrite;

    void bookIn(const QString &inWarehouse, long long source, int inYear, int inPeriod)
    {
        warehouse = inWarehouse;
        sourceId = source;
        year = inYear;
        period = inPeriod;
    }
};

struct WarehouseRemoveSteps : WarehouseWriteSteps {
    // The stored document's source locked before its lines are reversed.
    std::function<void(long long sourceId)> lockSource;
};

// The save's transaction of document `id` (0: a new one), one pass down: what
// its checks judge read first, each row once and in the lock order (the
// calendar rows of the stored document's period and of the one it is saved
// into, and the warehouses of both, in one read, StockGuardRows; the stored
// header with its lines; the sources), then every check on what was read,
// in the order the operator has always been told them (the draft's checks
// under the locks, the stored header's, the periods as guardStockBookings
// judges them, a warehouse being counted, the sources), then the writes
// with the rows they lock. On success `savedId` holds the id written. An
// edit's stock is judged place by place and batch by batch on what its
// reversal and its new lines leave together (StockPosting::Write::Netted),
// a new document's on what its lines leave together. A stock shortage is
// told at the quantity cell of the line that lowers the place, found by the
// stored line each line shows (none where no new line does), a value out of
// range at the line being written, any
// other failure by warehouseActionFailure. `savedVersion` holds the row
// version the save left, as its transaction wrote it.
BillOutcome saveWarehouseDocument(Connection &conn, StockPosting &posting, long long id,
                                  const WarehouseSaveSteps &steps, long long &savedId, long long &savedVersion);
// The same for `draft`, whose copy `next` the steps write: on success `next`
// takes the id written and replaces `draft` (finishWarehouseSave).
template <class Draft>
BillOutcome saveWarehouseDraft(Connection &conn, StockPosting &posting, const WarehouseSaveSteps &steps,
                               const QString &maker, Draft &next, Draft &draft)
{
    long long version = -1;
    if (BillOutcome o = saveWarehouseDocument(conn, posting, draft.id, steps, next.id, version); !o)
        return o;
    return finishWarehouseSave(maker, version, next, draft);
}

// What `lines` move, each as `of(line, lineNo)` makes it (numbered from 1).
template <class Line, class Of>
QVector<StockLine> warehouseStockLines(const QVector<Line> &lines, Of of)
{
    QVector<StockLine> out;
    out.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        out.append(of(lines.at(i), i + 1));
    return out;
}

// The delete's transaction of document `id`: its stock period guarded
// before the header's lock (and told after the header's checks), its header
// locked and read once for its checks and its reversal, its stored lines
// reversed, then its lines and header deleted.
BillOutcome removeWarehouseDocument(Connection &conn, StockPosting &posting, long long id,
                                    const WarehouseRemoveSteps &steps);

} // namespace ly
