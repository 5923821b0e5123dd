#pragma once
#include "core/InputFilters.h"

class QLineEdit;

namespace ly {

// The input filters applied to a line edit.

// The field's text, caret (the start of the selection when there is one) and
// the length of its selection.
FieldState fieldStateOf(const QLineEdit &field);
// Applies cleanedTextByType to the field (caret to the end when it changed).
// Returns whether the text changed.
bool CleanTextByType(QLineEdit &field, int dataType);
// Applies limitDecimalText to the field, keeping the caret where it was (or at
// the end when the text got shorter).
void LimitDecimalText(QLineEdit &field, int intDigits, int decimals);
// A refused edit undone: the field gets back `before`, the text it held
// before the edit, with the caret where the edit began.
void RefuseEdit(QLineEdit &field, const QString &before);

} // namespace ly
