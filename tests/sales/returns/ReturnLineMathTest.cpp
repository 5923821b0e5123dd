/*
 * Tests the line arithmetic and the cell checks on lines built in memory. One table drives
 * recalcReturnLine with a single changed column and compares every column code afterwards, so a
 * cell changed by mistake shows up too. The other two tests pass lines to checkCell and look at
 * the message, the column it blames and the upper bound it applies, which is the received quantity
 * or, when known, the remainder.
 */
#include "db/Connection.h"
#include "sales/returns/ReturnLineRules.h"

#include <QMap>
#include <gtest/gtest.h>

using ly::ReturnLine;

namespace {

using Cells = QMap<QString, QString>;

struct RecalcCase {
    const char *name;
    Cells before;
    const char *changed;
    int priceDecimals;
    Cells after; // every other cell keeps its text
};

ReturnLine lineOf(const Cells &cells)
{
    ReturnLine l;
    // A code that setCell does not accept fails the test by name, so a mistyped column in a table
    // is noticed.
    for (auto it = cells.begin(); it != cells.end(); ++it)
        EXPECT_TRUE(l.setCell(it.key(), it.value())) << it.key().toStdString();
    return l;
}

} // namespace

// Q "006", PT "007", tax "008", whole "009", net "010", R "012", P "013"; amounts with 2 decimals.
TEST(ReturnLineMath, EachChangedColumnRecomputesTheLineAsTheTableSays)
{
    // First row: 3 * 11.3 = 33.90, 11.3 / 1.13 = 10.0000 at 4 price decimals, 3 * 10 = 30.00 net
    // and 33.90 - 30.00 = 3.90 tax. Working back from an amount, 113 / 10 = 11.30 and 11.30 / 1.13
    // = 10.00. With a rate of -1 the divisor 1 + R is 0, so P stays "4" and the net amount still
    // follows from it: 2 * 4 = 8.00, leaving 10.00 - 8.00 = 2.00 tax.
    const RecalcCase cases[] = {
        {"price with tax prices the quantity",
         {{"006", "3"}, {"007", "11.3"}, {"012", "0.13"}}, "007", 4,
         {{"009", "33.90"}, {"013", "10.0000"}, {"010", "30.00"}, {"008", "3.90"}}},
        {"price without tax gives the net amount, the tax, the price with tax and the total",
         {{"006", "3"}, {"013", "10"}, {"012", "0.13"}}, "013", 4,
         {{"010", "30.00"}, {"008", "3.90"}, {"007", "11.3000"}, {"009", "33.90"}}},
        {"quantity prices the line at both prices",
         {{"006", "3"}, {"007", "11.3"}, {"013", "10"}, {"012", "0.13"}}, "006", 4,
         {{"009", "33.90"}, {"010", "30.00"}, {"008", "3.90"}}},
        {"zero quantity zeroes the amounts",
         {{"006", "0"}, {"007", "11.3"}, {"013", "10"}, {"012", "0.13"}, {"009", "33.90"}}, "006", 4,
         {{"009", "0.00"}, {"010", "0.00"}, {"008", "0.00"}}},
        {"amount with tax without a quantity changes nothing",
         {{"006", ""}, {"009", "100"}, {"012", "0.13"}}, "009", 4, {}},
        {"amount with tax works back to both prices",
         {{"006", "10"}, {"009", "113"}, {"012", "0.13"}}, "009", 2,
         {{"007", "11.30"}, {"013", "10.00"}, {"010", "100.00"}, {"008", "13.00"}}},
        {"amount without tax works back to the prices and the total",
         {{"006", "10"}, {"010", "100"}, {"012", "0.13"}}, "010", 2,
         {{"013", "10.00"}, {"008", "13.00"}, {"007", "11.30"}, {"009", "113.00"}}},
        {"half-way amounts round away from zero",
         {{"006", "1"}, {"007", "0.125"}, {"012", "0"}}, "007", 4,
         {{"009", "0.13"}, {"013", "0.1250"}, {"010", "0.13"}, {"008", "0.00"}}},
        {"a tax rate of -1 divides by nothing: the price without tax keeps its text",
         {{"006", "2"}, {"007", "5"}, {"012", "-1"}, {"013", "4"}}, "007", 2,
         {{"009", "10.00"}, {"010", "8.00"}, {"008", "2.00"}}},
        {"the tax rate alone recomputes nothing", {{"006", "2"}, {"012", "0.2"}}, "012", 2, {}},
    };
    for (const RecalcCase &c : cases) {
        ReturnLine l = lineOf(c.before);
        ly::recalcReturnLine(l, QString::fromLatin1(c.changed), c.priceDecimals, 2);
        // Starts from the cells before and lays the listed changes over them: a column missing
        // from `after` must keep its text, and one named in neither must be empty.
        Cells expected = c.before;
        for (auto it = c.after.begin(); it != c.after.end(); ++it)
            expected.insert(it.key(), it.value());
        for (const QString &code : ly::returnColumnCodes())
            EXPECT_EQ(l.cell(code), expected.value(code)) << c.name << " " << code.toStdString();
    }
}

