#include "templates/DocumentEntryGrid.h"
#include "core/FieldChecks.h"
#include "core/InputFilters.h"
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
        // all: a pasted "-3" in an unsigned column is never made 3.
        const QString text = Ydtext->text();
        if (!takesEditAsItStands(text, spec.Text_Data_Type, limit) && !leavesNoNumber(text, spec.Text_Data_Type))
            RefuseEdit(*Ydtext, editorText_);
    } else {
        CleanTextByType(*Ydtext, spec.Text_Data_Type);
        if (limit)
            LimitDecimalText(*Ydtext, limit->intDigits, limit->decimals);
    }
    editorText_ = Ydtext->text();
}

std::optional<NumberLimit> EntryGrid::editorLimit() const
{
    const ColSpecs &spec = layout.col(Lng_EditCol).Specs;
    const NumberPrecisions &p = numberPrecisions();
    int type = spec.Text_Data_Type;
    if (plainNumbersTakeAccountWidths && (type == TypeUnsignedAmount || type == TypeUnsignedQuantity))
        type = type == TypeUnsignedAmount ? TypeSignedAmount : TypeSignedQuantity;
    switch (type) {
    case TypeSignedAmount:
        return NumberLimit{p.amount.integerDigits(), p.amount.decimals};
    case TypeSignedQuantity:
        return NumberLimit{p.quantity.integerDigits(), p.quantity.decimals};
    case TypePrice:
        return NumberLimit{p.price.integerDigits(), p.price.decimals};
    default:
        if (spec.Text_Int_Length != 0 || spec.Text_Deci_Length != 0)
            return NumberLimit{spec.Text_Int_Length, spec.Text_Deci_Length};
        return std::nullopt;
    }
}

} // namespace ly
