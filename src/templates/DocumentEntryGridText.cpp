#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
#include "core/MessageSeam.h"
#include "widgets/LineEditFilters.h"

#include <QLineEdit>
#include <QScopedValueRollback>
#include <utility>

// What an edit may leave in the text editor of a cell of an entry grid.

namespace ly {

namespace {

// An edit that leaves a figure column no number at all ("1.2.3", "abc"):
// it stands as pasted, for the cell's own check to refuse in its words,
// rather than vanish because the digits limit would cut it. An apostrophe
// never enters a cell.
bool leavesNoNumber(const QString &text, int dataType)
{
    const bool figure = dataType == TypeSignedInt || dataType == TypeUnsignedInt ||
                        (dataType >= TypeSignedDecimal && dataType <= TypeUnsignedQuantity && dataType != TypeDate);
    return figure && !text.contains(u'\'') && !storedNumber(text);
}

} // namespace

void EntryGrid::onTextChanged()
{
    const bool edited = std::exchange(editorEdited_, false);
    if (Bl_EditorLoading) {
        editorText_ = Ydtext->text();
        return;
    }
    const QScopedValueRollback<bool> loading(Bl_EditorLoading, true);
    const ColSpecs &spec = layout.col(Lng_EditCol).Specs;
    const std::optional<NumberLimit> limit = editorLimit();
    if (edited) {
        // What the operator typed or pasted is taken as it stands or not at
        // all: a pasted "-3" in an unsigned column is never made 3, nor a
        // pasted " 2024-04-16 " in a cell of ten cut to 2024-04-1. A text
        // refused for its length or digits is told (a key that would make
        // one never goes in: editorTakesKey).
        const QString typed = Ydtext->text();
        const std::optional<QString> fitted = fittedLineText(editorText_, typed, editorMaxLength());
        if (fitted && *fitted != typed) {
            Ydtext->setText(*fitted);
            Ydtext->setCursorPosition(int(fitted->size()));
        }
        const QString text = fitted.value_or(typed);
        const bool beyond = !fitted || (!withinNumberLimit(text, limit) && withinNumberLimit(editorText_, limit) &&
                                        !cleanedTextByType(text, spec.Text_Data_Type) &&
                                        !leavesNoNumber(text, spec.Text_Data_Type));
        if (beyond) {
            RefuseEdit(*Ydtext, editorText_);
            editorText_ = Ydtext->text();
            ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
            return;
        }
        if (cleanedTextByType(text, spec.Text_Data_Type) && !leavesNoNumber(text, spec.Text_Data_Type))
            RefuseEdit(*Ydtext, editorText_);
    } else {
        CleanTextByType(*Ydtext, spec.Text_Data_Type);
        if (limit)
            LimitDecimalText(*Ydtext, limit->intDigits, limit->decimals);
    }
    editorText_ = Ydtext->text();
}

int EntryGrid::editorMaxLength() const
{
    const int length = layout.col(Lng_EditCol).Specs.Text_Length;
    return length > 0 ? length : 3000;
}

bool EntryGrid::editorTakesKey(KeyCode key) const
{
    if (key < 32 && key != KeyBackspace)
        return true; // a control key's own edit (a paste) is judged as it changes the text
    const FieldState state = fieldStateOf(*Ydtext);
    const QString after = textAfterKey(state, key);
    if (after.size() > state.text.size() && !fittedText(after, editorMaxLength()))
        return false;
    const std::optional<NumberLimit> limit = editorLimit();
    return withinNumberLimit(after, limit) || !withinNumberLimit(state.text, limit) ||
           leavesNoNumber(after, layout.col(Lng_EditCol).Specs.Text_Data_Type);
}

std::optional<NumberLimit> EntryGrid::editorLimit() const
{
    const ColSpecs &spec = layout.col(Lng_EditCol).Specs;
    return figureLimit({spec.Text_Data_Type, spec.Text_Int_Length, spec.Text_Deci_Length}, numberPrecisions());
}

// A paste on a cell not yet in edit replaces its text, as typing on it
// does: the editor opens and takes the paste, judged as every paste into it
// is. False where the cell takes no text (not a line's, not editable, a
// drop-down), the key left to the grid.
bool EntryGrid::pasteOnClosedCell()
{
    if (!canEditNow())
        return false;
    const int row = WglrGrid->Row();
    const GridColumn &gc = layout.col(WglrGrid->Col());
    if (!isDataRow(row) || !gc.Flags.Edit_Flag || gc.Flags.Combo_Flag)
        return false;
    MarkRowEdited(row);
    ShowCellEditor();
    if (!Ydtext->isHidden()) {
        Ydtext->selectAll();
        Ydtext->paste();
    }
    return true;
}

} // namespace ly
