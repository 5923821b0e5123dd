/*
 * Tests Decimal mostly through its text form: D turns a literal into a value, one operation is
 * applied, and toString is compared with the expected spelling. That keeps binary floating point
 * out of the expected values, except where conversion from double is itself under test. The tests
 * share no state, so they can run in any order.
 */
#include "db/Decimal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using ly::Decimal;

namespace {
// EXPECT_TRUE does not end the test, so a literal that fails to parse is reported with its text
// and the caller goes on with a default Decimal.
Decimal D(const char *s)
{
    auto d = Decimal::parse(QString::fromLatin1(s));
    EXPECT_TRUE(d.has_value()) << s;
    return d.value_or(Decimal());
}
} // namespace

TEST(Decimal, ParsesStrictlyAndPrintsShortest)
{
    struct Case { const char *in; const char *out; } cases[] = {
        {"0", "0"}, {"-0.00", "0"}, {"12.500", "12.5"}, {" +3.", "3"}, {".25", "0.25"},
        {"-0.0001", "-0.0001"}, {"1E-05", "0.00001"}, {"2.5e3", "2500"},
        {"123456789012345678.123456", "123456789012345678.123456"},
        {"18446744073709551615", "18446744073709551615"}, {"-18446744073709551616", "-18446744073709551616"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(D(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
    // The last three are well-formed numbers, refused for their magnitude alone.
    for (const char *bad : {"", " ", "-", "1.2.3", "1,5", "abc", "12a", "--1", "9999999e30", "1e31",
                            "9999999999999999999999999999999999999999"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad)).has_value()) << bad;
    // Starts true so that the check below proves fromString cleared it.
    bool ok = true;
    EXPECT_TRUE(Decimal::fromString(u"x", &ok).isZero());
    EXPECT_FALSE(ok);
}

TEST(Decimal, CountsSignificantDigits)
{
    // Trailing zeros count only in the whole part: 1200 has 4 digits, but 7.000 has 1. Leading
    // zeros never count, so 0.0012 has 2.
    struct Case { const char *in; int digits; bool whole; } cases[] = {
        {"0", 0, true}, {"1200", 4, true}, {"0.0012", 2, false}, {"-12.50", 3, false},
        {"123456789012.3456", 16, false}, {"7.000", 1, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(D(c.in).significantDigits(), c.digits) << c.in;
        EXPECT_EQ(D(c.in).isWhole(), c.whole) << c.in;
    }
}

TEST(Decimal, RoundsHalfAwayFromZeroLikeTheDatabase)
{
    // 1.005 is an exact tie here and gives 1.01, whereas the nearest double lies just below it and
    // would give 1.00.
    struct Case { const char *in; int scale; const char *out; } cases[] = {
        {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"}, {"0.5", 0, "1"},
        {"-0.5", 0, "-1"}, {"1.005", 2, "1.01"}, {"7", 3, "7"}, {"9.999", 2, "10"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(D(c.in).rounded(c.scale).toString(), QString::fromLatin1(c.out)) << c.in;
    // Unlike rounded, toString with a scale pads with zeros.
    EXPECT_EQ(D("7").toString(2), QStringLiteral("7.00"));
    EXPECT_EQ(D("-1.005").toString(2), QStringLiteral("-1.01"));
    EXPECT_EQ(D("1.239").truncated(2).toString(), QStringLiteral("1.23"));
}

TEST(Decimal, ArithmeticIsExact)
{
    EXPECT_EQ((D("0.1") + D("0.2")).toString(), QStringLiteral("0.3"));
    EXPECT_EQ((D("1000000.01") * D("3")).toString(), QStringLiteral("3000000.03"));
    EXPECT_EQ((D("12.5") * D("0.08")).toString(), QStringLiteral("1"));
    EXPECT_EQ((D("10") / D("4")).toString(), QStringLiteral("2.5"));
    // The quotient has no finite decimal form, so it is compared at a fixed eight places.
    EXPECT_EQ((D("1") / D("3")).toString(8), QStringLiteral("0.33333333"));
    EXPECT_EQ((D("2") / D("3")).rounded(2).toString(), QStringLiteral("0.67"));
    EXPECT_EQ((D("-7") / D("2")).toString(), QStringLiteral("-3.5"));
    // large money times a large quantity still fits
    EXPECT_EQ((D("999999999.9999") * D("999999.999999")).rounded(2).toString(),
              QStringLiteral("999999999998900"));
    EXPECT_THROW(D("1") / D("0"), std::domain_error);
    EXPECT_TRUE(D("1.50") == D("1.5"));
    EXPECT_LT(D("-2"), D("1.5"));
    // At a common scale of 18 decimals the left side becomes 10^35, far beyond 64 bits.
    EXPECT_GT(D("100000000000000000"), D("0.000000000000000001"));
}

TEST(Decimal, ConvertsFromEngineValues)
{
    EXPECT_EQ(Decimal::fromVariant(QVariant(0.1)).toString(), QStringLiteral("0.1"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(42))).toString(), QStringLiteral("42"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("3.1400"))).toString(), QStringLiteral("3.14"));
    EXPECT_TRUE(Decimal::fromVariant(QVariant()).isZero());
    EXPECT_EQ(Decimal::fromDouble(1234.56).toString(), QStringLiteral("1234.56"));
}

// A double reads as "%.15g" spells it, whether it is a few decimals' worth
// or not: binary sums, halves that are not, tiny and huge values.
TEST(Decimal, ReadsDoublesAsTheirFifteenDigits)
{
    // Passing the text back through Decimal evens out exponents and negative zero, so "1e-07"
    // compares as 0.0000001.
    const auto spelled = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        return Decimal::fromString(QString::fromLatin1(buf)).toString();
    };
    std::vector<double> values{0.1 + 0.2, 2.675, -2.675, 1000.5, -300.25, 0.0, -0.0, 1e-7, 0.000123456,
                               123456789012345.0, 999999999999999.9, 1e15, -4.35e17, 1.0 / 3, 2.0 / 3 * 100,
                               1000.5 - 300.25, 700.2500000001, 19.99 * 3, 0.3 - 0.1};
    // Every third m gets the large offset, which pushes some sums past fifteen digits: 1521 / 1e8
    // gives 12345678.00001521, which must read as 12345678.0000152.
    for (long long m = -2000; m <= 2000; m += 7)
        for (double p : {1.0, 10.0, 100.0, 1e4, 1e6, 1e8})
            values.push_back(double(m) / p + (m % 3 ? 0 : 12345678.0));
    for (const double v : values)
        EXPECT_EQ(Decimal::fromDouble(v).toString(), spelled(v)) << v;
}
