/*
 * Carries out decimal arithmetic on whole numbers: a value is the mantissa m_ divided by 10 to the
 * power s_, so operands are first brought to a common scale and results are shortened again by
 * normalized(). Text, doubles without a short decimal form and variants with no numeric case meet
 * in parse(), which reports failure as an empty optional. The arithmetic operators throw
 * std::overflow_error instead when a result cannot be held. Rounding goes through divRound(), so
 * ties move away from zero everywhere.
 */
#include "Decimal.h"

#include <charconv>

#include <cmath>
#include <iterator>
#include <cstdio>
#include <limits>

namespace ly {

namespace {

using i128 = __int128;

// 10^38 is the largest power of ten 128 bits hold. divRound() and operator/ test their exponent
// against 38 before asking for one.
constexpr i128 pow10i(int n)
{
    i128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

const i128 kLimit = pow10i(36); // keep headroom below 2^127 (~1.7e38)

[[noreturn]] void overflow()
{
    throw std::overflow_error("decimal overflow");
}

// The builtin catches a product that wraps 128 bits, the comparisons one that merely passes
// kLimit. What is returned therefore has at most 36 digits.
i128 checkedMul(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r) || r >= kLimit || r <= -kLimit)
        overflow();
    return r;
}

i128 checkedAdd(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r) || r >= kLimit || r <= -kLimit)
        overflow();
    return r;
}

// Divides by 10^n rounding half away from zero.
i128 divRound(i128 m, int n)
{
    if (n <= 0)
        return m;
    // 10^39 does not fit, and no 128-bit value reaches half of it, so the rounded quotient is 0.
    if (n > 38)
        return 0;
    const i128 d = pow10i(n);
    i128 q = m / d;
    i128 r = m % d;
    // The remainder takes the dividend's sign, so it is made positive before the tie test. For -25
    // and n = 1, q is -2 and r is 5; 10 >= 10 moves q to -3.
    if (r < 0)
        r = -r;
    if (r * 2 >= d)
        q += (m < 0 ? -1 : 1);
    return q;
}

QString digits(i128 v) // v >= 0
{
    if (v == 0)
        return QStringLiteral("0");
    // Most values fit 64 bits, whose division is many times cheaper.
    if (v <= i128(std::numeric_limits<unsigned long long>::max()))
        return QString::number(static_cast<unsigned long long>(v));
    char buf[64];
    int i = 63;
    buf[i] = 0;
    while (v > 0) {
        buf[--i] = char('0' + int(v % 10));
        v /= 10;
    }
    return QString::fromLatin1(buf + i);
}

} // namespace

// Strips trailing zeros among the decimals only: 1200 at scale 3 becomes 12 at scale 1, while 1200
// at scale 0 stays. Zero ends at scale 0.
Decimal Decimal::normalized(i128 m, int s)
{
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return Decimal(m, s);
}

