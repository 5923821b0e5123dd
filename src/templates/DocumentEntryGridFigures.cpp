#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "widgets/Grid.h"

#include <QScopedValueRollback>

// What an entry grid's cells may hold as figures: what their column's limit
// takes by the account set's digits, as the store that writes them judges
// it, and no more than the database columns hold, whatever a document's
// arithmetic makes of them.

namespace ly {

bool EntryGrid::figureBeyondColumn(int row, int col, bool workedOut) const
{
    const ColSpecs &spec = layout.col(col).Specs;
    const QString text = WglrGrid->TextMatrix(row, col);
    return workedOut ? workedOutFigureBeyondColumn(text, spec.Text_Data_Type, spec.Text_Int_Length)
                     : !typedFigureTaken(text, {spec.Text_Data_Type, spec.Text_Int_Length, spec.Text_Deci_Length},
                                         numberPrecisions());
}

bool EntryGrid::refusedCellLeft() const
{
    if (Bl_CellChecked || !isDataRow(Lng_EditRow) || Lng_EditCol < beginCol() || Lng_EditCol > lastCol())
        return false;
    const QString text = WglrGrid->TextMatrix(Lng_EditRow, Lng_EditCol).trimmed();
    const int type = layout.col(Lng_EditCol).Specs.Text_Data_Type;
    if (text.isEmpty())
        return false;
    // A code, a date or a figure alike; a text that is no number the save
    // tells with its line (refusedNoNumber).
    return !isFigureType(type) || storedNumber(text);
}

EntryGrid::ShownRow EntryGrid::shownRow(int row) const
{
    ShownRow shown;
    for (int c = 0; c < WglrGrid->Cols(); ++c) {
        shown.texts << WglrGrid->TextMatrix(row, c);
        shown.kept << keptCell(row, c);
    }
    shown.data = WglrGrid->RowData(row);
    return shown;
}

void EntryGrid::showRowAgain(int row, const ShownRow &shown, int typed)
{
    const QScopedValueRollback<bool> g(Bl_GridGuard, true);
    for (int c = 0; c < WglrGrid->Cols() && c < shown.texts.size(); ++c) {
        if (c != typed)
            WglrGrid->setTextMatrix(row, c, shown.texts.at(c));
        setKeptCell(row, c, shown.kept.at(c));
    }
    WglrGrid->setRowData(row, shown.data);
}

CellCheck EntryGrid::checkWithinRange(int row, int col)
{
    // A cell that shows the row it keeps is checked by that row's code.
    const std::optional<KeptCell> before = keptCell(row, col);
    const bool showsKept = before && WglrGrid->TextMatrix(row, col).trimmed() == before->text;
    const ShownRow shown = shownRow(row);
    try {
        CellCheck outcome;
        {
            const QScopedValueRollback<bool> checking(checkingCell_, true);
            outcome = checkCell ? checkCell(row, col) : CellCheck::passed();
        }
        if (!outcome.ok)
            return outcome;
        if (const std::optional<KeptCell> after = keptCell(row, col); !after || after == before)
            keepChecked(row, col, showsKept ? before->code : QString());
        if (recalcRow)
            recalcRow(row, col);
        // The cell itself, and what the check wrote, each judged as its own
        // column is whether typed or computed (a price the rule divides out
        // of an amount by the price's column). A stored figure the row
        // showed before stays the save's to judge.
        bool beyond = figureBeyondColumn(row, col);
        for (int c = beginCol(); c <= lastCol() && !beyond; ++c)
            beyond = c != col && WglrGrid->TextMatrix(row, c) != shown.texts.value(c) && figureBeyondColumn(row, c, true);
        if (!beyond)
            return outcome;
    } catch (const std::overflow_error &) {
        // Figures the columns hold multiplied beyond the decimal itself.
    }
    showRowAgain(row, shown, col);
    return CellCheck::refused(outOfRangeMessage());
}

} // namespace ly
