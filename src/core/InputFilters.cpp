/*
 * Decides which keys and edits an entry field or cell takes, and how many digits its numbers may
 * have. FilterKeyByType picks a key filter by data type, and textAfterKey works out the text a key
 * would leave. A whole edit is judged by takesEditAsItStands, which joins the per-type cleaning
 * with the digit limit, while fittedLineText judges length and line breaks apart from both. The
 * limits come from numberLimitForType, fed with digit counts such as numberPrecisions reads from
 * the session or from a process-wide copy.
 */
#include "core/InputFilters.h"

#include "core/Session.h"
#include "db/Gbk.h"

#include <QList>

#include <algorithm>
#include <iterator>

namespace ly {

namespace {

bool isDigit(KeyCode k) { return k >= U'0' && k <= U'9'; }
bool isLetter(KeyCode k) { return (k >= U'a' && k <= U'z') || (k >= U'A' && k <= U'Z'); }

// Runs the filter on a copy, so the caller's character survives the test and can still be
// appended.
bool refusedBy(KeyCode key, void (*filter)(KeyCode &))
{
    KeyCode k = key;
    filter(k);
    return k == 0;
}

// Must list the same types that FilterKeyByType sends to a filter without "-"; otherwise a pasted
// minus and a typed one would be treated differently.
bool dropsMinus(int dataType)
{
    switch (dataType) {
    case TypeUnsignedInt:
    case TypeUnsignedDecimal:
    case TypePrice:
    case TypeUnsignedAmount:
    case TypeUnsignedQuantity:
        return true;
    default:
        return false;
    }
}

NumberPrecisions g_precisions;

} // namespace

QString typedText(const QString &text) { return text.trimmed(); }

std::optional<QString> fittedText(const QString &text, int maxLength)
{
    // Lengths are UTF-16 units, so a character above U+FFFF counts as two. A text that fits keeps
    // its surrounding blanks.
    if (maxLength <= 0 || text.size() <= maxLength)
        return text;
    QString typed = typedText(text);
    if (typed.size() > maxLength)
        return std::nullopt;
    return typed;
}

namespace {

bool breaksLineAt(QChar c)
{
    switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Counts after trimming, so a break at either end of a pasted text is not held against it; a
// "\r\n" inside counts as two.
qsizetype breaksIn(const QString &text)
{
    const QString typed = typedText(text);
    return std::count_if(typed.cbegin(), typed.cend(), breaksLineAt);
}

} // namespace

std::optional<QString> fittedLineText(const QString &before, const QString &after, int maxLength)
{
    // A text the program wrote with a break in it may still be shortened.
    if (breaksIn(after) > breaksIn(before))
        return std::nullopt;
    // Compares with the old length, not with maxLength: with a limit of 10, a text of 12 may
    // become 11. The break test comes first, so a shorter text that gains a break is still
    // refused.
    if (after.size() <= before.size())
        return after;
    return fittedText(after, maxLength);
}

QString textAfterKey(const FieldState &field, KeyCode key)
{
    // The start is clamped before the length, which depends on it: for "abc" with start 5 and
    // length 2 they become 3 and 0, an insertion at the end.
    const qsizetype start = std::clamp<qsizetype>(field.selectionStart, 0, field.text.size());
    const qsizetype length = std::clamp<qsizetype>(field.selectionLength, 0, field.text.size() - start);
    QString text = field.text;
    if (key == KeyBackspace) {
        if (length > 0)
            text.remove(start, length);
        else if (start > 0)
            text.remove(start - 1, 1);
        return text;
    }
    if (key < 32 || key == 127)
        return text;
    // Going through UCS-4 lets a key above U+FFFF enter the text as a full surrogate pair.
    const char32_t c = key;
    return text.replace(start, length, QString::fromUcs4(&c, 1));
}

void FilterKeyAscii(KeyCode &key)
{
    // A double-byte character of the code page, or one it cannot write.
    const auto code = gbkCode(key);
    if (!code || !isSingleByteGbk(*code))
        key = 0;
}

void FilterKeyAlnum(KeyCode &key)
{
    if (!isLetter(key) && !isDigit(key) && key != KeyBackspace)
        key = 0;
}

void FilterKeyDate(KeyCode &key)
{
    if (!isDigit(key) && key != U'-' && key != U'/' && key != KeyBackspace)
        key = 0;
}

void FilterDigitKey(KeyCode &key)
{
    if (!isDigit(key) && key != KeyBackspace)
        key = 0;
}

void FilterSignedDigitKey(const FieldState &field, KeyCode &key)
{
    if (isDigit(key) || key == KeyBackspace)
        return;
    if (key == U'-' && field.selectionStart == 0)
        return;
    key = 0;
}

void FilterKeySignedDecimal(const FieldState &field, KeyCode &key)
{
    if (key == U'-' && field.selectionStart == 0)
        return;
    FilterKeyDecimal(field, key);
}

void FilterKeyDecimal(const FieldState &field, KeyCode &key)
{
    if (isDigit(key) || key == KeyBackspace)
        return;
    if (key == U'.' && !field.text.contains(u'.'))
        return;
    key = 0;
}

void FilterKeyByType(const FieldState &field, int dataType, KeyCode &key)
{
    switch (dataType) {
    case TypeAscii: FilterKeyAscii(key); break;
    case TypeAlnum: FilterKeyAlnum(key); break;
    case TypeSignedInt: FilterSignedDigitKey(field, key); break;
    case TypeUnsignedInt: FilterDigitKey(key); break;
    case TypeSignedDecimal:
    case TypeSignedAmount:
    case TypeSignedQuantity: FilterKeySignedDecimal(field, key); break;
    case TypeUnsignedDecimal:
    case TypePrice:
    case TypeUnsignedAmount:
    case TypeUnsignedQuantity: FilterKeyDecimal(field, key); break;
    case TypeDate: FilterKeyDate(key); break;
    default: break;
    }
}

bool FilterCodeKey(KeyCode &key)
{
    const KeyCode k = key;
    // Parentheses (40, 41), the slash (47) and the underscore (95) lie outside these ranges and
    // pass, as do Backspace and the other control codes.
    bool refused = (k >= 32 && k <= 39) || (k >= 42 && k <= 46) || (k >= 58 && k <= 64) || k == 94
                   || k == 96 || k == 124 || k == 126 || k == 0xA5 || k == 0xF7;
    if (!refused) {
        // Full-width and Chinese punctuation by its code page 936 code:
        // 、 。 · — … ！ ＃ ￥ ％ ＊ ， ； ？
        static constexpr quint16 kPunctuation[] = {0xA1A2, 0xA1A3, 0xA1A4, 0xA1AA, 0xA1AD, 0xA3A1, 0xA3A3,
                                                   0xA3A4, 0xA3A5, 0xA3AA, 0xA3AC, 0xA3BB, 0xA3BF};
        // A key without a code page 936 code is not refused by this table.
        if (const auto code = gbkCode(k))
            refused = std::find(std::begin(kPunctuation), std::end(kPunctuation), *code) != std::end(kPunctuation);
        // GB2312 tables map A1A4 and A1AA to these instead of U+00B7 and U+2014.
        refused = refused || k == 0x30FB || k == 0x2015;
    }
    if (refused)
        key = 0;
    return !refused;
}

std::optional<QString> cleanedTextByType(const QString &text, int dataType)
{
    const QString trimmed = typedText(text);
    QString out;
    out.reserve(trimmed.size());
    const bool minusOut = dropsMinus(dataType);
    // Walks code points rather than QChars, so a filter sees a surrogate pair as one character.
    // For type 4, " -1'2 " is trimmed to "-1'2" and comes out as "12"; letters stay, since only
    // types 1 and 2 run a key filter here.
    for (const char32_t c : trimmed.toUcs4()) {
        if (c == U'\'')
            continue;
        if (dataType == TypeAscii && refusedBy(c, FilterKeyAscii))
            continue;
        if (dataType == TypeAlnum && refusedBy(c, FilterKeyAlnum))
            continue;
        if (minusOut && c == U'-')
            continue;
        out.append(QString::fromUcs4(&c, 1));
    }
    if (out == trimmed)
        return std::nullopt;
    return out;
}

bool takesEditAsItStands(const QString &text, int dataType, const std::optional<NumberLimit> &limit)
{
    if (cleanedTextByType(text, dataType))
        return false;
    return withinNumberLimit(text, limit);
}

// Trailing zeros count here, unlike in figureWithinLimit: with two decimals allowed, "1.200" would
// be cut to "1.20" and so does not keep within the limit.
bool withinNumberLimit(const QString &text, const std::optional<NumberLimit> &limit)
{
    // The blanks around the number are no digits of it.
    const QString number = typedText(text);
    return !limit || limitDecimalText(number, limit->intDigits, limit->decimals) == number;
}

QString limitDecimalText(const QString &text, int intDigits, int decimals)
{
    if (intDigits < 0 || decimals < 0)
        return text;
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return text.left(intDigits);
    // With 2 integer digits and 1 decimal, "-12.55" becomes "-1.5": the minus uses up one of the
    // two places.
    return text.left(std::min<qsizetype>(point, intDigits)) + u'.' + text.mid(point + 1, decimals);
}

NumberPrecisions numberPrecisions()
{
    if (!Session::hasCurrent())
        return g_precisions;
    // One width above 0 is enough to take all three counts from the session, so a result never
    // mixes the two sources.
    const AccountSetParams &p = Session::current().params;
    // Before an account set's digits are loaded (no width yet) the session
    // has none to give.
    if (p.Int_AmountWidth <= 0 && p.Int_QuantityWidth <= 0 && p.Int_PriceWidth <= 0)
        return g_precisions;
    return {{p.Int_AmountWidth, p.Int_AmountDecimals},
            {p.Int_QuantityWidth, p.Int_QuantityDecimals},
            {p.Int_PriceWidth, p.Int_PriceDecimals}};
}

void setNumberPrecisions(const NumberPrecisions &precisions)
{
    // The copy is written even when a session exists, because numberPrecisions falls back to it
    // once there is none.
    g_precisions = precisions;
    if (!Session::hasCurrent())
        return;
    AccountSetParams &p = Session::current().params;
    p.Int_AmountWidth = precisions.amount.width;
    p.Int_AmountDecimals = precisions.amount.decimals;
    p.Int_QuantityWidth = precisions.quantity.width;
    p.Int_QuantityDecimals = precisions.quantity.decimals;
    p.Int_PriceWidth = precisions.price.width;
    p.Int_PriceDecimals = precisions.price.decimals;
}

std::optional<NumberLimit> numberLimitForType(int dataType, int ownIntLength, int ownDeciLength,
                                              const NumberPrecisions &precisions)
{
    // A width of 16 with 2 decimals gives 13 integer digits. Counts not yet loaded (0 and 0) give
    // -1, which limitDecimalText and figureWithinLimit take as no limit, so the sign must not be
    // clamped away here.
    auto from = [](const DigitCount &d) { return NumberLimit{d.integerDigits(), d.decimals}; };
    switch (dataType) {
    case TypeSignedAmount:
    case TypeUnsignedAmount: return from(precisions.amount);
    case TypeSignedQuantity:
    case TypeUnsignedQuantity: return from(precisions.quantity);
    case TypePrice: return from(precisions.price);
    default:
        // One length is enough to set a limit, and the other then counts as a real 0: with 5 and
        // 0, "12.5" would be cut to "12." and is refused.
        if (ownIntLength != 0 || ownDeciLength != 0)
            return NumberLimit{ownIntLength, ownDeciLength};
        return std::nullopt;
    }
}

} // namespace ly
