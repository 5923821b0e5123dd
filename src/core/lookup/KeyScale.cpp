/*
 * Turns keys into fractions and back on one scale: keyFraction measures a key against two ends,
 * and keyAt makes a key from a fraction. Numbers go by plain arithmetic; other keys drop the
 * prefix the ends share and have their next eight characters read as digits after the point, in a
 * base chosen from the ends. Both directions must use the same prefix, base and digit table, or a
 * key made by one would be misplaced by the other.
 */
#include "core/lookup/KeyScale.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace ly::lookup {

namespace {

constexpr int kScaleBase = 64;
constexpr int kScaleDigits = 8;

int scaleDigit(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9')
        return 1 + (u - u'0');
    if (u >= u'A' && u <= u'Z')
        return 11 + (u - u'A');
    // Spreads the other codes over digits 37 to 62; 0 stays free for the end of a text.
    return 37 + int(qint64(u) * (kScaleBase - 38) / 0x10000);
}

QChar scaleChar(int digit)
{
    if (digit <= 10)
        return QChar(u'0' + (digit - 1));
    if (digit <= 36)
        return QChar(u'A' + (digit - 11));
    // Division rounds down, so 1 is added to land inside the digit's range: 38 gives code 2521,
    // which scaleDigit reads as 38 again.
    return QChar(char16_t(qint64(digit - 37) * 0x10000 / (kScaleBase - 38) + 1));
}

bool numericKey(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

qsizetype sharedPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n).toUpper() == b.at(n).toUpper())
        ++n;
    return n;
}

// The base the keys between two others count in: past the highest digit
// either holds, so that codes of digits alone spread as numbers do.
int scaleBase(const QString &a, const QString &b, qsizetype from)
{
    int top = 10;
    for (const QString *s : {&a, &b})
        for (qsizetype i = from; i < std::min(s->size(), from + kScaleDigits); ++i)
            top = std::max(top, scaleDigit(s->at(i)));
    return top + 1;
}

double scaleValue(const QString &s, qsizetype from, int base)
{
    double v = 0, unit = 1;
    for (int i = 0; i < kScaleDigits; ++i) {
        unit /= base;
        // A digit too high for the base counts as its highest. In base 11, "25" is 3/11 + 6/121,
        // about 0.32.
        v += unit * (from + i < s.size() ? std::min(scaleDigit(s.at(from + i)), base - 1) : 0);
    }
    return v;
}

} // namespace

double keyFraction(const QVariant &lo, const QVariant &hi, const QVariant &key)
{
    if (numericKey(lo) && numericKey(hi) && numericKey(key)) {
        const double a = lo.toDouble(), b = hi.toDouble();
        return b > a ? std::clamp((key.toDouble() - a) / (b - a), 0.0, 1.0) : 0.0;
    }
    const QString a = lo.toString(), b = hi.toString(), k = key.toString();
    const qsizetype prefix = sharedPrefix(a, b);
    // A key that leaves the shared prefix lies outside the ends: between "AB10" and "AB90", "AC05"
    // gives 1.
    if (sharedPrefix(a, k) < prefix)
        return QString::compare(k, a, Qt::CaseInsensitive) < 0 ? 0.0 : 1.0;
    const int base = scaleBase(a, b, prefix);
    const double va = scaleValue(a, prefix, base), vb = scaleValue(b, prefix, base);
    // Equal or reversed ends give 0, which also avoids dividing by zero.
    return vb > va ? std::clamp((scaleValue(k, prefix, base) - va) / (vb - va), 0.0, 1.0) : 0.0;
}

QVariant keyAt(const QVariant &lo, const QVariant &hi, double fraction)
{
    if (numericKey(lo) && numericKey(hi))
        return QVariant(qint64(std::floor(lo.toDouble() + fraction * (hi.toDouble() - lo.toDouble()))));
    const QString a = lo.toString(), b = hi.toString();
    const qsizetype prefix = sharedPrefix(a, b);
    const int base = scaleBase(a, b, prefix);
    double v = scaleValue(a, prefix, base) + fraction * (scaleValue(b, prefix, base) - scaleValue(a, prefix, base));
    QString out = a.left(prefix);
    for (int i = 0; i < kScaleDigits; ++i) {
        v *= base;
        const int digit = int(std::floor(v));
        v -= digit;
        // Digit 0 is the end of the text. Halfway from "A0" to "A8" is 5/11, rounding aside: digit
        // 5, written as "4".
        if (digit <= 0)
            break;
        out += scaleChar(std::min(digit, base - 1));
    }
    return out;
}

} // namespace ly::lookup
