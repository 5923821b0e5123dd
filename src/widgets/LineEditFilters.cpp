/*
 * Carries the text filters over to a QLineEdit: each function reads the field, works out the new
 * text and puts the caret back, since setText moves it to the end.
 */
#include "widgets/LineEditFilters.h"

#include <QLineEdit>

#include <algorithm>

namespace ly {

FieldState fieldStateOf(const QLineEdit &field)
{
    FieldState s;
    s.text = field.text();
    s.selectionStart = field.hasSelectedText() ? int(field.selectionStart()) : int(field.cursorPosition());
    s.selectionLength = field.hasSelectedText() ? int(field.selectedText().size()) : 0;
    return s;
}

bool CleanTextByType(QLineEdit &field, int dataType)
{
    const auto cleaned = cleanedTextByType(field.text(), dataType);
    if (!cleaned)
        return false;
    field.setText(*cleaned);
    field.setCursorPosition(int(cleaned->size()));
    return true;
}

void LimitDecimalText(QLineEdit &field, int intDigits, int decimals)
{
    const int caret = field.cursorPosition();
    const QString limited = limitDecimalText(field.text(), intDigits, decimals);
    // Leaving unchanged text alone keeps the selection and the undo history.
    if (limited == field.text())
        return;
    field.setText(limited);
    field.setCursorPosition(std::min(caret, int(limited.size())));
}

void RefuseEdit(QLineEdit &field, const QString &before)
{
    // What the edit added ends at the caret.
    const int caret = int(field.cursorPosition() - (field.text().size() - before.size()));
    field.setText(before);
    field.setCursorPosition(std::clamp(caret, 0, int(before.size())));
}

} // namespace ly