// Collects all digits into one mantissa and counts those after the point: "-12.50" gives 1250 at
// scale 2, then -125 at scale 1.
std::optional<Decimal> Decimal::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        ++i;
    }
    i128 m = 0;
    int scale = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        // An exponent ends the text: whatever follows must be one integer from -30 to 30.
        if (c == u'e' || c == u'E') {
            // Engines may hand back 1E-05 style text for small values.
            bool ok = false;
            const int exp = t.mid(i + 1).toInt(&ok);
            if (!ok || !anyDigit || exp > 30 || exp < -30)
                return std::nullopt;
            Decimal d = Decimal(neg ? -m : m, scale);
            if (exp >= 0) {
                i128 scaled;
                if (__builtin_mul_overflow(d.m_, pow10i(exp), &scaled) || scaled >= kLimit || scaled <= -kLimit)
                    return std::nullopt; // too large for any value we hold: not a number to us
                return normalized(scaled, d.s_);
            }
            // A negative exponent only raises the scale. Past kMaxScale the surplus is rounded,
            // unlike plain digits, which are cut: 1.5E-18 is 15 at scale 19 and becomes 2 at scale
            // 18.
            int s2 = d.s_ - exp;
            i128 mm = d.m_;
            if (s2 > kMaxScale) {
                mm = divRound(mm, s2 - kMaxScale);
                s2 = kMaxScale;
            }
            return normalized(mm, s2);
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        anyDigit = true;
        if (point) {
            if (scale >= kMaxScale)
                continue; // digits beyond the finest scale are dropped
            ++scale;
        }
        // The limit counts integer digits and decimals together, trailing zeros included: a 37th
        // digit after the leading zeros makes checkedMul() throw, which is turned into "not a
        // number" here.
        try {
            m = checkedAdd(checkedMul(m, 10), c.unicode() - u'0');
        } catch (const std::overflow_error &) {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    return normalized(neg ? -m : m, scale);
}

Decimal Decimal::fromString(QStringView text, bool *ok)
{
    auto d = parse(text);
    if (ok)
        *ok = d.has_value();
    return d.value_or(Decimal());
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw std::domain_error("decimal from a non-finite number");
    // Most amounts and quantities are whole numbers of cents or of a few
    // decimals: when the double is exactly the quotient of a whole number of
    // at most 15 digits by a power of ten, it is the double nearest to that
    // decimal, which is then what "%.15g" spells, found without any text.
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    // For 12.34, 12/1 and 123/10 miss, and 1234/100 gives the same double, so the result is 1234
    // at scale 2. Larger powers only enlarge the whole number, so passing 15 digits ends the
    // search.
    for (int k = 0; k < int(std::size(kPow10)); ++k) {
        const double whole = std::nearbyint(v * kPow10[k]);
        if (std::fabs(whole) >= 1e15)
            break;
        if (whole / kPow10[k] == v)
            return normalized(i128(whole), k);
    }
    // As printf's "%.15g" spells it, without its locale and allocations:
    // summing a long report reads hundreds of thousands of these.
    char buf[64];
    // No terminator is written, so the length comes from r.ptr. Small or large values arrive with
    // an exponent, such as 1.5e-07, which parse() reads.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    char16_t text[64];
    const qsizetype n = r.ptr - buf;
    for (qsizetype i = 0; i < n; ++i)
        text[i] = char16_t(buf[i]);
    auto d = parse(QStringView(text, n));
    if (!d)
        throw std::overflow_error("decimal overflow");
    return *d;
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Decimal();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Decimal(v.toLongLong());
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    default:
        break;
    }
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    return fromString(v.toString());
}

QString Decimal::toString() const
{
    const bool neg = m_ < 0;
    const i128 a = neg ? -m_ : m_;
    QString s = digits(a);
    if (s_ > 0) {
        // Pads so that a digit stands before the point: 5 at scale 3 becomes "0005", then "0.005".
        if (s.size() <= s_)
            s = QString(s_ - s.size() + 1, u'0') + s;
        s.insert(s.size() - s_, u'.');
    }
    return neg ? u'-' + s : s;
}

QString Decimal::toString(int scale) const
{
    if (scale < 0)
        scale = 0;
    const Decimal r = rounded(scale);
    i128 m = r.m_;
    int s = r.s_;
    // rounded() may have stripped zeros that must be shown: 1.999 at two decimals comes back as 2
    // at scale 0 and is widened to 200, giving "2.00". The plain constructor below keeps those
    // zeros; normalized() would remove them. Widening past kLimit throws.
    if (s < scale) {
        m = checkedMul(m, pow10i(scale - s));
        s = scale;
    }
    return Decimal(m, s).toString();
}

double Decimal::toDouble() const
{
    // Going through the text converts once, where dividing a converted mantissa by a power of ten
    // could round twice.
    return toString().toDouble();
}

long long Decimal::toInt64() const
{
    const i128 v = m_ / pow10i(s_);
    if (v > std::numeric_limits<long long>::max() || v < std::numeric_limits<long long>::min())
        overflow();
    return static_cast<long long>(v);
}

Decimal Decimal::rounded(int scale) const
{
    if (scale < 0)
        scale = 0;
    if (s_ <= scale)
        return *this;
    // The result's scale can be lower than the one asked for, since trailing zeros go.
    return normalized(divRound(m_, s_ - scale), scale);
}

Decimal Decimal::truncated(int scale) const
{
    if (scale < 0)
        scale = 0;
    if (s_ <= scale)
        return *this;
    return normalized(m_ / pow10i(s_ - scale), scale);
}

