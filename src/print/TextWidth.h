#pragma once
#include <QString>

namespace ly {

// Display width of a character in the fixed-width columns of printed condition
// lines: 2 for a character that takes two bytes in the Chinese code page
// (Chinese characters, full-width punctuation), otherwise 1 (a character the
// code page lacks is written there as a one-byte "?").
int charDisplayWidth(char32_t ch);
int DisplayWidth(const QString &text);

// Cuts the text (in place) before the first character that would take it past
// maxWidth; returns the display width of what remains.
int FitToWidth(QString &text, int maxWidth);

// The trimmed text cut to the width and filled with blanks to exactly that
// width (a double-width character that does not fit is dropped whole).
QString PadToWidth(const QString &text, int width);

// The trimmed text filled with blanks to the width; a wider text stays whole,
// with one blank more when a double-width character straddles the width
// (printed condition lines never lose a value).
QString PadWholeToWidth(const QString &text, int width);

} // namespace ly
