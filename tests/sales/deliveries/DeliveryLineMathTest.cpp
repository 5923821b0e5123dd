/*
 * Runs ly::recalcDeliveryLine on lines built from cell text and compares the whole line afterwards
 * as text, so trailing zeros count as much as the value. Each case gives the starting cells, the
 * column just changed and the cells expected to differ. ly::referencePrice is checked by itself.
 */
#include "sales/deliveries/DeliveryLineRules.h"

#include <QMap>
#include <gtest/gtest.h>

using ly::Decimal;
using ly::DeliveryLine;

namespace {

using Cells = QMap<QString, QString>;

struct RecalcCase {
    const char *name;
    Cells before;
    const char *changed;
    int priceDecimals;
    int amountDecimals;
    Cells after; // every other cell keeps its text
};

// QMap iterates by key, so cells are set in code order whatever order a case lists them in.
DeliveryLine lineOf(const Cells &cells)
{
    DeliveryLine l;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        EXPECT_TRUE(l.setCell(it.key(), it.value())) << it.key().toStdString();
    return l;
}

} // namespace

// P "008", Q "005", R "007", A "010", N "011", E "015", X "013", T "009".
TEST(DeliveryLineMath, EachChangedColumnRecomputesTheLineAsTheTableSays)
{
    // The changed cell keeps its own text: 11.7 stays 11.7 while the total becomes 10 * 11.7 =
    // 117.00, the net price 11.7 / 1.17 = 10.00 and the tax 117 - 100 = 17.00. Working back from a
    // total of 100 over 3, the price rounds to 33.33, the net amount is 99.99 and the tax takes
    // the 0.01 left, even at rate 0.
    const RecalcCase cases[] = {
        {"price with tax prices the delivered quantity",
         {{"005", "10"}, {"013", "0.17"}, {"008", "11.7"}}, "008", 2, 2,
         {{"010", "117.00"}, {"015", "10.00"}, {"011", "100.00"}, {"009", "17.00"}}},
        {"total over three with no tax: the tax absorbs the rounding",
         {{"005", "3"}, {"013", "0"}, {"010", "100"}}, "010", 2, 2,
         {{"008", "33.33"}, {"015", "33.33"}, {"011", "99.99"}, {"009", "0.01"}}},
        {"total without a delivered quantity changes nothing",
         {{"005", "0"}, {"013", "0.17"}, {"010", "100"}, {"008", "5"}}, "010", 2, 2, {}},
        {"amount without tax without a delivered quantity changes nothing",
         {{"005", ""}, {"011", "100"}}, "011", 2, 2, {}},
        {"amount without tax gives the net price, the tax and the total",
         {{"005", "10"}, {"013", "0.17"}, {"011", "100"}}, "011", 2, 2,
         {{"015", "10.00"}, {"009", "17.00"}, {"008", "11.70"}, {"010", "117.00"}}},
        {"net price with a zero tax rate gives zero tax",
         {{"005", "10"}, {"013", "0"}, {"015", "10"}}, "015", 2, 2,
         {{"011", "100.00"}, {"009", "0.00"}, {"008", "10.00"}, {"010", "100.00"}}},
        {"received quantity prices the line on what was received",
         {{"005", "10"}, {"007", "8"}, {"008", "11.7"}, {"015", "10"}}, "007", 2, 2,
         {{"010", "93.60"}, {"011", "80.00"}, {"009", "13.60"}}},
        {"nothing received zeroes the amounts",
         {{"005", "10"}, {"007", ""}, {"008", "11.7"}, {"010", "117"}, {"011", "100"}, {"009", "17"}}, "007", 2, 2,
         {{"010", "0"}, {"011", "0"}, {"009", "0"}}},
        {"no amount decimals keeps the trailing point",
         {{"005", "10"}, {"013", "0.17"}, {"008", "11.7"}}, "008", 4, 0,
         {{"010", "117."}, {"015", "10.0000"}, {"011", "100."}, {"009", "17."}}},
        {"another column computes nothing", {{"005", "10"}, {"012", "x"}}, "012", 2, 2, {}},
    };
    for (const RecalcCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryLine line = lineOf(c.before);
        ly::recalcDeliveryLine(line, QString::fromLatin1(c.changed), c.priceDecimals, c.amountDecimals);
        Cells expected = c.before;
        for (auto it = c.after.begin(); it != c.after.end(); ++it)
            expected[it.key()] = it.value();
        // Covers the full column list, not just the cells a case names: a column absent from
        // expected compares as empty text, so a stray write fails too.
        for (const QString &code : ly::deliveryColumnCodes())
            EXPECT_EQ(line.cell(code), expected.value(code)) << code.toStdString();
    }
}

TEST(DeliveryLineMath, TheReferencePriceFollowsTheRateAndRefusesARateThatIsNotPositive)
{
    // With "0" the price is divided by the rate, 70 / 7 = 10; with "1" it is multiplied, 70 * 7 =
    // 490. An empty rate leaves 70, and a refused rate gives an empty result that must be tested
    // before it is dereferenced.
    const Decimal price(70);
    EXPECT_EQ(ly::referencePrice(price, QStringLiteral("7"), QStringLiteral("0"), 2)->toString(), QStringLiteral("10"));
    EXPECT_EQ(ly::referencePrice(price, QStringLiteral("7"), QStringLiteral("1"), 2)->toString(), QStringLiteral("490"));
    EXPECT_EQ(ly::referencePrice(price, QString(), QStringLiteral("0"), 2)->toString(), QStringLiteral("70"));
    EXPECT_FALSE(ly::referencePrice(price, QStringLiteral("0"), QStringLiteral("0"), 2));
    EXPECT_FALSE(ly::referencePrice(price, QStringLiteral("-2"), QStringLiteral("1"), 2));
}
