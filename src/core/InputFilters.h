#pragma once
#include <QString>
#include <optional>

namespace ly {

// Data types of entry fields and grid columns (text_data_type of the field
// layout, Text_Data_Type of the grid layout). Any other value is free text.
enum DataType {
    TypeFreeText = 0,
    TypeAscii = 1,          // single-byte text: ASCII only
    TypeAlnum = 2,          // letters a-z, A-Z and digits
    TypeSignedInt = 3,
    TypeUnsignedInt = 4,
    TypeSignedDecimal = 5,
    TypeUnsignedDecimal = 6,
    TypeDate = 7,
    TypeSignedAmount = 8,
    TypeSignedQuantity = 9,
    TypePrice = 10,
    TypeUnsignedAmount = 11,
    TypeUnsignedQuantity = 12,
};

// A typed key as the filters see it: one Unicode code point. Backspace is 8,
// Ctrl+letter gives its control code (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24). A
// filter refuses a key by setting it to 0.
using KeyCode = char32_t;
constexpr KeyCode KeyBackspace = 8;

// What the operator typed or pasted, as every field, cell and dialog reads
// it: without the blanks around it, tabs, full-width spaces (U+3000) and line
// breaks included (a text copied from a spreadsheet or a mail carries them).
QString typedText(const QString &text);

// The text an operator's edit leaves in a field or cell that holds
// `maxLength` characters (0: no limit): the text itself when it fits, else
// the text without what surrounds it (typedText) when that fits, else
// nothing: the edit is refused, never cut into another value (" 2024-04-16 "
// in a date of 10 is "2024-04-16", never "2024-04-1").
std::optional<QString> fittedText(const QString &text, int maxLength);

// The text an operator's edit leaves in a single-line field or cell that
// held `before`: an edit that brings a line break or a tab inside the text
// (the blanks around it aside: "KM1\nKM3", "a\tb", never " KM1\r\n") is
// refused (nothing), as no key of the field types one and no stored
// value of one line holds one; else an edit that shortens the text stands
// (a text the program wrote longer than the field is the operator's to
// shorten); else fittedText.
std::optional<QString> fittedLineText(const QString &before, const QString &after, int maxLength);

// What the filters that look at the field need of it: its text, the caret
// (the start of the selection when there is one) and how much is selected.
struct FieldState {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
};

// The text a typed key leaves in a field: its character in place of the
// selection, or at the caret; Backspace takes the selection away, or the
// character before the caret. A control key (Ctrl+V and the like) leaves the
// text as it is.
QString textAfterKey(const FieldState &field, KeyCode key);

// Key filters. Full-width digits and letters count as neither.
void FilterKeyAscii(KeyCode &key);          // refuses what is not one byte in GBK (gbkCode)
void FilterKeyAlnum(KeyCode &key);          // letters, digits, Backspace
// Digits, "-", "/" and Backspace: a date typed with slashes reaches its
// field's check, which writes it as yyyy-MM-dd.
void FilterKeyDate(KeyCode &key);
void FilterDigitKey(KeyCode &key);          // digits, Backspace
// Digits, Backspace, and "-" while the caret is at 0 (even before another "-").
void FilterSignedDigitKey(const FieldState &field, KeyCode &key);
// Digits, Backspace, "." while the text has none (a selected point counts),
// and "-" while the caret is at 0.
void FilterKeySignedDecimal(const FieldState &field, KeyCode &key);
void FilterKeyDecimal(const FieldState &field, KeyCode &key);   // as above without "-"
// The key filter of a data type; types outside 1..12 let every key pass.
void FilterKeyByType(const FieldState &field, int dataType, KeyCode &key);

// Refuses punctuation in code and name fields: blank ! " # $ % & ' * + , - .
// : ; < = > ? @ ^ ` | ~ the yen and division signs, and the full-width or
// Chinese 、 。 · — … ！ ＃ ￥ ％ ＊ ， ； ？ (with the variants that code page
// tables differ on: U+30FB for ·, U+2015 for —). Returns false when refused.
bool FilterCodeKey(KeyCode &key);

// The text a change leaves in a field of this type: trimmed (typedText), without
// apostrophes, and without what the type's key filter would refuse (type 1:
// non-ASCII; type 2: all but letters and digits; types 4, 6, 10, 11, 12: "-").
// Returns nothing when that equals the trimmed text: the field is then left as
// it is, surrounding blanks included.
std::optional<QString> cleanedTextByType(const QString &text, int dataType);

// Cuts a number text to `intDigits` characters before the first point (a
// leading "-" counts as one) and `decimals` after it; a typed point stays even
// with no decimals allowed. Limits below zero (precisions not loaded yet) leave
// the text as it is.
QString limitDecimalText(const QString &text, int intDigits, int decimals);

// Digit counts of the account set: a width counts the decimal point, so a
// number has width - decimals - 1 integer digits.
struct DigitCount {
    int width = 0;
    int decimals = 0;
    int integerDigits() const { return width - decimals - 1; }
};
struct NumberPrecisions {
    DigitCount amount;
    DigitCount quantity;
    DigitCount price;
};
// The precisions of the chosen account set, all 0 until it is loaded: the
// installed session's own (AccountSetParams, as the login loaded them), so
// that a field, a cell and the store that writes what they took read one
// setting; without a session, or before its digits are loaded, a
// process-wide copy. Setting them writes both. Typed fields read them at
// every change.
NumberPrecisions numberPrecisions();
void setNumberPrecisions(const NumberPrecisions &precisions);

struct NumberLimit {
    int intDigits = 0;
    int decimals = 0;
};
// The limit applied after a change: amount types 8 and 11, quantity types 9
// and 12 and price type 10 follow the account set; every other type follows the
// field's own lengths when either is not 0, else has none.
std::optional<NumberLimit> numberLimitForType(int dataType, int ownIntLength, int ownDeciLength,
                                              const NumberPrecisions &precisions);

// Whether the text an operator's edit leaves (typed, pasted or dropped in)
// stands in a field of this type as it is: nothing in it that
// cleanedTextByType removes and no more digits than `limit` allows. A cell
// editor refuses an edit that does not as a whole, so that a pasted value is
// never changed without a word ("-3" in an unsigned column stays what it
// was, not 3).
bool takesEditAsItStands(const QString &text, int dataType, const std::optional<NumberLimit> &limit);
// Whether a number text keeps within a limit as it stands: limitDecimalText
// would leave it as it is, the blanks around it aside. A field or cell refuses an edit that does not,
// rather than cut digits off it (a pasted 12.345 in a field of two decimals
// is never taken as 12.34).
bool withinNumberLimit(const QString &text, const std::optional<NumberLimit> &limit);

} // namespace ly
