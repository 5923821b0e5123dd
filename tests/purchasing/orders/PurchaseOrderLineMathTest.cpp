/*
 * Checks, without a database, how an order line is recomputed after one of its cells changes and
 * how arrival dates are rewritten. Each case of the main table holds a line before the change, the
 * code of the changed cell and the line expected after it; lineOf loads the cells,
 * recalcPurchaseOrderLine works on them and cellsOf reads them back. Values are compared as text,
 * so trailing zeros count: computed prices carry four decimals and amounts two, while the tax is
 * not padded.
 */
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include <gtest/gtest.h>

using ly::PurchaseOrderLine;

namespace {

// A line's cells that the amounts touch: quantity, price with tax, amount
// with tax, price and amount without tax, tax.
struct Cells {
    QString qty, taxPrice, total, price, money, tax;
};

// Puts the values in without recalculating, so a case may start from amounts that do not agree
// with one another.
PurchaseOrderLine lineOf(const QString &cess, const Cells &c)
{
    PurchaseOrderLine l;
    l.Cess = cess;
    l.setCell(u"005", c.qty);
    l.setCell(u"006", c.taxPrice);
    l.setCell(u"007", c.total);
    l.PriceYb = c.price;
    l.MoneyYb = c.money;
    l.TaxMoneyYb = c.tax;
    return l;
}

Cells cellsOf(const PurchaseOrderLine &l)
{
    // Filled by position, so the sequence must match the fields of Cells.
    return {l.cell(u"005"), l.cell(u"006"), l.cell(u"007"), l.PriceYb, l.MoneyYb, l.TaxMoneyYb};
}

struct Case {
    const char *what;
    const char *cess; // percent
    Cells before;
    // The column taken as changed; it decides which cells are inputs and which are recomputed.
    const char *code;
    Cells after;
};

} // namespace

// Four price decimals, two amount decimals, as the account set of the example.
TEST(PurchaseOrderLineMath, RecomputesTheLineFromTheChangedCell)
{
    // Worked through the second case: 120 / 10 gives the price 12.0000, 120 / 1.13 gives 106.19,
    // and 120 - 106.19 leaves 13.81 tax. The price without tax is 12 / 1.13 = 10.6195; the rounded
    // 106.19 / 10 would give 10.6190, so it must not be the source. Where an input is missing or
    // zero, the cells that are emptied depend on the changed column.
    const Case cases[] = {
        {"price entered after the quantity, 13 %", "13", {"10", "11.3", "", "", "", ""}, "006",
         {"10", "11.3", "113.00", "10.0000", "100.00", "13"}},
        {"then the amount with tax", "13", {"10", "11.3", "120", "10.0000", "100.00", "13"}, "007",
         {"10", "12.0000", "120", "10.6195", "106.19", "13.81"}},
        {"quantity with a price: amount and split, price without tax kept", "13",
         {"5", "11.3", "113.00", "10.0000", "100.00", "13"}, "005",
         {"5", "11.3", "56.50", "10.0000", "50.00", "6.5"}},
        {"quantity without a price empties the amounts", "13", {"5", "", "113.00", "1", "2", "3"}, "005",
         {"5", "", "", "", "", ""}},
        {"price of 0 empties price, amount and the working values", "13", {"5", "0", "10", "1", "2", "3"}, "006",
         {"5", "", "", "", "", ""}},
        {"price without quantity empties quantity, price and amount only", "13", {"", "11.3", "10", "1", "2", "3"},
         "006", {"", "", "", "1", "2", "3"}},
        {"amount without quantity empties everything", "13", {"0", "11.3", "10", "1", "2", "3"}, "007",
         {"", "", "", "", "", ""}},
        {"amount of 0 with a quantity empties only the price", "13", {"4", "11.3", "0", "1", "2", "3"}, "007",
         {"4", "", "0", "1", "2", "3"}},
        {"material emptied: rate 0, price and amount carried over", "", {"10", "11.3", "113.00", "", "", ""}, "001",
         {"10", "11.3", "113.00", "11.3000", "113.00", "0"}},
        {"material with 17 % recomputes price and split", "17", {"10", "11.7", "117.00", "", "", ""}, "001",
         {"10", "11.7", "117.00", "10.0000", "100.00", "17"}},
        {"other columns change nothing", "13", {"1", "2", "3", "4", "5", "6"}, "009", {"1", "2", "3", "4", "5", "6"}},
    };
    for (const Case &c : cases) {
        const auto q = [](const char *s) { return QString::fromUtf8(s); };
        PurchaseOrderLine l = lineOf(q(c.cess), {c.before.qty, c.before.taxPrice, c.before.total, c.before.price,
                                                 c.before.money, c.before.tax});
        // A refused case ends the test, while the comparisons below go on and report each cell
        // that is off under the name of its case.
        ASSERT_TRUE(ly::recalcPurchaseOrderLine(l, QString::fromUtf8(c.code), 4, 2)) << c.what;
        const Cells got = cellsOf(l);
        EXPECT_EQ(got.qty, c.after.qty) << c.what;
        EXPECT_EQ(got.taxPrice, c.after.taxPrice) << c.what;
        EXPECT_EQ(got.total, c.after.total) << c.what;
        EXPECT_EQ(got.price, c.after.price) << c.what;
        EXPECT_EQ(got.money, c.after.money) << c.what;
        EXPECT_EQ(got.tax, c.after.tax) << c.what;
    }
}

TEST(PurchaseOrderLineMath, ARateThatCannotBeDividedOutIsRefusedAndChangesNothing)
{
    // At -100 % the divisor 1 + rate / 100 is 0, so no price without tax exists. The amount must
    // stay empty, although 10 × 5 = 50 could have been worked out before the division.
    PurchaseOrderLine l = lineOf(QStringLiteral("-100"), {QStringLiteral("10"), QStringLiteral("5"), {}, {}, {}, {}});
    const ly::BillOutcome o = ly::recalcPurchaseOrderLine(l, u"006", 4, 2);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, ly::kPoBadTaxRate);
    EXPECT_EQ(l.cell(u"007"), QString());
}

// An ancient date is no date (never the year 1900, which stands for none).
TEST(PurchaseOrderLineMath, ArrivalDatesAreRewrittenAndAncientOnesAreNoDate)
{
    // Accepted dates come back with dashes and two-digit months and days. 2024-02-30 is refused
    // because February 2024 ends on the 29th. Text that is no date gives an empty string, not an
    // error.
    const std::pair<const char *, const char *> cases[] = {
        {"2024-2-5", "2024-02-05"}, {"2024/12/31", "2024-12-31"}, {"1600-05-01", ""},
        {"2024-02-30", ""},         {"tomorrow", ""},             {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ly::normalizedArrivalDate(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}