// The quantity and price checks read no table: a closed connection serves.
TEST(ReturnLineMath, QuantityAndPriceChecksRefuseInTheirOrder)
{
    ly::Connection closed;
    ly::ReturnContext ctx;
    ly::ReturnLineRules rules(closed, ctx);
    struct Case {
        const char *code;
        const char *received; // "005"
        const char *typed;
        const char *message;  // "" = accepted
    };
    // With 10 received, 12 is refused while 10 and 0 pass. A received quantity of "0" or an empty
    // one sets no upper bound, so 12 passes there.
    const Case cases[] = {
        {"006", "10", "12", "退货数量必须小于等于实收数量!"},
        {"006", "10", "10", ""},
        {"006", "10", "0", ""},
        {"006", "10", "-1", "退货数量必须大于等于0!"},
        {"006", "0", "12", ""},
        {"006", "", "12", ""},
        {"006", "10", "x", "数据格式有误!"},
        {"007", "", "-1", "含税单价必须大于等于0!"},
        {"009", "", "-1", "总金额必须大于等于0!"},
        {"010", "", "-1", "无税金额必须大于等于0!"},
        {"013", "", "-2", "不含税单价必须大于等于0!"},
        {"013", "", "1a", "数据格式有误!"},
    };
    for (const Case &c : cases) {
        // Only the received quantity and the cell under test are filled. No remainder is set, so
        // "005" is the bound.
        QVector<ReturnLine> lines{lineOf({{"005", QString::fromLatin1(c.received)},
                                          {QString::fromLatin1(c.code), QString::fromUtf8(c.typed)}})};
        const ly::BillOutcome o = rules.checkCell(lines, 0, QString::fromLatin1(c.code), {});
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.code << " " << c.typed;
        // The column is compared on a refusal only, where it must name the cell that was checked.
        if (!o) {
            EXPECT_EQ(o.column, QString::fromLatin1(c.code));
        }
    }
}

// A line filled from a delivery line is bounded by what is left of it, also when that is 0.
TEST(ReturnLineMath, AKnownRemainderBoundsTheQuantity)
{
    ly::Connection closed;
    ly::ReturnLineRules rules(closed, {});
    QVector<ReturnLine> lines{lineOf({{"005", "10"}, {"006", "7"}})};
    // With 6 left, 7 is refused although 10 were received, and exactly 6 passes.
    lines[0].remaining = ly::Decimal(6);
    EXPECT_EQ(rules.checkCell(lines, 0, u"006", {}).message, QStringLiteral("退货数量必须小于等于实收数量!"));
    lines[0].setCell(u"006", QStringLiteral("6"));
    EXPECT_TRUE(rules.checkCell(lines, 0, u"006", {}));
    // A remainder of 0 is a real bound and refuses 1, unlike a received quantity of 0 in the table
    // above, which limits nothing.
    lines[0].remaining = ly::Decimal(0);
    lines[0].setCell(u"006", QStringLiteral("1"));
    EXPECT_FALSE(rules.checkCell(lines, 0, u"006", {}));
}
