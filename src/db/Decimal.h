#pragma once
#include <QString>
#include <QVariant>
#include <QMetaType>
#include <compare>
#include <optional>
#include <stdexcept>

namespace ly {

// Fixed-point decimal for quantities, prices and money. A 128-bit mantissa with
// its own scale (0..18): exact for every value the account set stores, and
// never passes through binary floating point on its way to or from the database
// (it is bound as text).
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    Decimal(int v) : m_(v) {}                 // NOLINT(google-explicit-constructor)
    Decimal(long long v) : m_(v) {}           // NOLINT(google-explicit-constructor)
    Decimal(long v) : m_(v) {}                // NOLINT(google-explicit-constructor)

    // Strict parse of "[+-]digits[.digits]" (blanks around allowed, "" is not a number).
    // A value too large to hold (about 1e36) is no number either, never an exception.
    static std::optional<Decimal> parse(QStringView text);
    // Lenient: '' and anything unparsable read as 0 (ok tells which).
    static Decimal fromString(QStringView text, bool *ok = nullptr);
    // Values read from engines that hand back doubles: 15 significant digits.
    static Decimal fromDouble(double v);
    static Decimal fromVariant(const QVariant &v);

    QString toString() const;          // shortest form, no trailing zeros
    QString toString(int scale) const; // exactly `scale` decimals, rounded
    double toDouble() const;
    long long toInt64() const;         // truncated toward zero
    QVariant toVariant() const { return toString(); }

    // Half away from zero, as the database's ROUND does.
    Decimal rounded(int scale) const;
    Decimal truncated(int scale) const;
    int scale() const { return s_; }
    // Digits from the first non-zero one to the last non-zero decimal (0 for zero):
    // 1200 has 4, 0.0012 has 2, 12.50 has 3.
    int significantDigits() const;
    bool isWhole() const;
    bool isZero() const { return m_ == 0; }
    int sign() const { return m_ < 0 ? -1 : (m_ > 0 ? 1 : 0); }
    Decimal abs() const;

    Decimal operator-() const;
    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator*(const Decimal &o) const;
    // Throws std::domain_error on a zero divisor; the quotient carries up to
    // kMaxScale decimals.
    Decimal operator/(const Decimal &o) const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }
    Decimal &operator/=(const Decimal &o) { return *this = *this / o; }

    std::strong_ordering operator<=>(const Decimal &o) const;
    bool operator==(const Decimal &o) const { return (*this <=> o) == std::strong_ordering::equal; }

private:
    Decimal(__int128 m, int s) : m_(m), s_(s) {}
    static Decimal normalized(__int128 m, int s);
    __int128 m_ = 0;
    int s_ = 0;
};

} // namespace ly

Q_DECLARE_METATYPE(ly::Decimal)
