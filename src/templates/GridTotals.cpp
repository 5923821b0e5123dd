/*
 * Counts the totals of a grid's summed columns, then moves them by one row's difference at a time.
 * countAll rebuilds sums_ and lines_ from every row; rowChanged reuses them only while keptFor
 * holds and the grid reports no other row written, and falls back to countAll otherwise.
 * MarkTextsSeen closes each successful count, so that the next call can ask what was written
 * since.
 */
#include "templates/GridTotals.h"
#include "widgets/Grid.h"

#include <algorithm>
#include <stdexcept>

namespace ly {

void KeptGridTotals::countAll(Grid &g, const GridTotalsShape &shape)
{
    kept_ = false;
    cols_ = shape.cols;
    firstRow_ = shape.firstRow;
    endRow_ = std::max(shape.endRow, shape.firstRow);
    const std::size_t n = cols_.size();
    sums_.assign(n, Decimal());
    // One figure per row and column: with firstRow_ 1 and two columns, the figures of row 3 start
    // at index 4.
    lines_.assign(std::size_t(endRow_ - firstRow_) * n, Decimal());
    std::vector<bool> beyond(n, false);
    for (int r = firstRow_; r < endRow_; ++r) {
        Decimal *line = &lines_[std::size_t(r - firstRow_) * n];
        for (std::size_t i = 0; i < n; ++i) {
            if (beyond[i])
                continue;
            try {
                line[i] = shape.figure(r, cols_[i]);
                sums_[i] += line[i];
            } catch (const std::overflow_error &) {
                beyond[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        shape.show(cols_[i], beyond[i] ? std::nullopt : std::optional<Decimal>(sums_[i]));
    // kept_ stays false here, so the next rowChanged counts every row again.
    if (std::find(beyond.begin(), beyond.end(), true) != beyond.end())
        return;
    kept_ = true;
    g.MarkTextsSeen();
}

std::optional<Decimal> KeptGridTotals::columnTotal(const GridTotalsShape &shape, int col)
{
    Decimal sum;
    try {
        for (int r = shape.firstRow; r < shape.endRow; ++r)
            sum += shape.figure(r, col);
    } catch (const std::overflow_error &) {
        return std::nullopt;
    }
    return sum;
}

bool KeptGridTotals::keptFor(const GridTotalsShape &shape) const
{
    return kept_ && shape.cols == cols_ && shape.firstRow == firstRow_ && shape.endRow == endRow_;
}

void KeptGridTotals::rowChanged(Grid &g, int row, const GridTotalsShape &shape)
{
    const int written = g.RowWrittenSinceMark();
    if (!keptFor(shape) || (written != -1 && written != row) || row < firstRow_ || row >= endRow_) {
        countAll(g, shape);
        return;
    }
    const std::size_t n = cols_.size();
    std::vector<Decimal> now(n), sums(n);
    Decimal *was = &lines_[std::size_t(row - firstRow_) * n];
    // The new figures go to now and sums first, so an overflow leaves no total half changed. A
    // total of 100 whose row goes from 30 to 45 becomes 115.
    try {
        for (std::size_t i = 0; i < n; ++i) {
            now[i] = shape.figure(row, cols_[i]);
            sums[i] = sums_[i] - was[i] + now[i];
        }
    } catch (const std::overflow_error &) {
        countAll(g, shape);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        was[i] = now[i];
        if (sums[i] == sums_[i])
            continue;
        sums_[i] = sums[i];
        shape.show(cols_[i], sums[i]);
    }
    g.MarkTextsSeen();
}

} // namespace ly
