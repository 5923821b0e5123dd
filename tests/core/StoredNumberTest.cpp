#include "core/BillOutcome.h"
#include "core/DocumentFailure.h"
#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"
#include "db/DbError.h"

#include <gtest/gtest.h>

using namespace ly;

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
// rate's; whole numbers by their own digits, else a 32-bit integer), by the
// decimals the column keeps and by the 15 significant digits a stored figure
// keeps, as the number it is, an exponent form too, else the number it
// starts with.
TEST(StoredNumber, AFigureBeyondItsColumnIsToldByItsType)
{
    const struct {
        const char16_t *text;
        int type, own;
        bool beyond;
    } cases[] = {
        {u"999999999999999", 8, 0, false},
        {u"99999999999999.9", 8, 0, false},
        {u"99999999999999.99", 8, 0, true}, // 16 digits
        {u"999999999999999.9999", 8, 0, true},
        {u"1000000000000000", 8, 0, true},
        {u"-1000000000000000", 11, 0, true},
        {u"11099999999998.89", 8, 0, true}, // 9999999999999 at 1.11
        {u"1.23456", 8, 0, true},           // more decimals than the column's 4
        {u"1.2345", 8, 0, false},
        {u"1.23450000", 8, 0, false},       // trailing zeros are no decimals of its value
        {u"12.5", 3, 0, true},              // a whole number's column keeps none
        {u"1.1234567", 9, 0, true},
        {u"1.123456789", 10, 0, true},
        {u"9999999999999.99", 9, 0, false},
        {u"9999999999999.999", 9, 0, true},
        {u"9999999999999.999999", 9, 0, true},
        {u"10000000000000", 12, 0, true},
        {u"0000000000000000000001", 12, 0, false},
        {u"123456789.123456", 10, 0, false},
        {u"1234567890.123456", 10, 0, true},
        {u"99999999999.99999999", 10, 0, true},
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

// A line whose quantity at its price is beyond an amount's column holds an
// amount no arithmetic of them made (a price its cell refused, left there):
// told at its amount's cell in the out-of-range words; any other line is
// the line rules' to judge.
TEST(StoredNumber, ALineWhoseQuantityAtItsPriceIsBeyondTheAmountIsRefused)
{
    const auto d = [](const char *t) { return *Decimal::parse(QString::fromLatin1(t)); };
    const struct {
        const char *quantity, *price;
        bool beyond;
    } cases[] = {
        {"99999999999", "999999999", true},
        {"-99999999999", "999999999", true}, // a red line
        {"9999999999999", "1.11", true},     // 16 significant digits
        {"9999999999999", "1", false},
        {"99999999999", "1", false},
        {"0", "999999999999", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lineProductBeyondAmount(d(c.quantity), d(c.price)), c.beyond) << c.quantity << " at " << c.price;
    const std::optional<BillOutcome> o = lineAmountBeyondColumn(2, d("99999999999"), d("999999999"), QStringLiteral("007"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(o->line, 2);
    EXPECT_EQ(o->column, QStringLiteral("007"));
    EXPECT_FALSE(lineAmountBeyondColumn(1, d("3"), d("2"), QStringLiteral("009")));
}

// Every store's failure mapping tells a value its column cannot hold in the
// words for it, not as an unknown failure.
TEST(StoredNumber, AValueOutOfRangeIsToldByEveryFailureMapping)
{
    const DbError e(DbError::OutOfRange, QStringLiteral("numeric field overflow"));
    EXPECT_EQ(documentFailureMessage(e, QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!")),
              QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(storeFailure(e, QStringLiteral("存盘失败!"), {}).message, QStringLiteral("录入数据超出允许范围!"));
    EXPECT_EQ(saveFailure(e, 3, QStringLiteral("存盘失败!")).message, QStringLiteral("单据中第  3 条分录录入数据超出允许范围!"));
    const DbError other(DbError::Other, QStringLiteral("boom"));
    EXPECT_EQ(documentFailureMessage(other, QStringLiteral("存盘失败!")), QStringLiteral("存盘失败!"));
}
