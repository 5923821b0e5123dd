#pragma once
#include "db/Decimal.h"

#include <functional>
#include <optional>
#include <vector>

namespace ly {

class Grid;

// What a grid's totals count: its summed columns over the rows
// [firstRow, endRow), a row's figure in one of them (std::overflow_error for
// a text beyond what a decimal holds), and how one column's total is shown
// (none when it went beyond: no total rather than a wrong one).
struct GridTotalsShape {
    std::vector<int> cols;
    int firstRow = 0, endRow = 0;
    std::function<Decimal(int row, int col)> figure;
    std::function<void(int col, const std::optional<Decimal> &sum)> show;
};

// A grid's totals as last counted and the figures each row gave them, by
// summed column. A keystroke changes one row, so a passed cell moves the
// totals by what its row's figures moved (kept exact in decimals); anything
// else the grid tells of (other rows written, rows added, removed, sorted)
// has them counted again over every row. The totals strip under a
// document's grid and the totals row of a grid-edit window keep theirs so.
class KeptGridTotals {
public:
    // Counts every row and shows each total. Kept, and the grid's texts
    // marked seen, unless a total went beyond what a decimal holds.
    void countAll(Grid &g, const GridTotalsShape &shape);
    // After a change of row `row` alone: its old figures out, its new in,
    // each total that moved shown. Counted again over every row when the
    // totals were not kept for this shape or the grid wrote anything but
    // that row since they were.
    void rowChanged(Grid &g, int row, const GridTotalsShape &shape);
    // Column `col`'s total over every row of `shape` (none beyond what a
    // decimal holds), for a column written whole; nothing kept.
    static std::optional<Decimal> columnTotal(const GridTotalsShape &shape, int col);

private:
    bool keptFor(const GridTotalsShape &shape) const;

    std::vector<int> cols_;
    std::vector<Decimal> sums_;  // by those columns
    std::vector<Decimal> lines_; // by row from firstRow_, then column
    int firstRow_ = 0, endRow_ = 0;
    bool kept_ = false;
};

} // namespace ly
