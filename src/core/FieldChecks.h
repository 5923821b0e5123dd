#pragma once
#include "core/InputFilters.h"
#include "core/TextInputLayout.h"
#include "db/Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace ly {

class Connection;

// What the content check of a field decided. A failed check shows `message`
// (OK button, stop icon) and puts the focus back into the field; a passed one
// writes `text` and `tag` when they are set.
struct FieldCheckOutcome {
    bool passed = true;
    QString message;
    std::optional<QString> text;
    std::optional<QString> tag;
};

// The content check of a field's text (judge_type), without a window:
//  - an empty (trimmed) text passes and empties the tag;
//  - a figure its column does not take (typedFigureTaken, by the field's
//    data type and own digits and numberPrecisions()) fails with
//    outOfRangeMessage();
//  - Exists: judge_base runs with each "@" bound to the trimmed text. No row
//    fails with error_message; a row gives text and tag from the columns that
//    text_field_code and text_field_name name, as the field shows them (an
//    empty column name leaves that side alone). When the query finds several
//    rows ("code = @ OR name = @" where the text is one row's code and another
//    row's name), the row whose code is the text wins, else the first (a name
//    typed by hand takes the first row of that name);
//  - Date: see normalizedDateText; a text that is no date fails with
//    invalidDateMessage(today);
//  - None and WindowAction pass unchanged (the window runs its own action).
// With `atValue` (a field checked against another one, such as a contact
// against its supplier), "@" binds that value and "#" the field's own text.
// With `keptCode` (a field that shows a name and keeps the code of the row it
// was filled with, by a lookup or by the program), the check confirms that
// row rather than look the shown name up again: the row whose code column
// holds the kept code among the rows the check finds for the text, else for
// the kept code itself. Neither finding it (the row is gone, renamed away or
// no longer admitted) fails with error_message; another row of the same name
// never takes its place.
// With the field's range (FieldLayout::range) only the rows whose code is
// among the range's codes are found, in judge_base's own statement: a code
// outside it is refused as one that does not exist. A range on a field
// whose layout names no code column (or no plain name) throws
// std::invalid_argument.
// Database errors reach the caller.
FieldCheckOutcome checkFieldContent(Connection &conn, const FieldLayout &field, const QString &text,
                                    const QDate &today = QDate::currentDate(),
                                    const std::optional<QString> &atValue = std::nullopt,
                                    const std::optional<QString> &keptCode = std::nullopt);

// "非法公历日期!(格式:" + today as yyyy-mm-dd + ")".
QString invalidDateMessage(const QDate &today);

// A typed date (readTypedDate) rewritten as yyyy-mm-dd. Nothing when the
// text is no date.
std::optional<QString> normalizedDateText(const QString &text);
// The date a text names: year, month and day separated by "-", "/" or ".";
// a year of one or two digits is read as 1930 to 2029. Nothing when the
// text is no date ("20240501", "2024-2-30", "2024-13-01") or a date no
// date column holds as one: before 1901-01-01 (the year 1900 stands for
// none, so 1899-12-31 or 1900-01-01 would come back as no date). Every date
// cell and field judges what is typed into it by this one function
// (normalizedDateText too), and tells a text that is no date with
// invalidDateMessage: no date is ever stored as none, or as another day.
std::optional<QDate> readTypedDate(const QString &text);
// The date a store writes for a date cell's text: an empty text is none (a
// null date), a date in the forms readTypedDate reads is that date, and
// anything else is nothing, which the store refuses rather than write the
// line without its date.
std::optional<QDate> storedDate(const QString &text);

// The message the save shows for a required field, or nothing when the text
// satisfies it: NotEmpty and an empty trimmed text: caption + "不能为空!";
// NotZero and a trimmed text whose number value is 0 (an empty or
// non-numeric text included): caption + "不能为零!".
std::optional<QString> requiredFieldMessage(const FieldLayout &field, const QString &text);

// Whether the number at the start of a text is zero, as the old program's
// number value read it ("", "abc", "0.00", "-0x" are; "0.5", "12abc" are not).
bool isZeroNumberText(const QString &text);

