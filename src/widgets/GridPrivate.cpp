// The rows as they are kept (explicit rows and runs of rows from a source),
// their texts, the current cell, and the moves of columns and rows.
#include "widgets/GridState.h"
#include "widgets/Grid.h"
#include "widgets/GridModel.h"

#include <numeric>
#include <optional>

namespace ly {

GridPrivate::GridPrivate(Grid *grid) : q(grid), dpi(logicalDpi(grid)) {}

void GridPrivate::createModel() { model = new GridModel(q); }

int GridPrivate::viewHeight() const { return q->viewport()->height(); }
int GridPrivate::viewWidth() const { return q->viewport()->width(); }

// Does nothing while redraw is off; Grid::setRedraw repaints once when it is switched on again.
void GridPrivate::update()
{
    if (redraw)
        q->viewport()->update();
}

// Turns rows at the front of the runs into explicit ones until there are n of them. With 10
// explicit rows and a run of 100 behind them, expandTo(15) creates five rows and leaves a run that
// starts at 15 with 95 rows. The sources' reference counts do not change, because each new row
// takes over the reference its run held.
void GridPrivate::expandTo(int n)
{
    // Capping n at the row count keeps the loop below from reading past the last run.
    n = std::min(n, rowCount());
    int e = explicitCount();
    if (n <= e)
        return;
    // Doubling the capacity keeps many small expansions from copying all rows each time.
    if (const std::size_t need = std::size_t(n); rows.capacity() < need)
        rows.reserve(std::max(need, rows.capacity() * 2));
    std::size_t used = 0;
    while (e < n) {
        RowRun &run = runs[used];
        const int k = std::min(run.count, n - e);
        for (int i = 0; i < k; ++i) {
            RowInfo &ri = rows.emplace_back();
            ri.srcBlock = run.srcBlock;
            ri.srcRow = run.srcBlock >= 0 ? run.srcRow0 + i : 0;
            ri.height = run.height;
        }
        e += k;
        run.start += k;
        run.srcRow0 += k;
        run.count -= k;
        // Emptied runs are only counted here and erased together after the loop, so the front of
        // the vector is closed up once.
        if (run.count == 0)
            ++used;
    }
    runs.erase(runs.begin(), runs.begin() + std::ptrdiff_t(used));
    lastRun = 0;
}

// Moves the positions only; srcRow0 stays, so each run keeps showing the same source rows.
void GridPrivate::shiftRuns(int delta)
{
    for (RowRun &run : runs)
        run.start += delta;
}

// Cuts the runs so that no row at or after n remains, and gives back the references of the rows
// dropped. Explicit rows are left to the caller.
void GridPrivate::trimRuns(int n)
{
    while (!runs.empty() && runs.back().start >= n) {
        unref(runs.back().srcBlock, runs.back().count);
        runs.pop_back();
    }
    if (!runs.empty()) {
        RowRun &last = runs.back();
        // A run from 10 with 100 rows, cut at 40, keeps 30 and gives back 70. The loop above has
        // removed runs starting at n or later, so keep is at least 1.
        if (const int keep = n - last.start; keep < last.count) {
            unref(last.srcBlock, last.count - keep);
            last.count = keep;
        }
    }
    lastRun = 0;
}

// Adds rows at the end without creating a RowInfo for each. Rows without a source extend the last
// run if that has no source either and the same height. References to a block are not counted
// here, though unref will later take them off.
void GridPrivate::appendRun(int count, int block, int height)
{
    const int first = rowCount();
    if (block < 0 && !runs.empty() && runs.back().srcBlock < 0 && runs.back().height == height) {
        runs.back().count += count;
        return;
    }
    runs.push_back({first, count, block, 0, height});
}

// Takes n references off a source and empties it when none are left. The entry itself stays in the
// vector, because rows and runs name their source by index and erasing it would shift the others.
void GridPrivate::unref(int block, int n)
{
    if (block < 0 || n <= 0)
        return;
    Source &s = sources[std::size_t(block)];
    s.refs -= n;
    if (s.refs == 0) {
        s.rs = RecordSet();
        s.provider.reset();
        s.fieldOfSlot.clear();
    }
}

void GridPrivate::release(RowInfo &ri)
{
    unref(ri.srcBlock, 1);
    // Marks the row as having no source, so a second release takes nothing off the count.
    ri.srcBlock = -1;
}

// Copies a source row's texts into the row itself, one for each slot, and cuts it loose from the
// source.
void GridPrivate::materialize(RowInfo &ri)
{
    if (ri.srcBlock < 0)
        return;
    QVector<QString> texts(nextSlot);
    for (int s = 0; s < nextSlot; ++s)
        texts[s] = sourceText(ri.srcBlock, ri.srcRow, s);
    // Must follow the copying: if this was the last reference, release empties the source that
    // sourceText reads from.
    release(ri);
    ri.ext().texts = std::move(texts);
}

// Writes one text. A row still fed by a source is first copied as a whole, so its other columns
// keep their texts.
void GridPrivate::setText(int r, int c, const QString &t)
{
    RowInfo &ri = rowMut(r);
    materialize(ri);
    const int slot = cols[std::size_t(c)].slot;
    QVector<QString> &texts = ri.ext().texts;
    // The vector may be shorter than the slots in use, for instance when columns were added after
    // the row got its texts.
    if (texts.size() <= slot)
        texts.resize(nextSlot);
    texts[slot] = t;
    wrote(r);
}

// Clearing the vector makes every block number invalid, so it waits until no data rows are left
// and no source is referenced.
void GridPrivate::dropSourcesWhenUnused()
{
    if (rowCount() <= fixedRows
        && std::all_of(sources.begin(), sources.end(), [](const Source &s) { return s.refs == 0; }))
        sources.clear();
}

// Every change of the current cell or selection made by the property setters passes through here.
// Selection ends that are negative or invalid fall back to the new cell. Returns false if the
// target is invalid or a handler stops the move.
bool GridPrivate::moveCursor(int newRow, int newCol, int newRowSel, int newColSel)
{
    if (!validRow(newRow) || !validCol(newCol))
        return false;
    if (newRowSel < 0 || !validRow(newRowSel))
        newRowSel = newRow;
    if (newColSel < 0 || !validCol(newColSel))
        newColSel = newCol;
    // When the cell stays the same, only the selection can change, so the enter and leave signals
    // are not sent.
    if (newRow == row && newCol == col) {
        if (newRowSel != rowSel || newColSel != colSel) {
            rowSel = newRowSel;
            colSel = newColSel;
            update();
            emit q->SelChange();
        }
        return true;
    }
    bool cancel = false;
    const int oldRow = row, oldCol = col;
    emit q->BeforeRowColChange(oldRow, oldCol, newRow, newCol, cancel);
    if (cancel)
        return false;
    // Sent while row and col still name the old cell; EnterCell follows once they name the new
    // one.
    emit q->LeaveCell();
    if (!validRow(newRow) || !validCol(newCol))
        return false; // the handler changed the shape under us
    row = newRow;
    col = newCol;
    rowSel = newRowSel;
    colSel = newColSel;
    update();
    emit q->EnterCell();
    emit q->AfterRowColChange(oldRow, oldCol, newRow, newCol);
    emit q->SelChange();
    return true;
}

// The target is the index the column has after the move: in A B C D E, moving 1 to 3 gives A C D B
// E. The slot travels inside ColInfo, so the rows' texts need not be touched.
void GridPrivate::moveColumn(int from, int to)
{
    if (!validCol(from) || !validCol(to) || from == to)
        return;
    ColInfo ci = std::move(cols[std::size_t(from)]);
    cols.erase(cols.begin() + from);
    cols.insert(cols.begin() + to, std::move(ci));
    reshaped();
    if (model)
        model->reset();
    update();
}

// Sorts the data rows by one column and leaves the fixed rows in place. An index list is sorted
// over keys read beforehand, and the rows are moved only at the end.
void GridPrivate::sortRows(int c, int order)
{
    const int n = rowCount() - fixedRows;
    if (!validCol(c) || n < 2 || order <= SortNone || order > SortStringDescending)
        return;
    expandAll(); // rows leave their runs' order
    QVector<QString> keys(n);
    for (int i = 0; i < n; ++i)
        keys[i] = text(fixedRows + i, c);
    std::vector<int> idx(static_cast<std::size_t>(n));
    std::iota(idx.begin(), idx.end(), 0);
    // The descending orders are those with even codes.
    const bool descending = order % 2 == 0;
    auto textLess = [&](int a, int b, Qt::CaseSensitivity cs) {
        const int r = keys[a].compare(keys[b], cs);
        return descending ? r > 0 : r < 0;
    };
    if (order == SortGenericAscending || order == SortGenericDescending || order == SortNumericAscending
        || order == SortNumericDescending) {
        const bool numeric = order == SortNumericAscending || order == SortNumericDescending;
        // Parsed once for each row rather than in every comparison.
        QVector<std::optional<Decimal>> nums(n);
        for (int i = 0; i < n; ++i)
            nums[i] = Decimal::parse(keys[i]);
        // Equal keys keep their previous order, also when descending, because the operands are
        // swapped instead of the result being negated.
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            const auto &x = nums[a], &y = nums[b];
            // A numeric sort treats text that is no number as a default Decimal; the generic sort
            // compares by value only if both cells are numbers.
            if (numeric || (x && y)) {
                const Decimal dx = x.value_or(Decimal()), dy = y.value_or(Decimal());
                return descending ? dy < dx : dx < dy;
            }
            if (x.has_value() != y.has_value()) // numbers before texts
                return descending ? !x.has_value() : x.has_value();
            return textLess(a, b, Qt::CaseSensitive);
        });
    } else {
        const Qt::CaseSensitivity cs =
            (order == SortStringNoCaseAscending || order == SortStringNoCaseDescending) ? Qt::CaseInsensitive
                                                                                        : Qt::CaseSensitive;
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return textLess(a, b, cs); });
    }
    // Rows pass through a second vector, since writing them straight to their new places would
    // overwrite rows not yet moved. Height, hidden flag and extras go with them.
    std::vector<RowInfo> sorted;
    sorted.reserve(std::size_t(n));
    for (int i : idx)
        sorted.push_back(std::move(rows[std::size_t(fixedRows + i)]));
    for (int i = 0; i < n; ++i)
        rows[std::size_t(fixedRows + i)] = std::move(sorted[std::size_t(i)]);
    reshaped();
    if (model)
        model->reset();
    update();
}

} // namespace ly
