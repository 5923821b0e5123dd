#include "core/InputFilters.h"
#include "core/FieldChecks.h"

#include "db/Connection.h"
#include "db/StoredQuery.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace ly {

namespace {


QString columnText(const RecordSet &rs, const QString &column)
{
    return rs.trimmed(column);
}

} // namespace

QString invalidDateMessage(const QDate &today)
{
    return QStringLiteral("非法公历日期!(格式:") + today.toString(QStringLiteral("yyyy-MM-dd")) + u')';
}

namespace {

// The first day a date column holds as a date. Both engines would store
// any day of the years read here, but the year 1900 is the program's
// "none" (the default of a planned date, shown empty by the documents and
// lists that read one), so a date typed before 1901 could only come back as
// no date at all. The last is 9999-12-31, the last a four-digit year reads.
const QDate kFirstHeldDate(1901, 1, 1);

} // namespace

std::optional<QDate> readTypedDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    // Every blank around it goes, a tab or a full-width space too, as the
    // cells' checks take it: what passed its cell is the date stored.
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(1).toInt();
    if (m.captured(1).size() <= 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid() || date < kFirstHeldDate)
        return std::nullopt;
    return date;
}

std::optional<QDate> storedDate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QDate();
    return readTypedDate(text);
}

std::optional<QString> normalizedDateText(const QString &text)
{
    const std::optional<QDate> read = readTypedDate(text);
    if (!read)
        return std::nullopt;
    return read->toString(QStringLiteral("yyyy-MM-dd"));
}

bool isZeroNumberText(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        if (c != u'0')
            return false;
    }
    return true;
}

QString leadingNumberText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return QStringLiteral("0");
    QString n = m.captured(0);
    if (n.startsWith(u'+'))
        n.remove(0, 1);
    if (n.endsWith(u'.'))
        n.chop(1);
    if (n.startsWith(u'.') || n.startsWith(QStringLiteral("-.")))
        n.insert(n.indexOf(u'.'), u'0');
    return n;
}

namespace {

// Digits a stored quantity, price or amount keeps on both engines (SQLite
// holds them as binary floating point); the data layer refuses more.
constexpr int kExactDigits = 15;

// The number a text starts with, in its parts: sign, the digits before the
// point and every digit after it. False when the text starts with none.
struct LeadingNumber {
    bool negative = false;
    QString whole;
    QString fraction;
};

bool readLeadingNumber(QStringView text, LeadingNumber &out)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        out.negative = text[i++] == u'-';
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        out.whole += text[i++];
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            out.fraction += text[i++];
    }
    return !out.whole.isEmpty() || !out.fraction.isEmpty();
}

std::optional<Decimal> parseParts(const LeadingNumber &n, QStringView fraction)
{
    QString digits = n.negative ? QStringLiteral("-") : QString();
    digits += n.whole.isEmpty() ? QStringLiteral("0") : n.whole;
    if (!fraction.isEmpty())
        digits += u'.' + fraction.toString();
    return Decimal::parse(digits);
}

} // namespace

Decimal leadingDecimal(QStringView text)
{
    LeadingNumber n;
    if (!readLeadingNumber(text, n))
        return Decimal();
    try {
        return parseParts(n, QStringView(n.fraction).left(Decimal::kMaxScale)).value_or(Decimal());
    } catch (const std::exception &) {
        return Decimal(); // beyond what any stored value holds
    }
}

