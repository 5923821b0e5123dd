/*
 * Pins down the arithmetic of an order line without a database. The main test is a table: each
 * case gives the cells before, what is edited and the cells expected afterwards, and runs either
 * recalcSalesOrderLine for a cell or applySalesMaterial for a chosen material. All columns are
 * compared after each case, so a cell that changes unexpectedly fails as well. The other tests
 * cover the reading and writing of number texts and the refusal of a material while the rate is
 * missing.
 */
#include "sales/orders/SalesOrderLineRules.h"

#include <QMap>
#include <gtest/gtest.h>

using ly::Decimal;
using ly::SalesOrderLine;

namespace {

using Cells = QMap<QString, QString>;

// The header texts that decide how a material's price is converted. Flag 0 divides by the rate, 68
// / 6.8 = 10.00; flag 1 multiplies, 68 x 6.8 = 462.40. With all three empty the line keeps the
// price it has.
struct Currency {
    QString name;
    QString rate;
    QString flag;
};

// Cells are keyed by column code. In the cases 005 is the quantity, 006 the price with tax, 007
// the tax, 008 the tax rate, 009 the amount with tax, 010 the net price, 011 the net amount, and
// 018 and 019 the purchase price and amount.
struct LineCase {
    const char *name;
    Cells before;
    const char *edited; // a column code, or "material"
    int priceDecimals;
    int amountDecimals;
    Cells after;        // cells expected afterwards; every other cell keeps its text
    Currency currency = {};
    ly::SalesMaterial material = {};
};

// A code the line does not know makes setCell fail, so a mistyped code in the table of cases is
// reported. Cells not listed keep the text of a new line.
SalesOrderLine lineOf(const Cells &cells)
{
    SalesOrderLine l;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        EXPECT_TRUE(l.setCell(it.key(), it.value())) << it.key().toStdString();
    return l;
}

// The blank at the end of MNumber must be gone once it reaches the line, and a Cess of 17 must
// arrive there as 0.17.
ly::SalesMaterial material68()
{
    ly::SalesMaterial m;
    m.MNumber = QStringLiteral("LM358 ");
    m.MName = QStringLiteral("运放");
    m.Model = QStringLiteral("LM358DR");
    m.SaleUnitName = QStringLiteral("PCS");
    m.fengzhuang = QStringLiteral("SOP8");
    m.baozhuang = QStringLiteral("TI");
    m.ConsultPrice = Decimal(68);
    m.Cess = Decimal(17);
    return m;
}

} // namespace

TEST(SalesOrderLineMath, NumberTextsOfCells)
{
    // A number is read from the start of the text up to the first character that does not fit:
    // 1,000 gives 1 because the comma ends it. Text without a leading number, empty text included,
    // gives 0.
    const std::vector<std::pair<QString, QString>> leading{
        {QString(), QStringLiteral("0")},         {QStringLiteral("  12.50abc"), QStringLiteral("12.5")},
        {QStringLiteral("-3"), QStringLiteral("-3")}, {QStringLiteral(".5"), QStringLiteral("0.5")},
        {QStringLiteral("abc"), QStringLiteral("0")}, {QStringLiteral("1,000"), QStringLiteral("1")},
        {QStringLiteral("7."), QStringLiteral("7")},
    };
    for (const auto &[text, number] : leading)
        EXPECT_EQ(ly::leadingDecimal(text).toString(), number) << text.toStdString();

    // With 0 decimals the point stays, so 117 becomes "117.". Halves round away from zero: 0.5
    // gives "1." and -2.345 gives -2.35.
    EXPECT_EQ(ly::fixedText(Decimal::fromString(u"117"), 0), QStringLiteral("117."));
    EXPECT_EQ(ly::fixedText(Decimal::fromString(u"0.5"), 0), QStringLiteral("1."));
    EXPECT_EQ(ly::fixedText(Decimal::fromString(u"-2.345"), 2), QStringLiteral("-2.35"));
    EXPECT_EQ(ly::fixedText(Decimal::fromString(u"0.5"), 2), QStringLiteral("0.50"));
}