int Decimal::significantDigits() const
{
    i128 a = m_ < 0 ? -m_ : m_;
    int s = s_;
    while (s > 0 && a % 10 == 0) {
        a /= 10;
        --s;
    }
    int n = 0;
    for (; a > 0; a /= 10)
        ++n;
    return n;
}

bool Decimal::isWhole() const
{
    return s_ == 0 || m_ % pow10i(s_) == 0;
}

Decimal Decimal::abs() const
{
    return Decimal(m_ < 0 ? -m_ : m_, s_);
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_, s_);
}

Decimal Decimal::operator+(const Decimal &o) const
{
    // Aligns to the finer scale: 1.5 + 0.25 becomes 150 + 25 at scale 2. No decimals are given up
    // to make room, so operands of very different size can throw here.
    const int s = std::max(s_, o.s_);
    const i128 a = checkedMul(m_, pow10i(s - s_));
    const i128 b = checkedMul(o.m_, pow10i(s - o.s_));
    return normalized(checkedAdd(a, b), s);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    return *this + (-o);
}

Decimal Decimal::operator*(const Decimal &o) const
{
    i128 m;
    int s = s_ + o.s_;
    if (!__builtin_mul_overflow(m_, o.m_, &m) && m < kLimit && m > -kLimit) {
        if (s > kMaxScale) {
            m = divRound(m, s - kMaxScale);
            s = kMaxScale;
        }
        return normalized(m, s);
    }
    // Too many digits for the exact product: give up decimals first.
    Decimal a = *this, b = o;
    // Rounds one decimal off the operand with the finer scale until the product fits. Each pass
    // lowers the combined scale by at least one, so the loop ends, and a product too large even
    // for whole numbers overflows.
    while (a.s_ + b.s_ > 0) {
        if (a.s_ >= b.s_)
            a = a.rounded(a.s_ - 1);
        else
            b = b.rounded(b.s_ - 1);
        if (!__builtin_mul_overflow(a.m_, b.m_, &m) && m < kLimit && m > -kLimit)
            return normalized(m, a.s_ + b.s_);
    }
    overflow();
}

Decimal Decimal::operator/(const Decimal &o) const
{
    if (o.m_ == 0)
        throw std::domain_error("division by zero");
    // Quotient at the finest scale whose digits fit, computed with one extra
    // digit that decides the rounding.
    for (int target = kMaxScale; target >= 0; --target) {
        // k is the power of ten that puts the quotient at the target scale. For 1/3, k is 18:
        // 10^19 / 3 yields nineteen 3s, and rounding off the last leaves 18 decimals. For 10^25 /
        // 3, the quotient first falls below kLimit at target 11.
        const int k = target - s_ + o.s_;
        i128 num = m_;
        i128 den = o.m_;
        if (k >= 0) {
            if (k + 1 > 38 || __builtin_mul_overflow(m_, pow10i(k + 1), &num))
                continue;
        } else {
            // With a negative k the divisor is scaled up instead, and the dividend gains only the
            // extra digit.
            if (-k > 38 || __builtin_mul_overflow(m_, i128(10), &num) ||
                __builtin_mul_overflow(o.m_, pow10i(-k), &den))
                continue;
        }
        // The remainder of num / den can be dropped, because the extra digit alone tells whether
        // the quotient reaches a half.
        const i128 q = divRound(num / den, 1);
        if (q >= kLimit || q <= -kLimit)
            continue;
        return normalized(q, target);
    }
    overflow();
}

std::strong_ordering Decimal::operator<=>(const Decimal &o) const
{
    const int s = std::max(s_, o.s_);
    i128 a, b;
    // Overflow is tested directly instead of through checkedMul(), so comparing does not throw.
    // Aligned mantissas make values equal whatever their scales, which operator== relies on.
    const bool ovA = __builtin_mul_overflow(m_, pow10i(s - s_), &a);
    const bool ovB = __builtin_mul_overflow(o.m_, pow10i(s - o.s_), &b);
    if (ovA || ovB) {
        // magnitudes so different that the integer parts decide
        const long double x = static_cast<long double>(m_) / static_cast<long double>(pow10i(s_));
        const long double y = static_cast<long double>(o.m_) / static_cast<long double>(pow10i(o.s_));
        return x < y ? std::strong_ordering::less : (x > y ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    return a < b ? std::strong_ordering::less : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
}

} // namespace ly
