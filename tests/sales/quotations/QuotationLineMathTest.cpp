/*
 * Checks the arithmetic of a quotation line and the conversion of a standard price into the
 * quotation's currency. Both tests run a table of cases through one function without a database,
 * comparing exact texts so that rounding and the number of decimals count too.
 */
#include "sales/quotations/QuotationLineRules.h"

#include <QMap>
#include <gtest/gtest.h>

using ly::Decimal;
using ly::QuotationLine;

namespace {

using Cells = QMap<QString, QString>;

// Builds a line from codes and texts; a code that setCell refuses fails the test instead of being
// dropped.
QuotationLine lineOf(const Cells &cells)
{
    QuotationLine l;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        EXPECT_TRUE(l.setCell(it.key(), it.value())) << it.key().toStdString();
    return l;
}

} // namespace

TEST(QuotationLineMath, EditedCellsRecomputeTheLineFromRoundedSteps)
{
    // after lists only the cells that differ from before; the rest must stay as they were.
    struct Case {
        const char *name;
        Cells before;
        const char *edited;
        int decimals;
        Cells after;
    };
    const Cells q3{{QStringLiteral("005"), QStringLiteral("3")}, {QStringLiteral("008"), QStringLiteral("0.17")}};
    // Takes the cells by value, so q3 itself stays unchanged for the next case.
    const auto with = [](Cells c, const QString &code, const QString &text) {
        c.insert(code, text);
        return c;
    };
    // Case one: 3 x 11.7 = 35.10, 35.10 / 1.17 = 30.00 net, 10.00 each, tax 5.10. In case two 100
    // / 3 is rounded to 33.33, yet the typed 100 stays instead of turning into 99.99. With
    // quantity 0 there is nothing to divide by, and the line is left alone.
    const std::vector<Case> cases{
        {"price with tax", with(q3, QStringLiteral("006"), QStringLiteral("11.7")), "006", 2,
         {{QStringLiteral("009"), QStringLiteral("35.10")}, {QStringLiteral("010"), QStringLiteral("10.00")},
          {QStringLiteral("011"), QStringLiteral("30.00")}, {QStringLiteral("007"), QStringLiteral("5.10")}}},
        {"amount without tax", with(q3, QStringLiteral("011"), QStringLiteral("100")), "011", 2,
         {{QStringLiteral("010"), QStringLiteral("33.33")}, {QStringLiteral("007"), QStringLiteral("17.00")},
          {QStringLiteral("006"), QStringLiteral("39.00")}, {QStringLiteral("009"), QStringLiteral("117.00")}}},
        {"amount with tax works back to the price", with(q3, QStringLiteral("009"), QStringLiteral("35.1")), "009", 2,
         {{QStringLiteral("006"), QStringLiteral("11.70")}, {QStringLiteral("010"), QStringLiteral("10.00")},
          {QStringLiteral("011"), QStringLiteral("30.00")}, {QStringLiteral("007"), QStringLiteral("5.10")}}},
        {"price without tax", with(q3, QStringLiteral("010"), QStringLiteral("10")), "010", 2,
         {{QStringLiteral("011"), QStringLiteral("30.00")}, {QStringLiteral("007"), QStringLiteral("5.10")},
          {QStringLiteral("006"), QStringLiteral("11.70")}, {QStringLiteral("009"), QStringLiteral("35.10")}}},
        {"zero decimals end in the point", with(q3, QStringLiteral("011"), QStringLiteral("100")), "011", 0,
         {{QStringLiteral("010"), QStringLiteral("33.")}, {QStringLiteral("007"), QStringLiteral("17.")},
          {QStringLiteral("006"), QStringLiteral("39.")}, {QStringLiteral("009"), QStringLiteral("117.")}}},
        {"no quantity, nothing moves",
         {{QStringLiteral("005"), QStringLiteral("0")}, {QStringLiteral("006"), QStringLiteral("5")}}, "006", 2, {}},
        {"tax and rate cells recompute nothing", with(q3, QStringLiteral("006"), QStringLiteral("11.7")), "007", 2, {}},
    };
    for (const Case &c : cases) {
        QuotationLine line = lineOf(c.before);
        ly::recalcQuotationLine(line, QString::fromLatin1(c.edited), c.decimals, c.decimals);
        // The edited cell is expected as typed, such as "11.7", not padded to "11.70".
        Cells expected = c.before;
        for (auto it = c.after.begin(); it != c.after.end(); ++it)
            expected.insert(it.key(), it.value());
        // Goes through every column code, so a cell changed by mistake fails as well; a code
        // missing from expected stands for an empty cell.
        for (const QString &code : ly::quotationColumnCodes())
            EXPECT_EQ(line.cell(code), expected.value(code)) << c.name << " " << code.toStdString();
    }
}

TEST(QuotationLineMath, StandardPricesTurnIntoTheQuotationsCurrency)
{
    struct Case {
        const char *currency, *rate, *flag;
        bool ok;
        std::optional<QString> price;
    };
    // The reverse of the audit's conversion: flag "0" divides, 70 / 7 = 10.00, and flag "1"
    // multiplies, 70 x 0.14 = 9.80. An empty rate is refused like zero and negative ones.
    const std::vector<Case> cases{
        {"美元", "7", "0", true, QStringLiteral("10.00")},
        {"港币", "0.14", "1", true, QStringLiteral("9.80")},
        {"", "7", "0", true, std::nullopt}, // no currency: no price
        {"美元", "0", "0", false, std::nullopt},
        {"美元", "-2", "1", false, std::nullopt},
        {"美元", "", "0", false, std::nullopt},
    };
    for (const Case &c : cases) {
        ly::QuotationHeader h;
        // The code X is set even where the name is empty, so it is the missing name that leaves
        // the price out.
        h.setField(ly::QFieldCurrency, QString::fromUtf8(c.currency), QStringLiteral("X"));
        h.setField(ly::QFieldExchangeRate, QString::fromLatin1(c.rate), QString::fromLatin1(c.flag));
        // New for each case, so a price from the case before cannot pass for this one's. It must
        // stay empty on a refusal.
        std::optional<QString> price;
        const ly::BillOutcome o = ly::quotationCurrencyPrice(Decimal(70), h, 2, price);
        EXPECT_EQ(bool(o), c.ok) << c.rate;
        if (!c.ok) {
            EXPECT_EQ(o.message, QStringLiteral("汇率必须大于零!"));
        }
        EXPECT_EQ(price, c.price) << c.rate;
    }
}