// The number a text starts with (blanks before it skipped), as the old
// program's number value read it ("12abc" 12, "-3.5" -3.5, "", "abc" and "." 0).
double leadingNumber(const QString &text);
// The same number as text as the data layer takes it for a decimal column: no
// "+", no trailing ".", a "0" before a leading "." ("12abc" "12", "+.5" "0.5",
// "" and "abc" "0").
QString leadingNumberText(const QString &text);
// The same number exactly, as the decimal type ("12.50kg" 12.50, "-.5" -0.5,
// "" and "abc" 0); decimals beyond what the type holds are cut.
Decimal leadingDecimal(QStringView text);
// The same number when it is one a stored quantity, price or amount can be
// compared with exactly: at most 15 significant digits (trailing zeros of
// the decimals do not count). Nothing for a longer one ("1" and 39 zeros,
// "0." and 20 digits), which would otherwise be compared as another number.
std::optional<Decimal> leadingExactDecimal(QStringView text);
// What a field tells for such a value: "录入数据超出允许范围!".
QString outOfRangeMessage();

// Whether a figure typed or pasted into a field or cell of data
// type `dataType` (with `ownIntLength` digits of its own before the point, 0
// for none) is beyond what the database column it is written to holds, so
// that it is refused where it stands rather than by the save, or by the
// arithmetic it would go into: amounts (8, 11) below 10^15, quantities (9,
// 12) below 10^13 and prices (10) below 10^11, as the schema's amount,
// quantity and price kinds (decimal(19,4), (19,6), (19,8)); the other
// decimals (5, 6) below 10 to their own digits, else below 10^11 (rates and
// prices); whole numbers (3, 4) below 10 to their own digits, else within a
// 32-bit integer. A figure is beyond too when it has more decimals than its
// kind keeps (4, 6, 8; none for whole numbers), trailing zeros aside
// (1234567890.123456 in an amount is, 12.3400000 is not), or needs more than
// the 15 significant digits a stored figure keeps (9999999999999.123 in a
// quantity is, 123456789.123456 in a price is not): it would be stored as
// another number. The figure is the number the text is, in an exponent
// form too ("1e30"), else the number it starts with
// ("9300000000000000000abc", 40 digits included). A text with no number,
// and a column of any other type, is never beyond. Every grid and header
// field judges what is typed or pasted into it by this one function, and
// its refusal is outOfRangeMessage().
bool figureBeyondColumn(QStringView text, int dataType, int ownIntLength);
// The same judgement of a figure the program worked out (a price divided
// out of an amount or taken in another currency, a line's amount): as its
// column keeps it, rounded to the column's decimals first.
bool workedOutFigureBeyondColumn(QStringView text, int dataType, int ownIntLength);
// Whether `dataType` is one of the figure types figureBeyondColumn judges.
bool isFigureType(int dataType);

// How many digits a figure an operator enters may have, judged once for
// every door: the key filter of a cell or field, a paste, a header field's
// check, a grid-edit window's cell and the store that writes it all ask
// these functions with the column's data type and own lengths and the
// account set's digit counts as the login loaded them (numberPrecisions()
// for the widgets, the document's context for a store). A store never
// rounds such a figure: one beyond its column's limit is refused in the
// words for it (outOfRangeMessage()), wherever it came from.

// A figure column as its layout row describes it.
struct FigureColumn {
    int dataType = 0;
    int ownIntLength = 0;
    int ownDeciLength = 0;
};

// The limit of a column: numberLimitForType (amounts, quantities and prices
// by the account set, the other types by their own lengths).
std::optional<NumberLimit> figureLimit(const FigureColumn &column, const NumberPrecisions &precisions);

// Whether a figure keeps within a limit as its text would: no more
// characters before the point than the limit's integer digits (a minus
// counts as one, as limitDecimalText counts it) and no more decimals than
// its decimals, trailing zeros aside. No limit, or limits below zero
// (digit counts not loaded), take every figure.
bool figureWithinLimit(const Decimal &value, const std::optional<NumberLimit> &limit);

// Whether a figure typed or pasted into a column is one the column takes as
// it stands: within the column's limit and not beyond what the database
// column holds (figureBeyondColumn). A text that is no number is left to
// the checks that tell it so (it is not judged here).
bool typedFigureTaken(QStringView text, const FigureColumn &column, const NumberPrecisions &precisions);
bool typedFigureTaken(const Decimal &value, const FigureColumn &column, const NumberPrecisions &precisions);


// The number a store writes for a typed text: blanks around it are allowed and
// an empty text is 0, but anything else must be exactly one number the decimal
// type holds. Nothing for "abc", "12abc", "1e15", "1e400" or a 40-digit value,
// which a store refuses rather than store the number they start with.
std::optional<Decimal> storedNumber(QStringView text);
// What a store tells for such a text: caption + "必须为数字!".
QString notANumberMessage(const QString &caption);

} // namespace ly
