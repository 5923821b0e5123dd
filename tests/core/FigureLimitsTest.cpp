#include "core/FieldChecks.h"
#include "core/LineArithmetic.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// One judgement for a typed figure, whether a cell holds its text or a
// store its value: amounts, quantities and prices by the account set's
// widths and decimals (a width counts the point), other types by their own
// lengths; a minus counts as an integer digit, trailing zeros are no
// decimals, and digit counts not loaded (widths of 0) bound nothing but what
// the database column holds.
TEST(FigureLimits, ATypedFigureIsTakenWithinItsColumnsLimitAndNoFurther)
{
    const NumberPrecisions login{{16, 2}, {16, 2}, {12, 4}};
    const struct {
        const char *figure;
        FigureColumn column;
        NumberPrecisions digits;
        bool taken;
    } cases[] = {
        {"2.12", {TypeUnsignedQuantity}, login, true},
        {"2.125", {TypeUnsignedQuantity}, login, false},
        {"2.125", {TypeSignedQuantity}, login, false},
        {"1234567890123.12", {TypeSignedQuantity}, login, true},
        {"12345678901234", {TypeSignedQuantity}, login, false},
        {"-1234567890123", {TypeSignedQuantity}, login, false},
        {"-123456789012", {TypeSignedQuantity}, login, true},
        {"12.345", {TypeUnsignedAmount}, login, false},
        {"1234567.1234", {TypePrice}, login, true},
        {"12345678.1234", {TypePrice}, login, false},
        {"1.12345", {TypePrice}, login, false},
        {"1.12345678", {TypeSignedDecimal, 10, 8}, login, true},
        {"1.123456789", {TypeSignedDecimal, 10, 8}, login, false},
        {"2.125", {TypeSignedDecimal}, login, true},
        {"2.125", {TypeUnsignedQuantity}, NumberPrecisions{}, true},
        // The database column's own bound holds whatever the account says.
        {"1.1234567", {TypeUnsignedQuantity}, {{38, 8}, {38, 8}, {38, 8}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.figure) + " in type " + std::to_string(c.column.dataType));
        EXPECT_EQ(typedFigureTaken(QString::fromLatin1(c.figure), c.column, c.digits), c.taken);
        EXPECT_EQ(typedFigureTaken(dec(c.figure), c.column, c.digits), c.taken);
    }
    EXPECT_TRUE(typedFigureTaken(dec("2.120"), {TypeUnsignedQuantity}, login)) << "a value's trailing zero";
    EXPECT_TRUE(typedFigureTaken(QStringLiteral("abc"), {TypeUnsignedQuantity}, login)) << "the number checks tell it";
}

// A line's money adds up as it is shown and stored: the tax is the
// difference of the two amounts each rounded once, in the document's
// currency and in the standard one, where converting the tax on its own
// would leave a cent over (0.50 at 1.234 is 0.62, 1.00 less 0.50 is 0.61).
TEST(FigureLimits, ALinesTaxIsItsAmountLessItsNetInEitherCurrency)
{
    const LineMoney own = lineMoney(dec("3.1234") * dec("1.25"), dec("3.1234") * dec("1.10811"), 2);
    EXPECT_EQ(own.whole.toString(), QStringLiteral("3.9"));
    EXPECT_EQ(own.net.toString(), QStringLiteral("3.46"));
    EXPECT_EQ(own.tax.toString(), QStringLiteral("0.44"));
    const LineMoney rmb = standardLineMoney(own, dec("7.1"), QStringLiteral("0"), 2);
    EXPECT_EQ(rmb.whole.toString(), QStringLiteral("27.69"));
    EXPECT_EQ(rmb.net.toString(), QStringLiteral("24.57"));
    EXPECT_EQ(rmb.tax.toString(), QStringLiteral("3.12"));

    const LineMoney half = lineMoney(dec("1"), dec("0.5"), 2);
    const LineMoney at = standardLineMoney(half, dec("1.234"), QStringLiteral("0"), 2);
    EXPECT_EQ(at.whole - at.net, at.tax);
    EXPECT_EQ(at.tax.toString(), QStringLiteral("0.61"));
    const LineMoney divided = standardLineMoney(half, dec("0.81"), QStringLiteral("1"), 2);
    EXPECT_EQ(divided.whole.toString(), QStringLiteral("1.23"));
    EXPECT_EQ(divided.tax, divided.whole - divided.net);
}
