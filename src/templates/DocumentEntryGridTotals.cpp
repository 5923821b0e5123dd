#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"

// The totals strip under an entry grid: each summed column's figures over
// the marked lines, kept and moved line by line as KeptGridTotals does.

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
    showTotal(col, KeptGridTotals::columnTotal(totalsShape(), col));
}

GridTotalsShape EntryGrid::totalsShape()
{
    GridTotalsShape shape;
    for (int c = beginCol(); c <= lastCol(); ++c)
        if (layout.col(c).Flags.ColSum_Flag)
            shape.cols.push_back(c);
    shape.firstRow = WglrGrid->FixedRows();
    shape.endRow = WglrGrid->Rows();
    shape.figure = [this](int row, int col) {
        return isMarked(row) ? leadingDecimal(WglrGrid->TextMatrix(row, col)) : Decimal();
    };
    shape.show = [this](int col, const std::optional<Decimal> &sum) { showTotal(col, sum); };
    return shape;
}

void EntryGrid::UpdateAllTotals() { keptTotals_.countAll(*WglrGrid, totalsShape()); }

void EntryGrid::UpdateRowTotals(int row) { keptTotals_.rowChanged(*WglrGrid, row, totalsShape()); }

} // namespace ly
