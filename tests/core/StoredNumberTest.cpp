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
