/*
 * Turns spreadsheet day numbers into dates, cell text escapes into characters and back, and number
 * format codes into shown dates. serialAt is the one conversion from a day number;
 * xlsxSerialDateTime and XlsxDateFormat::show both go through it, so they share its range check
 * and its rounding. The format's constructor splits a code into tokens once, settles which "m"
 * means minutes, and records whether a date or time part was found. show then walks the finished
 * tokens without changing them. The two escape functions stand apart from the dates and share the
 * test for what an escape looks like.
 */
#include "print/XlsxValues.h"

#include <cmath>

namespace ly {

namespace {

constexpr qint64 kMsPerDay = 86400000;

QDate dayZero(XlsxDateSystem system)
{
    // Counting from 1899-12-30 puts number 61 on 1900-03-01, the number a spreadsheet gives that
    // day, and dates after it follow on.
    return system == XlsxDateSystem::From1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
}

// The day number split into its day and the time of day, the time rounded
// to `msStep` milliseconds (a time that rounds up to midnight is the next
// day's). Nothing before `first` or after 9999-12-31.
std::optional<QDateTime> serialAt(double serial, XlsxDateSystem system, qint64 msStep, double first)
{
    // The finite test has to stand first, since comparisons with NaN are false and would let it
    // through. Number 2958466 would be 10000-01-01 in the 1900 system. The upper bound also keeps
    // the product with the milliseconds of a day far inside qint64, and as both callers pass a
    // `first` of 0 or more, the divisions below work on numbers that are not negative.
    if (!std::isfinite(serial) || serial < first || serial >= 2958466.0)
        return std::nullopt;
    qint64 ms = qint64(std::llround(serial * double(kMsPerDay)));
    // Rounds half up on whole numbers: with a step of 1000, 1499 becomes 1000 and 1500 becomes
    // 2000. With a step of 1 the half is 0 and nothing changes.
    ms = (ms + msStep / 2) / msStep * msStep;
    // The day is taken from the rounded value, so 86399999 ms rounded to the second is 86400000,
    // which gives day 1 at 00:00 and not day 0 at an impossible 24:00.
    const QDate day = dayZero(system).addDays(ms / kMsPerDay);
    // Still needed after the first check: the 1904 system starts 1462 days later, so a number
    // below the bound can lie past the year 9999, and rounding can carry the last day over.
    if (!day.isValid() || day > QDate(9999, 12, 31))
        return std::nullopt;
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay)));
}