std::optional<Decimal> leadingExactDecimal(QStringView text)
{
    LeadingNumber n;
    if (!readLeadingNumber(text, n))
        return Decimal();
    qsizetype lead = 0;
    while (lead < n.whole.size() && n.whole.at(lead) == u'0')
        ++lead;
    n.whole = n.whole.mid(lead);
    while (n.fraction.endsWith(u'0'))
        n.fraction.chop(1);
    qsizetype digits = n.whole.size() + n.fraction.size();
    if (n.whole.isEmpty()) {
        qsizetype zeros = 0;
        while (zeros < n.fraction.size() && n.fraction.at(zeros) == u'0')
            ++zeros;
        digits -= zeros;
    }
    if (digits > kExactDigits || n.fraction.size() > Decimal::kMaxScale)
        return std::nullopt;
    try {
        return parseParts(n, n.fraction);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString outOfRangeMessage() { return QStringLiteral("录入数据超出允许范围!"); }

namespace {

// How large a figure column's values may be: below 10^digits, or within a
// 32-bit integer; and the decimals the column rounds them to.
struct FigureBound {
    int digits = 0;
    bool int32 = false;
    int scale = 0;
};

std::optional<FigureBound> figureBound(int dataType, int ownIntLength)
{
    switch (dataType) {
    case TypeSignedAmount:
    case TypeUnsignedAmount: return FigureBound{15, false, 4};
    case TypeSignedQuantity:
    case TypeUnsignedQuantity: return FigureBound{13, false, 6};
    case TypePrice: return FigureBound{11, false, 8};
    case TypeSignedDecimal:
    case TypeUnsignedDecimal: return FigureBound{ownIntLength > 0 ? ownIntLength : 11, false, 8};
    case TypeSignedInt:
    case TypeUnsignedInt: return ownIntLength > 0 ? FigureBound{ownIntLength} : FigureBound{10, true};
    default: return std::nullopt;
    }
}

// How a figure meets its column: as entered, every decimal of it its own,
// or as the program worked it out, to be rounded to the column's decimals.
enum class FigureFrom { Entered, WorkedOut };

bool beyond(const Decimal &figure, const FigureBound &bound, FigureFrom from)
{
    const Decimal value = from == FigureFrom::WorkedOut ? figure.rounded(bound.scale) : figure;
    // The column keeps its decimals and no more, and SQLite keeps it in a
    // double: a figure with more of either would be stored as another one
    // (1234567890.123456 in an amount as 1234567890.1235).
    if (value.rounded(bound.scale) != value)
        return true;
    if (bound.int32)
        return value.abs() > Decimal(2147483647);
    if (value.abs() >= *Decimal::parse(u'1' + QString(bound.digits, u'0')))
        return true;
    return !value.isWhole() && value.significantDigits() > kExactDigits;
}

bool figureBeyond(QStringView text, int dataType, int ownIntLength, FigureFrom from);

} // namespace

bool isFigureType(int dataType) { return figureBound(dataType, 0).has_value(); }

bool figureBeyondColumn(QStringView text, int dataType, int ownIntLength)
{
    return figureBeyond(text, dataType, ownIntLength, FigureFrom::Entered);
}

bool workedOutFigureBeyondColumn(QStringView text, int dataType, int ownIntLength)
{
    return figureBeyond(text, dataType, ownIntLength, FigureFrom::WorkedOut);
}

namespace {

bool figureBeyond(QStringView text, int dataType, int ownIntLength, FigureFrom from)
{
    const std::optional<FigureBound> bound = figureBound(dataType, ownIntLength);
    if (!bound)
        return false;
    const QString t = text.trimmed().toString();
    if (const std::optional<Decimal> d = Decimal::parse(t))
        return beyond(*d, *bound, from);
    // An exponent form the decimal does not hold: beyond every column unless
    // it is a tiny one ("5e-40").
    static const QRegularExpression exponent(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
    if (exponent.match(t).hasMatch()) {
        const double v = std::strtod(t.toLatin1().constData(), nullptr);
        return std::fabs(v) >= (bound->int32 ? 2147483647.5 : std::pow(10.0, bound->digits));
    }
    LeadingNumber n;
    if (!readLeadingNumber(t, n))
        return false;
    qsizetype lead = 0;
    while (lead < n.whole.size() && n.whole.at(lead) == u'0')
        ++lead;
    if (n.whole.size() - lead > bound->digits)
        return true;
    const std::optional<Decimal> d = parseParts(n, QStringView(n.fraction).left(Decimal::kMaxScale));
    return d && beyond(*d, *bound, from);
}

} // namespace

double leadingNumber(const QString &text)
{
    return leadingNumberText(text).toDouble();
}

std::optional<QString> requiredFieldMessage(const FieldLayout &field, const QString &text)
{
    const QString value = typedText(text);
    switch (field.required) {
    case Required::NotEmpty:
        if (value.isEmpty())
            return field.caption + QStringLiteral("不能为空!");
        break;
    case Required::NotZero:
        if (isZeroNumberText(value))
            return field.caption + QStringLiteral("不能为零!");
        break;
    case Required::No:
        break;
    }
    return std::nullopt;
}

namespace {

// Puts the record set on the row whose `column` holds `code`: the same text
// first, else the same without regard to case (code columns compare so).
bool moveToCode(RecordSet &rs, const QString &column, const QString &code)
{
    if (!rs.hasField(column))
        return false;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int row = 0; row < rs.recordCount(); ++row) {
            rs.moveTo(row);
            if (rs.trimmed(column).compare(code, cs) == 0)
                return true;
        }
    return false;
}

} // namespace

FieldCheckOutcome checkFieldContent(Connection &conn, const FieldLayout &field, const QString &text,
                                    const QDate &today, const std::optional<QString> &atValue,
                                    const std::optional<QString> &keptCode)
{
    FieldCheckOutcome out;
    const QString value = typedText(text);
    if (value.isEmpty()) {
        out.tag = QString();
        return out;
    }
    if (!typedFigureTaken(value, {field.dataType, field.intLength, field.deciLength}, numberPrecisions())) {
        out.passed = false;
        out.message = outOfRangeMessage();
        return out;
    }
    switch (field.check) {
    case ContentCheck::Exists: {
        const auto run = [&](const QString &own) {
            BoundQuery q =
                atValue ? bindStoredQuery(conn.dialect(), StoredQuery{field.judgeBase, {}}, atValue->trimmed(),
                                          AtPlaceholder::Text, own)
                        : bindStoredQuery(conn.dialect(), StoredQuery{field.judgeBase, {}}, own, AtPlaceholder::Text);
            if (field.range) {
                static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
                if (!plainName.match(field.codeColumn).hasMatch())
                    throw std::invalid_argument("field check: a range without a code column");
                q.sql = QStringLiteral("SELECT j.* FROM (%1) j WHERE j.%2 IN (%3)")
                            .arg(q.sql, field.codeColumn, field.range->sql);
                q.args += field.range->args;
            }
            return conn.query(q.sql, q.args);
        };
        const bool showsName = field.shows == FieldShows::Name;
        const QString kept = keptCode ? keptCode->trimmed() : QString();
        RecordSet rs = run(value);
        if (showsName && !kept.isEmpty() && !field.codeColumn.isEmpty()) {
            // The row the field was filled with, and no other of its name.
            if (!moveToCode(rs, field.codeColumn, kept)) {
                rs = run(kept);
                if (!moveToCode(rs, field.codeColumn, kept)) {
                    out.passed = false;
                    out.message = field.errorMessage;
                    return out;
                }
            }
        } else {
            if (rs.recordCount() == 0) {
                out.passed = false;
                out.message = field.errorMessage;
                return out;
            }
            // A typed code names its own row even when it is also another
            // row's name; otherwise the query's first row, in its own order.
            if (field.codeColumn.isEmpty() || !moveToCode(rs, field.codeColumn, value))
                rs.moveFirst();
        }
        const QString shownColumn = showsName ? field.nameColumn : field.codeColumn;
        const QString keptColumn = showsName ? field.codeColumn : field.nameColumn;
        if (!shownColumn.isEmpty())
            out.text = columnText(rs, shownColumn);
        if (!keptColumn.isEmpty())
            out.tag = columnText(rs, keptColumn);
        return out;
    }
    case ContentCheck::Date: {
        const auto date = normalizedDateText(value);
        if (!date) {
            out.passed = false;
            out.message = invalidDateMessage(today);
            return out;
        }
        out.text = *date;
        return out;
    }
    case ContentCheck::None:
    case ContentCheck::WindowAction:
        break;
    }
    return out;
}

std::optional<Decimal> storedNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return Decimal();
    // The parser also reads the exponent forms engines hand back; an operator
    // types plain digits.
    if (t.contains(u'e', Qt::CaseInsensitive))
        return std::nullopt;
    return Decimal::parse(t);
}

QString notANumberMessage(const QString &caption) { return caption + QStringLiteral("必须为数字!"); }

std::optional<NumberLimit> figureLimit(const FigureColumn &column, const NumberPrecisions &precisions)
{
    return numberLimitForType(column.dataType, column.ownIntLength, column.ownDeciLength, precisions);
}

bool figureWithinLimit(const Decimal &value, const std::optional<NumberLimit> &limit)
{
    if (!limit || limit->intDigits < 0 || limit->decimals < 0)
        return true;
    if (value.rounded(limit->decimals) != value)
        return false;
    // The characters before the point as the shortest text of the figure
    // has them ("-12" of -12.5, "0" of 0.5).
    const QString text = value.toString();
    const qsizetype point = text.indexOf(u'.');
    return (point < 0 ? text.size() : point) <= limit->intDigits;
}

bool typedFigureTaken(QStringView text, const FigureColumn &column, const NumberPrecisions &precisions)
{
    // A text that is no number ("1.2.3", "12abc") has no digits to count:
    // what it starts with is judged against the database column alone.
    if (const std::optional<Decimal> value = storedNumber(text))
        return typedFigureTaken(*value, column, precisions) &&
               withinNumberLimit(text.toString(), figureLimit(column, precisions));
    return !figureBeyondColumn(text, column.dataType, column.ownIntLength);
}

bool typedFigureTaken(const Decimal &value, const FigureColumn &column, const NumberPrecisions &precisions)
{
    return figureWithinLimit(value, figureLimit(column, precisions)) &&
           !figureBeyondColumn(value.toString(), column.dataType, column.ownIntLength);
}

} // namespace ly
