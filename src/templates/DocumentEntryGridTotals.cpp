#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"

#include <stdexcept>

// The totals strip under an entry grid: each summed column's figures over
// the marked lines. A keystroke changes one line, so a passed cell moves the
// totals by what its line's figures moved (kept exact in decimals); anything
// else the grid tells of (more rows written, rows added, removed, sorted)
// has them counted again over every line.

namespace ly {

void EntryGrid::showTotal(int col, const std::optional<Decimal> &sum)
{
    // No total rather than a wrong one: only cells left as refused can add
    // up beyond the decimal.
    if (!sum) {
        HjGrid->setTextMatrix(0, col, QString());
        return;
    }
    const bool blank = sum->isZero() && layout.col(col).Flags.Zero_Empty_Flag;
    HjGrid->setTextMatrix(0, col, blank ? QString() : plainNumberText(*sum));
}

void EntryGrid::UpdateColumnTotal(int col)
{
    if (col < 0 || col > lastCol() || !layout.col(col).Flags.ColSum_Flag)
        return;
    Decimal sum;
    try {
        for (int r = WglrGrid->FixedRows(); r < WglrGrid->Rows(); ++r)
            if (isMarked(r))
                sum += leadingDecimal(WglrGrid->TextMatrix(r, col));
    } catch (const std::overflow_error &) {
        showTotal(col, std::nullopt);
        return;
    }
    showTotal(col, sum);
}

void EntryGrid::rowFigures(int r, Decimal *into) const
{
    const bool marked = isMarked(r);
    for (std::size_t i = 0; i < keptTotals_.cols.size(); ++i)
        into[i] = marked ? leadingDecimal(WglrGrid->TextMatrix(r, keptTotals_.cols[i])) : Decimal();
}

void EntryGrid::UpdateAllTotals()
{
    Grid &g = *WglrGrid;
    KeptTotals &k = keptTotals_;
    k = KeptTotals{};
    for (int c = beginCol(); c <= lastCol(); ++c)
        if (layout.col(c).Flags.ColSum_Flag)
            k.cols.push_back(c);
    const std::size_t n = k.cols.size();
    if (n == 0)
        return;
    k.firstRow = g.FixedRows();
    k.sums.assign(n, Decimal());
    k.lines.assign(std::size_t(std::max(g.Rows() - k.firstRow, 0)) * n, Decimal());
    std::vector<bool> beyond(n, false);
    for (int r = k.firstRow; r < g.Rows(); ++r) {
        if (!isMarked(r))
            continue;
        Decimal *line = &k.lines[std::size_t(r - k.firstRow) * n];
        for (std::size_t i = 0; i < n; ++i) {
            if (beyond[i])
                continue;
            try {
                line[i] = leadingDecimal(g.TextMatrix(r, k.cols[i]));
                k.sums[i] += line[i];
            } catch (const std::overflow_error &) {
                beyond[i] = true;
            }
        }
    }
    bool anyBeyond = false;
    for (std::size_t i = 0; i < n; ++i) {
        showTotal(k.cols[i], beyond[i] ? std::nullopt : std::optional<Decimal>(k.sums[i]));
        anyBeyond = anyBeyond || beyond[i];
    }
    if (anyBeyond) {
        k = KeptTotals{};
        return;
    }
    g.MarkTextsSeen();
}

void EntryGrid::UpdateRowTotals(int row)
{
    Grid &g = *WglrGrid;
    KeptTotals &k = keptTotals_;
    const std::size_t n = k.cols.size();
    const int written = g.RowWrittenSinceMark();
    const auto sameColumns = [&] {
        std::size_t i = 0;
        for (int c = beginCol(); c <= lastCol(); ++c)
            if (layout.col(c).Flags.ColSum_Flag && (i >= n || k.cols[i++] != c))
                return false;
        return i == n;
    };
    if (!k.kept() || (written != -1 && written != row) || !isDataRow(row) || k.firstRow != g.FixedRows()
        || k.lines.size() != std::size_t(g.Rows() - k.firstRow) * n || !sameColumns()) {
        UpdateAllTotals();
        return;
    }
    std::vector<Decimal> now(n), sums(n);
    Decimal *was = &k.lines[std::size_t(row - k.firstRow) * n];
    try {
        rowFigures(row, now.data());
        for (std::size_t i = 0; i < n; ++i)
            sums[i] = k.sums[i] - was[i] + now[i];
    } catch (const std::overflow_error &) {
        UpdateAllTotals();
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        was[i] = now[i];
        if (sums[i] == k.sums[i])
            continue;
        k.sums[i] = sums[i];
        showTotal(k.cols[i], sums[i]);
    }
    g.MarkTextsSeen();
}

} // namespace ly