bool isHex(QChar c)
{
    // Plain ASCII digits and letters are compared because decodeXlsxEscapes hands the four
    // characters to toUInt without looking at its result.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether an escape "_xHHHH_" begins at `i`.
bool escapeAt(const QString &text, qsizetype i)
{
    // An escape is seven characters long, so the index `i + 6` is checked before a character is
    // read. The x must be a small one; the digits may be of either case.
    return i + 6 < text.size() && text[i] == u'_' && text[i + 1] == u'x' && isHex(text[i + 2]) &&
           isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_';
}

// A character XML 1.0 cannot carry in a text, or (a carriage return) that
// a parser would not hand back as written.
bool needsEscape(const QString &text, qsizetype i)
{
    const QChar c = text[i];
    const char16_t u = c.unicode();
    // Tab and line feed go into the text as they are; the other control characters, the carriage
    // return among them, are escaped.
    if (u < 0x20)
        return u != u'\t' && u != u'\n';
    if (u == 0xfffe || u == 0xffff)
        return true;
    // A surrogate needs an escape only when its partner is missing. In a proper pair the high half
    // looks ahead and the low half looks back, and both pass unescaped.
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

// Accepts less than XlsxDateFormat::show does: 0.5 is nothing here in the 1900 system, while in
// the 1904 system it is 1904-01-01 12:00.
std::optional<QDateTime> xlsxSerialDateTime(double serial, XlsxDateSystem system)
{
    // Day 0 of the 1900 system is no day (a spreadsheet shows "1900-01-00").
    return serialAt(serial, system, 1000, system == XlsxDateSystem::From1904 ? 0.0 : 1.0);
}

QString decodeXlsxEscapes(const QString &text)
{
    // Most texts hold no escape; they are returned without being rebuilt.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (escapeAt(text, i)) {
            // escapeAt has checked the four digits, so the conversion cannot fail and the value
            // fits one UTF-16 unit: "_x000D_" gives U+000D.
            out += QChar(char16_t(QStringView(text).mid(i + 2, 4).toUInt(nullptr, 16)));
            // Stepping over all seven characters keeps the decoded one from being read again.
            // "_x005F_x0000_" gives "_" for the first seven, then "x0000_" as it stands, together
            // "_x0000_".
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

QString encodeXlsxEscapes(const QString &text)
{
    qsizetype i = 0;
    // Looks for the first place that has to change. If there is none, the text goes back as it
    // came; otherwise the part before it is copied whole and the loop below starts there.
    while (i < text.size() && !escapeAt(text, i) && !needsEscape(text, i))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        // An underscore that opens an escape is asked about first, and just that one character is
        // replaced: "_x0000_" becomes "_x005F_" followed by "x0000_". For a character XML cannot
        // carry, toUpper touches the padded digits alone, so U+001F gives "_x001F_" with the small
        // x that escapeAt looks for.
        if (escapeAt(text, i))
            out += QLatin1String("_x005F_"); // the underscore; the rest follows as it stands
        else if (needsEscape(text, i))
            out += QLatin1String("_x") +
                   QStringLiteral("%1").arg(uint(text[i].unicode()), 4, 16, QLatin1Char('0')).toUpper() + u'_';
        else
            out += text[i];
    }
    return out;
}

// ------------------------------------------------------------ date formats

struct XlsxDateFormat::Token {
    // The scanner makes each "m" a Month at first; the constructor's second pass turns some into
    // Minute. The Elapsed kinds hold a running total from day number 0, while Hour, Minute and
    // Second are parts of one day.
    enum Kind { Literal, Year2, Year4, Month, Minute, Day, Weekday, Hour, Second, Fraction, AmPm, ElapsedHours,
                ElapsedMinutes, ElapsedSeconds };
    Kind kind = Literal;
    int width = 1;  // letters written (m 1, mm 2, mmm 3 ...) or decimals of a fraction
    QString text{}; // a literal; AM/PM: the morning's text, then the afternoon's in `other`
    QString other{};
};

namespace {

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek gives 1 for Monday, and show subtracts 1 for the
// index.
const char *const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char16_t *const kChineseMonths[] = {u"一月", u"二月", u"三月", u"四月",   u"五月",   u"六月",
                                          u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
// Just the last character of a weekday; show puts "周" or "星期" before it.
const char16_t *const kChineseWeekdays[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"日"};

QString padded(qint64 n, int width)
{
    // The width is a minimum: 5 at width 2 is "05", but 123 at width 2 stays "123". Elapsed hours
    // rely on this, as they may run past two digits.
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The language of a locale tag "[$-804]" or "[$¥-zh-CN]": Chinese when its
// Windows language id is one of Chinese's or it names zh.
bool chineseLocale(QStringView tag)
{
    const qsizetype dash = tag.indexOf(u'-');
    if (dash < 0)
        return false;
    const QStringView id = tag.mid(dash + 1);
    if (id.startsWith(u"zh", Qt::CaseInsensitive))
        return true;
    bool ok = false;
    const uint lcid = id.toUInt(&ok, 16);
    // The low ten bits of a Windows language id are the language, the rest the region: 0x804 and
    // 0x404 both leave 0x04. A tag that is not a hexadecimal number leaves `ok` false and counts
    // as not Chinese.
    return ok && (lcid & 0x3ff) == 0x04;
}

} // namespace

// Scans the code from left to right; every branch moves `i` forward by at least one, so the loop
// ends. The order of the branches matters: quoted, escaped and bracketed text is taken out before
// the letters y, m, d, h and s are looked at, or the m in a quoted word would become a month.
// Afterwards a second pass tells minutes from months and a last one sets isDate_. An empty code
// yields no tokens and is no date format.
XlsxDateFormat::XlsxDateFormat(const QString &code)
{
    const QString c = code;
    const qsizetype n = c.size();
    // Joins a text to the literal before it, so that a run of separators stays one token.
    const auto literal = [this](const QString &text) {
        if (!tokens_.empty() && tokens_.back().kind == Token::Literal)
            tokens_.back().text += text;
        else
            tokens_.push_back({Token::Literal, 1, text, {}});
    };
    for (qsizetype i = 0; i < n;) {
        const QChar ch = c[i];
        const char16_t lower = ch.toLower().unicode();
        if (ch == u';')
            break; // a date is shown by the first section
        if (ch == u'"') {
            const qsizetype end = c.indexOf(u'"', i + 1);
            literal(c.mid(i + 1, (end < 0 ? n : end) - i - 1));
            // A quote that is not closed takes the rest of the code as its text.
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (ch == u'\\' || ch == u'!') {
            // At the very end of the code there is no character to show; `i` then passes `n`,
            // which the loop condition allows for.
            if (i + 1 < n)
                literal(QString(c[i + 1]));
            i += 2;
            continue;
        }
        if (ch == u'_') { // room as wide as the next character
            literal(QStringLiteral(" "));
            i += 2;
            continue;
        }
        if (ch == u'*') { // fill: a shown text has no width to fill
            i += 2;
            continue;
        }
        if (ch == u'[') {
            const qsizetype end = c.indexOf(u']', i + 1);
            const QStringView inside = QStringView(c).mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            const QString low = inside.toString().toLower();
            // True for one letter repeated, as in "[h]" or "[mm]": the count of the first letter
            // must equal the length. "[Red]" fails, with one r among three letters. The test for
            // an empty text has to come first, since front() needs a character.
            if (!low.isEmpty() && low.count(low.front()) == low.size() &&
                (low.front() == u'h' || low.front() == u'm' || low.front() == u's')) {
                const Token::Kind kind = low.front() == u'h'   ? Token::ElapsedHours
                                         : low.front() == u'm' ? Token::ElapsedMinutes
                                                               : Token::ElapsedSeconds;
                tokens_.push_back({kind, int(low.size()), {}, {}});
            } else if (inside.startsWith(u'$')) {
                const qsizetype dash = inside.indexOf(u'-');
                // The text between "$" and the dash: "$¥-zh-CN" has its dash at 2 and gives "¥",
                // "$-804" has it at 1 and gives an empty text.
                literal(inside.mid(1, (dash < 0 ? inside.size() : dash) - 1).toString()); // a currency sign
                // One Chinese tag makes the names of the whole format Chinese, including parts
                // that stand before it.
                chinese_ = chinese_ || chineseLocale(inside);
                // The system's long date or time, whatever follows, as a
                // Chinese system shows them.
                if (low.endsWith(QLatin1String("f800")) || low.endsWith(QLatin1String("f400"))) {
                    XlsxDateFormat system(low.endsWith(QLatin1String("f800"))
                                              ? QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")
                                              : QStringLiteral("h:mm:ss"));
                    // Replaces whatever was read before the tag, and the break ends the scan of
                    // the code. The passes below still run over the new tokens and set isDate_
                    // from them.
                    tokens_ = std::move(system.tokens_);
                    break;
                }
            }
            continue; // colours, conditions, digit styles: nothing shown
        }
        // Has to be tested before the single letters, or the M of "AM" would be read as a month.
        if (QStringView(c).mid(i).startsWith(u"AM/PM", Qt::CaseInsensitive) ||
            QStringView(c).mid(i).startsWith(u"上午/下午")) {
            // Both spellings have two characters on each side of the slash, five in all. They are
            // kept as the code writes them, so "am/pm" shows "am".
            const QString morning = c.mid(i, 2);
            const QString afternoon = c.mid(i + 3, 2);
            tokens_.push_back({Token::AmPm, 1, morning, afternoon});
            i += 5;
            continue;
        }
        if (QStringView(c).mid(i).startsWith(u"A/P", Qt::CaseInsensitive)) {
            tokens_.push_back({Token::AmPm, 1, c.mid(i, 1), c.mid(i + 2, 1)});
            i += 3;
            continue;
        }
        // A point counts as the start of a fraction just after a seconds token, as in "ss.00".
        // Elsewhere it falls through to the literals at the end.
        if (ch == u'.' && !tokens_.empty() && tokens_.back().kind == Token::Second && i + 1 < n && c[i + 1] == u'0') {
            qsizetype j = i + 1;
            while (j < n && c[j] == u'0')
                ++j;
            // Three decimals are as fine as QTime goes; zeros beyond the third are read past and
            // add nothing.
            tokens_.push_back({Token::Fraction, int(std::min<qsizetype>(j - i - 1, 3)), {}, {}});
            fractionShown_ = true;
            i = j;
            continue;
        }
        if (QStringView(c).mid(i).startsWith(u"General", Qt::CaseInsensitive)) {
            i += 7;
            continue;
        }
        if (lower == u'e' && i + 1 < n && (c[i + 1] == u'+' || c[i + 1] == u'-')) {
            i += 2; // a number's exponent
            continue;
        }
        if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's') {
            qsizetype j = i;
            // Takes the whole run of one letter in either case; its length chooses the form, so
            // "d" and "dd" are the day, "ddd" and longer the weekday.
            while (j < n && c[j].toLower() == QChar(lower))
                ++j;
            const int width = int(j - i);
            i = j;
            switch (lower) {
            case u'y': tokens_.push_back({width <= 2 ? Token::Year2 : Token::Year4, width, {}, {}}); break;
            // Widths 1 and 2 show a number, 3 a short name, 4 the full name and 5 a single letter
            // in English; longer runs count as 5.
            case u'm': tokens_.push_back({Token::Month, std::min(width, 5), {}, {}}); break;
            case u'd': tokens_.push_back({width <= 2 ? Token::Day : Token::Weekday, width, {}, {}}); break;
            case u'h': tokens_.push_back({Token::Hour, std::min(width, 2), {}, {}}); break;
            default: tokens_.push_back({Token::Second, std::min(width, 2), {}, {}}); break;
            }
            continue;
        }
        // Dropping these leaves a code such as "0.00" with nothing but the literal ".", and so not
        // a date.
        if (ch == u'0' || ch == u'#' || ch == u'?' || ch == u'@' || ch == u'%') {
            ++i; // a number's or a text's place: not part of a date
            continue;
        }
        literal(QString(ch));
        ++i;
    }

    // "m" after an hour or before a second is the minute.
    const auto neighbour = [this](size_t at, int step) -> const Token * {
        // The counter is signed so that a step back from token 0 gives -1 and ends the loop; an
        // unsigned one would wrap round. Literals are passed over, so the ":" in "h:mm" does not
        // hide the hour.
        for (qsizetype k = qsizetype(at) + step; k >= 0 && k < qsizetype(tokens_.size()); k += step)
            if (tokens_[size_t(k)].kind != Token::Literal)
                return &tokens_[size_t(k)];
        return nullptr;
    };
    for (size_t k = 0; k < tokens_.size(); ++k) {
        Token &t = tokens_[k];
        // From three letters on, "m" is a month's name and cannot be a minute.
        if (t.kind != Token::Month || t.width > 2)
            continue;
        const Token *before = neighbour(k, -1);
        const Token *after = neighbour(k, 1);
        // In "yyyy-mm-dd hh:mm" the first mm stands between year and day and stays a month, while
        // the second follows the hour and becomes a minute. In "mm:ss" it is the seconds behind it
        // that decide.
        if ((before && (before->kind == Token::Hour || before->kind == Token::ElapsedHours)) ||
            (after && (after->kind == Token::Second || after->kind == Token::ElapsedSeconds)))
            t.kind = Token::Minute;
    }
    // Literals and AM/PM alone do not make a date format; show returns nothing for them.
    for (const Token &t : tokens_)
        if (t.kind != Token::Literal && t.kind != Token::AmPm)
            isDate_ = true;
}

// Defined here because destroying the token vector needs Token complete, and the header only
// declares it.
XlsxDateFormat::~XlsxDateFormat() = default;

std::optional<QString> XlsxDateFormat::show(double serial, XlsxDateSystem system) const
{
    if (!isDate_)
        return std::nullopt;
    int decimals = 0;
    for (const Token &t : tokens_)
        if (t.kind == Token::Fraction)
            decimals = std::max(decimals, t.width);
    // The rounding step follows the finest fraction in the format, so a carry reaches the larger
    // units: 59.96 seconds under "mm:ss.0" round to 60.0 and show the next minute with "00.0".
    const qint64 step = decimals >= 3 ? 1 : decimals == 2 ? 10 : decimals == 1 ? 100 : 1000;
    // A time of day alone is a day number below 1.
    const std::optional<QDateTime> at = serialAt(serial, system, step, 0.0);
    if (!at)
        return std::nullopt;
    const QDate day = at->date();
    const QTime time = at->time();
    // Elapsed time counts from day number 0, whatever the date system.
    const qint64 elapsedMs = (qint64(std::llround(serial * double(kMsPerDay))) + step / 2) / step * step;
    // Found out before anything is written, because the AM/PM mark may stand on either side of the
    // hour it changes.
    bool twelveHours = false;
    for (const Token &t : tokens_)
        twelveHours = twelveHours || t.kind == Token::AmPm;

    QString out;
    for (const Token &t : tokens_) {
        switch (t.kind) {
        case Token::Literal: out += t.text; break;
        case Token::Year2: out += padded(day.year() % 100, 2); break;
        case Token::Year4: out += padded(day.year(), 4); break;
        case Token::Month:
            // March with width 3 is "3月" in Chinese and "Mar" in English; with width 4 it is "三月"
            // and "March". The 64 is longer than any name here and so keeps it whole.
            if (t.width <= 2)
                out += padded(day.month(), t.width);
            else if (chinese_)
                out += t.width == 3 ? QString::number(day.month()) + u'月'
                                    : QString::fromUtf16(kChineseMonths[day.month() - 1]);
            else
                out += QString::fromLatin1(kMonths[day.month() - 1]).left(t.width == 3 ? 3 : t.width == 5 ? 1 : 64);
            break;
        case Token::Minute: out += padded(time.minute(), t.width); break;
        case Token::Day: out += padded(day.day(), t.width); break;
        case Token::Weekday:
            if (chinese_)
                out += (t.width == 3 ? QStringLiteral("周") : QStringLiteral("星期")) +
                       QString::fromUtf16(kChineseWeekdays[day.dayOfWeek() - 1]);
            else
                out += QString::fromLatin1(kWeekdays[day.dayOfWeek() - 1]).left(t.width == 3 ? 3 : 64);
            break;
        case Token::Hour: {
            int h = time.hour();
            // Midnight and noon both show as 12, and 13 shows as 1.
            if (twelveHours)
                h = h % 12 == 0 ? 12 : h % 12;
            out += padded(h, t.width);
            break;
        }
        case Token::Second: out += padded(time.second(), t.width); break;
        case Token::Fraction:
            // Writes the point itself, since the constructor took it in with the zeros. Cutting to
            // the width is enough because the time was rounded before: 250 ms at width 2 gives
            // ".25".
            out += u'.' + padded(time.msec(), 3).left(t.width);
            break;
        case Token::AmPm: out += time.hour() < 12 ? t.text : t.other; break;
        // Each elapsed unit is the full total, not what the larger units leave over: 1.5 gives 36
        // hours, 2160 minutes or 129600 seconds.
        case Token::ElapsedHours: out += padded(elapsedMs / 3600000, t.width); break;
        case Token::ElapsedMinutes: out += padded(elapsedMs / 60000, t.width); break;
        case Token::ElapsedSeconds: out += padded(elapsedMs / 1000, t.width); break;
        }
    }
    return out;
}

// The result is a code to build an XlsxDateFormat from. For a number not listed it is empty, which
// makes a format whose isDate() is false.
QString XlsxDateFormat::builtInDateCode(int numFmtId)
{
    switch (numFmtId) {
    case 14: return QStringLiteral("yyyy/m/d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    // The "mm" is read as minutes because seconds follow it; the same holds for number 47.
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    // The formats a Chinese (simplified) spreadsheet numbers for itself.
    case 27: case 36: case 50: case 52: case 57: return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58: return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    default: return {};
    }
}

} // namespace ly