// The edited cell decides the direction of the calculation and the edited amount keeps its typed
// text, as 117 does in the gross amount case. A quantity that is empty or 0 stops it, and a new
// tax rate alone recomputes nothing. Choosing a material for a line without a quantity sets the
// quantity to 1.
TEST(SalesOrderLineMath, RecomputesTheLineFromTheEditedCell)
{
    // Rounded values feed the next step. With quantity 3 and price 10: 3 x 10 = 30.00 with tax, 10
    // / 1.17 = 8.55, 3 x 8.55 = 25.65 net, 30.00 - 25.65 = 4.35 tax; dividing 30.00 by 1.17
    // directly would give 25.64. Backwards from a net amount of 100 for 4 pieces: net price 25.00,
    // tax 17.00, total 117.00, price with tax 117.00 / 4 = 29.25.
    const std::vector<LineCase> cases{
        {"quantity edited", {{"005", "10"}, {"006", "11.7"}, {"008", "0.17"}}, "005", 2, 2,
         {{"009", "117.00"}, {"010", "10.00"}, {"011", "100.00"}, {"007", "17.00"}}},
        {"net amount follows the rounded net price", {{"005", "3"}, {"006", "10"}, {"008", "0.17"}}, "006", 2, 2,
         {{"009", "30.00"}, {"010", "8.55"}, {"011", "25.65"}, {"007", "4.35"}}},
        {"net amount edited", {{"005", "4"}, {"011", "100"}, {"008", "0.17"}}, "011", 2, 2,
         {{"010", "25.00"}, {"007", "17.00"}, {"006", "29.25"}, {"009", "117.00"}}},
        {"gross amount edited", {{"005", "10"}, {"009", "117"}, {"008", "0.17"}}, "009", 2, 2,
         {{"009", "117"}, {"006", "11.70"}, {"010", "10.00"}, {"011", "100.00"}, {"007", "17.00"}}},
        {"net price edited", {{"005", "4"}, {"010", "25"}, {"008", "0.17"}}, "010", 2, 2,
         {{"011", "100.00"}, {"007", "17.00"}, {"006", "29.25"}, {"009", "117.00"}}},
        {"no decimals", {{"005", "1"}, {"006", "117"}, {"008", "0"}}, "005", 0, 0,
         {{"009", "117."}, {"010", "117."}, {"011", "117."}, {"007", "0."}}},
        {"no decimals rounds halves up", {{"005", "1"}, {"006", "0.5"}}, "006", 2, 0,
         {{"009", "1."}, {"010", "0.50"}, {"011", "1."}, {"007", "0."}}},
        {"quantity 0 changes nothing", {{"005", "0"}, {"006", "5"}, {"009", "9"}, {"008", "0.17"}}, "006", 2, 2, {}},
        {"empty quantity changes nothing", {{"011", "100"}, {"008", "0.17"}}, "011", 2, 2, {}},
        {"tax rate edited recomputes nothing", {{"005", "2"}, {"006", "10"}, {"008", "0.13"}}, "008", 2, 2, {}},
        {"purchase amount", {{"005", "4"}, {"018", "2.5"}}, "018", 2, 2, {{"019", "10.00"}}},
        {"purchase price 0 empties the purchase amount", {{"005", "4"}, {"018", "0"}, {"019", "8.00"}}, "018", 2, 2,
         {{"019", ""}}},
        {"material in a currency divided by its rate", {{"006", "99"}}, "material", 2, 2,
         {{"001", "LM358"}, {"002", "运放"}, {"003", "LM358DR"}, {"004", "PCS"}, {"021", "SOP8"}, {"016", "TI"},
          {"006", "10.00"}, {"008", "0.17"}, {"005", "1"}, {"009", "10.00"}, {"010", "8.55"}, {"011", "8.55"},
          {"007", "1.45"}},
         {"美元", "6.8", "0"}, material68()},
        {"material in a currency multiplied by its rate", {}, "material", 2, 2,
         {{"001", "LM358"}, {"002", "运放"}, {"003", "LM358DR"}, {"004", "PCS"}, {"021", "SOP8"}, {"016", "TI"},
          {"006", "462.40"}, {"008", "0.17"}, {"005", "1"}, {"009", "462.40"}, {"010", "395.21"}, {"011", "395.21"},
          {"007", "67.19"}},
         {"人民币", "6.8", "1"}, material68()},
        {"material without a currency keeps the price", {{"006", "3"}}, "material", 2, 2,
         {{"001", "LM358"}, {"002", "运放"}, {"003", "LM358DR"}, {"004", "PCS"}, {"021", "SOP8"}, {"016", "TI"},
          {"008", "0.17"}, {"005", "1"}, {"009", "3.00"}, {"010", "2.56"}, {"011", "2.56"}, {"007", "0.44"}},
         {}, material68()},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        SalesOrderLine line = lineOf(c.before);
        // Copied before the edit, as it supplies the expected text of each column the case does
        // not list.
        const SalesOrderLine original = line;
        if (QStringLiteral("material") == QLatin1StringView(c.edited)) {
            ly::SalesOrderHeader h;
            h.ForeignCurrName = c.currency.name;
            h.ExchRate = c.currency.rate;
            h.ConVertFlag = c.currency.flag;
            ly::SalesOrderContext ctx;
            ctx.priceDecimals = c.priceDecimals;
            ctx.amountDecimals = c.amountDecimals;
            ASSERT_TRUE(ly::applySalesMaterial(line, c.material, h, ctx));
        } else {
            ly::recalcSalesOrderLine(line, QString::fromLatin1(c.edited), c.priceDecimals, c.amountDecimals);
        }
        for (const QString &code : ly::salesOrderColumnCodes()) {
            // Asks contains() first because an expected empty text differs from an unlisted
            // column: with purchase price 0, column 019 must go from 8.00 to empty, not keep its
            // text.
            const QString expected = c.after.contains(code) ? c.after.value(code) : original.cell(code);
            EXPECT_EQ(line.cell(code), expected) << "column " << code.toStdString();
        }
    }
}

// Flag 0 divides by the rate, so a rate of zero has to be refused before any cell is written. The
// rate counts by its value: 0.00 and an empty text are refused just like 0.
TEST(SalesOrderLineMath, AMaterialIsRefusedItsPriceWhileTheRateIsEmptyOrZero)
{
    for (const QString &rate : {QString(), QStringLiteral("0"), QStringLiteral("0.00")}) {
        ly::SalesOrderHeader h;
        // The name matters: in the table above, a header without a currency accepts the material
        // although its rate is empty too.
        h.ForeignCurrName = QStringLiteral("美元");
        h.ExchRate = rate;
        h.ConVertFlag = QStringLiteral("0");
        SalesOrderLine line;
        // A price already in the line, to show that a refusal does not overwrite it.
        line.TaxUnitPrice = QStringLiteral("5");
        const ly::BillOutcome o = ly::applySalesMaterial(line, material68(), h, ly::SalesOrderContext{});
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, QStringLiteral("汇率不能为零!"));
        EXPECT_EQ(line.WareCode, QString()); // nothing of the material is taken
        EXPECT_EQ(line.TaxUnitPrice, QStringLiteral("5"));
    }
}
