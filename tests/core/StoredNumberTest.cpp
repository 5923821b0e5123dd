#include "core/FieldChecks.h"

#include <gtest/gtest.h>

using ly::Decimal;

// A store writes what the operator typed or refuses it; it never stores the
// number a text merely starts with.
TEST(StoredNumber, TakesExactNumbersAndRefusesTheRest)
{
    const struct {
        const char16_t *text;
        const char16_t *stored; // nullptr: refused
    } cases[] = {
        {u"", u"0"},
        {u"  ", u"0"},
        {u" 12.50 ", u"12.5"},
        {u"-3", u"-3"},
        {u"+.5", u"0.5"},
        {u"1e15", nullptr},
        {u"1e400", nullptr},
        {u"abc", nullptr},
        {u"12abc", nullptr},
        {u"1 2", nullptr},
        {u"1234567890123456789012345678901234567890", nullptr},
    };
    for (const auto &c : cases) {
        const auto got = ly::storedNumber(QStringView(c.text));
        if (c.stored == nullptr)
            EXPECT_FALSE(got.has_value()) << QString::fromUtf16(c.text).toStdString();
        else {
            ASSERT_TRUE(got.has_value()) << QString::fromUtf16(c.text).toStdString();
            EXPECT_EQ(got->toString(), QString::fromUtf16(c.stored));
        }
    }
    EXPECT_EQ(ly::notANumberMessage(QStringLiteral("数量")), QStringLiteral("数量必须为数字!"));
}

// A typed bound is compared as the number it starts with, exactly, or not
// at all: a number of more digits than a stored figure keeps is refused,
// never cut to another.
TEST(StoredNumber, ABoundIsItsLeadingNumberExactlyOrNone)
{
    const struct {
        const char16_t *text;
        const char16_t *read; // nullptr: refused
    } cases[] = {
        {u"", u"0"},
        {u"abc", u"0"},
        {u" 12.50kg", u"12.5"},
        {u"-.5", u"-0.5"},
        {u"+7.", u"7"},
        {u"000123456789012345", u"123456789012345"},     // 15 digits, leading zeros not counted
        {u"1.23456789012345000000", u"1.23456789012345"}, // trailing zeros not counted
        {u"0.000000000000000001", u"0.000000000000000001"},
        {u"1234567890123456", nullptr},                   // 16 digits
        {u"1000000000000000000000000000000000000000", nullptr},
        {u"-1000000000000000000000000000000000000000", nullptr},
        {u"0.1234567890123456", nullptr},
        {u"0.0000000000000000001", nullptr}, // beyond the finest decimals
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto got = ly::leadingExactDecimal(text);
        if (c.read == nullptr) {
            EXPECT_FALSE(got.has_value()) << text.toStdString();
        } else {
            ASSERT_TRUE(got.has_value()) << text.toStdString();
            EXPECT_EQ(got->toString(), QString::fromUtf16(c.read)) << text.toStdString();
        }
    }
    EXPECT_EQ(ly::outOfRangeMessage(), QStringLiteral("录入数据超出允许范围!"));
}

// A figure is judged by what the column of its type holds (the amount,
// quantity and price kinds; the other decimals by their own digits, else a
// rate's; whole numbers by their own digits, else a 32-bit integer), as the
// number it is, an exponent form too, else the number it starts with.
TEST(StoredNumber, AFigureBeyondItsColumnIsToldByItsType)
{
    const struct {
        const char16_t *text;
        int type, own;
        bool beyond;
    } cases[] = {
        {u"999999999999999.9999", 8, 0, false},
        {u"1000000000000000", 8, 0, true},
        {u"-1000000000000000", 11, 0, true},
        {u"9999999999999.999999", 9, 0, false},
        {u"10000000000000", 12, 0, true},
        {u"0000000000000000000001", 12, 0, false},
        {u"99999999999.99999999", 10, 0, false},
        {u"100000000000", 10, 0, true},
        {u"99999999999", 5, 0, false},
        {u"100000000000", 6, 0, true},
        {u"99.5", 6, 2, false},
        {u"100", 6, 2, true},
        {u"2147483647", 4, 0, false},
        {u"-2147483648", 3, 0, true},
        {u"100", 4, 2, true},
        {u"1e12", 9, 0, false},
        {u"1e30", 9, 0, true},
        {u"1E40", 8, 0, true},  // beyond the decimal itself
        {u"5e-40", 8, 0, false},
        {u"9300000000000000000abc", 9, 0, true},
        {u"1234567890123456789012345678901234567890", 8, 0, true},
        {u"12abc", 9, 0, false},
        {u"abc", 9, 0, false},
        {u"", 9, 0, false},
        {u"9300000000000000000", 0, 0, false}, // free text
        {u"9300000000000000000", 7, 0, false}, // a date
    };
    for (const auto &c : cases)
        EXPECT_EQ(ly::figureBeyondColumn(QStringView(c.text), c.type, c.own), c.beyond)
            << QString::fromUtf16(c.text).toStdString() << " type " << c.type << " own " << c.own;
}
