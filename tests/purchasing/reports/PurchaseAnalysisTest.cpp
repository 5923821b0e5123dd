/*
 * Checks the purchase analyses against rows worked out by hand from the seeded documents. Each
 * database test walks a table of cases: a case adjusts a fresh filter, the query runs, and the
 * result rows are flattened to space-joined strings, so that one list comparison covers values,
 * blanks and rounding. The tests share the same seed, so one changed figure in the fixture can
 * move expectations in several tables. The tests of the bare calculations and of the quotation
 * modes use no database fixture.
 */
#include "purchasing/reports/PurchaseAnalysisFixture.h"

#include "purchasing/reports/PurchaseAnalyses.h"

#include <QStringList>
#include <algorithm>

using namespace ly;

namespace {

// An empty optional prints as "-", which keeps a missing figure apart from a real 0. A negative
// scale prints the value unrounded; otherwise it is rounded first, so 90 / 7 at scale 4 reads
// 12.8571.
QString text(const std::optional<Decimal> &d, int scale = -1)
{
    if (!d)
        return QStringLiteral("-");
    return scale < 0 ? d->toString() : d->rounded(scale).toString();
}

// Used where the order of the result rows is not part of the check. The expected lists must then
// be written in QString order, since they are not sorted themselves.
QStringList sorted(QStringList rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// A zero divisor gives the text 0.0000 for a share but an empty optional for a price. The last
// argument of priceQuotient decides about negative results: -10 / 2 is -5 with false and empty
// with true. The 10 / 3 check asks for at least 14 correct decimals before rounding.
TEST(PurchaseAnalysisFigures, SharesAndPricesNeverDivideByZero)
{
    EXPECT_EQ(sharePercent(Decimal(0), Decimal(0)), QStringLiteral("0.0000"));
    EXPECT_EQ(sharePercent(Decimal(-5), Decimal(200)), QStringLiteral("-2.5000"));
    EXPECT_EQ(sharePercent(Decimal(1), Decimal(3)), QStringLiteral("33.3333"));
    EXPECT_FALSE(priceQuotient(Decimal(10), Decimal(0), false));
    EXPECT_FALSE(priceQuotient(Decimal(-10), Decimal(2), true));
    EXPECT_EQ(priceQuotient(Decimal(-10), Decimal(2), false), Decimal(-5));
    EXPECT_EQ(priceQuotient(Decimal(10), Decimal(3), true)->rounded(14).toString(), QStringLiteral("3.33333333333333"));
}

// ---------------------------------------------------------------- integrated statistics

class DbPurchaseAnalysis : public PurchaseAnalysisDbTest {
protected:
    // Rows keep the order the query returned, so callers check that order as well. Empty code and
    // name still take their places in the join, which is why rows grouped by material begin with
    // two spaces.
    QStringList integration(IntegrationFilter f)
    {
        QStringList out;
        for (const IntegrationRow &r : queryIntegration(conn(), f))
            out << QStringList{r.groupCode, r.groupName, r.material, text(r.receivedQuantity), text(r.receivedMoney),
                               text(r.invoicedQuantity), text(r.invoicedMoneyYb), text(r.invoicedMoneyBb)}
                       .join(u' ');
        return out;
    }
};

TEST_F(DbPurchaseAnalysis, IntegrationSetsReceivedAgainstInvoicedForEachGrouping)
{
    // Returns and red invoices lower the sums; unaudited documents never count;
    // a side without documents stays empty ("-"), not 0; the original amount
    // of a group invoiced in dollars and in RMB is blank (its standard
    // amount adds them), one without a currency is in the standard one.
    struct Case {
        IntegrationGrouping grouping;
        QStringList rows;
    };
    // For S1 and M1, received is 10 - 1 = 9 for 90 and invoiced 10 - 2 = 8 for 80. D1 also takes
    // in the dollar invoice I2, so its M1 has 10 + 5 - 2 = 13 pieces, a blank original amount and
    // 100 + 70 - 20 = 150. For S2 and M2, 3 - 3 leaves a real 0 beside 30 - 6 = 24.
    const Case cases[] = {
        {IntegrationGrouping::Supplier,
         {"S1 艾睿电子 C1 - - 1 5 5", "S1 艾睿电子 M1 9 90 8 80 80", "S1 艾睿电子 M2 4 40 4 40 40",
          "S2 大联大 M1 6 84 5 10 70", "S2 大联大 M2 - - 0 24 24"}},
        {IntegrationGrouping::Department,
         {"D1 采购一部 C1 - - 1 5 5", "D1 采购一部 M1 9 90 13 - 150", "D1 采购一部 M2 4 40 4 40 40",
          "D2 采购二部 M1 6 84 - - -", "D2 采购二部 M2 - - 0 24 24"}},
        {IntegrationGrouping::Person,
         {"B1 王采购 C1 - - 1 5 5", "B1 王采购 M1 9 90 8 80 80", "B1 王采购 M2 4 40 4 40 40",
          "B2 李采购 M1 6 84 5 10 70", "B2 李采购 M2 - - 0 24 24"}},
        {IntegrationGrouping::Material, {"  C1 - - 1 5 5", "  M1 15 174 13 - 150", "  M2 4 40 4 64 64"}},
    };
    for (const Case &c : cases) {
        IntegrationFilter f;
        // The range spans the whole month and so excludes none of the seeded documents.
        f.dateFrom = QDate(2024, 3, 1);
        f.dateTo = QDate(2024, 3, 31);
        f.grouping = c.grouping;
        EXPECT_EQ(integration(f), c.rows) << int(c.grouping);
        // The grid code is built from the numeric value of the enum, so renumbering the groupings
        // would change the codes too.
        EXPECT_EQ(integrationGridCode(c.grouping), QStringLiteral("Cg_Integration%1").arg(int(c.grouping)));
    }
}

TEST_F(DbPurchaseAnalysis, IntegrationConditionsAreTypedAndBound)
{
    struct Case {
        const char *name;
        std::function<void(IntegrationFilter &)> set;
        QStringList rows;
    };
    // From 5 to 6 March, both ends included, just I1 and the return R3 remain, hence -1 for -10
    // received against 10 for 100 invoiced. As a wildcard, "0_" would match the classes 01, 02 and
    // 03, and the quoted text would select every supplier if it were pasted into the SQL; both
    // must come back empty.
    const Case cases[] = {
        {"dates bound both kinds", [](IntegrationFilter &f) { f.dateFrom = QDate(2024, 3, 5); f.dateTo = QDate(2024, 3, 6); },
         {"  C1 - - 1 5 5", "  M1 -1 -10 10 100 100", "  M2 - - 4 40 40"}},
        {"buyer", [](IntegrationFilter &f) { f.person = QStringLiteral("B2"); },
         {"  M1 6 84 5 10 70", "  M2 - - 0 24 24"}},
        {"class and its subclasses", [](IntegrationFilter &f) { f.purSort = QStringLiteral("01"); },
         {"  M1 15 174 13 - 150"}},
        {"an underscore in the class is no wildcard", [](IntegrationFilter &f) { f.purSort = QStringLiteral("0_"); }, {}},
        {"a quote is a value", [](IntegrationFilter &f) { f.supplier = QStringLiteral("S1' OR '1'='1"); }, {}},
        {"supplier and material", [](IntegrationFilter &f) { f.supplier = QStringLiteral("S2"); f.material = QStringLiteral("M1"); },
         {"  M1 6 84 5 10 70"}},
    };
    for (const Case &c : cases) {
        IntegrationFilter f;
        // The grouping is set before the case runs, so a condition could still override it.
        // Grouping by material keeps the expected lists short.
        f.grouping = IntegrationGrouping::Material;
        c.set(f);
        EXPECT_EQ(integration(f), c.rows) << c.name;
    }
    // Calls the procedure by name, past the typed filter, to show that a last argument of 5 is
    // refused with an exception and does not yield an empty result.
    EXPECT_THROW(conn().callProc(QStringLiteral("CG_SP_Integration"), {QVariant(), QVariant(), "", "", "", "", "", "", 5}),
                 std::invalid_argument);
}

// ---------------------------------------------------------------- money share

TEST_F(DbPurchaseAnalysis, FundShareDividesTheStandardCurrencyTotalByMaterial)
{
    struct Case {
        const char *name;
        std::function<void(FundShareFilter &)> set;
        QStringList rows;
    };
    // The divisor is the total of the rows left after filtering. Unfiltered it is 5 + 150 + 64 =
    // 219, so M1 has 150 / 219 = 68.4932 percent; for S2 alone it is 70 + 24 = 94, so M1 has
    // 74.4681. On 15 March the amount and the total are both -20, and the signs cancel to
    // 100.0000.
    const Case cases[] = {
        {"all audited lines, red ones lowering the sums; dollars and RMB add no original amount",
         [](FundShareFilter &) {}, {"C1 1 5 5 2.2831", "M1 13 - 150 68.4932", "M2 4 64 64 29.2237"}},
        {"one supplier", [](FundShareFilter &f) { f.supplier = QStringLiteral("S2"); },
         {"M1 5 10 70 74.4681", "M2 0 24 24 25.5319"}},
        {"a red invoice alone gives a negative amount and share", [](FundShareFilter &f) { f.dateFrom = f.dateTo = QDate(2024, 3, 15); },
         {"M1 -2 -20 -20 100.0000"}},
        {"class prefix", [](FundShareFilter &f) { f.purSort = QStringLiteral("0"); },
         {"C1 1 5 5 2.2831", "M1 13 - 150 68.4932", "M2 4 64 64 29.2237"}},
        {"one currency", [](FundShareFilter &f) { f.currency = QStringLiteral("USD"); }, {"M1 5 10 70 100.0000"}},
        {"nothing matches", [](FundShareFilter &f) { f.department = QStringLiteral("D9"); }, {}},
    };
    for (const Case &c : cases) {
        FundShareFilter f;
        c.set(f);
        QStringList got;
        for (const FundShareRow &r : queryFundShare(conn(), f))
            got << QStringList{r.material, text(r.quantity), text(r.moneyYb), text(r.moneyBb), r.share}.join(u' ');
        // The case name is printed on a mismatch, as the loop gives no other hint of which filter
        // failed.
        EXPECT_EQ(sorted(got), c.rows) << c.name;
    }
}

// ---------------------------------------------------------------- order material

TEST_F(DbPurchaseAnalysis, OrderMaterialSharesEachMaterialAmongItsSuppliers)
{
    struct Case {
        const char *name;
        OrderCloseState close;
        QString type;
        QStringList rows;
    };
    // Shares are taken within one material: M1 totals 10 + 90 = 100, so S1 holds 10 percent and S2
    // 90. Filtering out either order leaves the other with 100. The unaudited O3 appears in no
    // case, not even under All.
    const Case cases[] = {
        // 3 for 10 averages 3.3333; a quantity sum of 0 leaves the average empty.
        {"all", OrderCloseState::All, {}, {"S1 M1 3 10 3.3333 10.0000", "S2 M1 7 90 12.8571 90.0000", "S2 M2 0 0 - 0.0000"}},
        {"open", OrderCloseState::Open, {}, {"S1 M1 3 10 3.3333 100.0000", "S2 M2 0 0 - 0.0000"}},
        {"closed", OrderCloseState::Closed, {}, {"S2 M1 7 90 12.8571 100.0000"}},
        {"order type", OrderCloseState::All, QStringLiteral("02"), {"S2 M1 7 90 12.8571 100.0000"}},
    };
    for (const Case &c : cases) {
        OrderMaterialFilter f;
        f.close = c.close;
        // An empty type sets no condition, so the first three cases cover both order types.
        f.orderType = c.type;
        QStringList got;
        // The average is rounded to 4 places for printing, because 10 / 3 and 90 / 7 do not end.
        for (const OrderMaterialRow &r : queryOrderMaterial(conn(), f))
            got << QStringList{r.supplier, r.material, text(r.quantity), text(r.money), text(r.averagePrice, 4), r.share}
                       .join(u' ');
        EXPECT_EQ(sorted(got), c.rows) << c.name;
    }
}

// ---------------------------------------------------------------- supplier prices

TEST_F(DbPurchaseAnalysis, SupplierPricesSetSuppliersOfAMaterialSideBySide)
{
    struct Case {
        const char *name;
        std::function<void(SupplierPriceFilter &)> set;
        QStringList rows;
    };
    // M1 totals 80 + 70 = 150, giving S1 53.3333 percent and S2 46.6667; with S2 alone the total
    // shrinks to 70 and the share becomes 100. The lone red invoice still has a price, as -20 / -2
    // = 10. The first invoice dates from 5 March, so a to-date of 4 March finds nothing.
    const Case cases[] = {
        // S2's M2: a blue and a red invoice cancel the quantity, so no price.
        {"all", [](SupplierPriceFilter &) {},
         {"S1 C1 1 5 5 100.0000", "S1 M1 8 80 10 53.3333", "S1 M2 4 40 10 62.5000", "S2 M1 5 70 14 46.6667",
          "S2 M2 0 24 - 37.5000"}},
        {"one material", [](SupplierPriceFilter &f) { f.material = QStringLiteral("M1"); },
         {"S1 M1 8 80 10 53.3333", "S2 M1 5 70 14 46.6667"}},
        {"a supplier chosen holds the whole material", [](SupplierPriceFilter &f) { f.supplier = QStringLiteral("S2"); f.material = QStringLiteral("M1"); },
         {"S2 M1 5 70 14 100.0000"}},
        {"a red invoice alone keeps its price", [](SupplierPriceFilter &f) { f.dateFrom = QDate(2024, 3, 15); f.dateTo = QDate(2024, 3, 15); },
         {"S1 M1 -2 -20 10 100.0000"}},
        {"to-date alone", [](SupplierPriceFilter &f) { f.dateTo = QDate(2024, 3, 4); }, {}},
    };
    for (const Case &c : cases) {
        SupplierPriceFilter f;
        c.set(f);
        QStringList got;
        // Average prices are compared unrounded, which works because the seeded quotients come out
        // even, such as 80 / 8 and 70 / 5. A seed change that leaves a remainder would need a
        // scale here.
        for (const SupplierPriceRow &r : querySupplierPrices(conn(), f))
            got << QStringList{r.supplier, r.material, text(r.quantity), text(r.money), text(r.averagePrice), r.share}
                       .join(u' ');
        EXPECT_EQ(sorted(got), c.rows) << c.name;
    }
}

// ---------------------------------------------------------------- material prices

TEST_F(DbPurchaseAnalysis, MaterialPricesSetCostWithChargesAgainstTheReferenceCost)
{
    struct Case {
        const char *name;
        std::function<void(MaterialPriceFilter &)> set;
        QStringList rows;
    };
    // M1 costs 150 + 6 = 156 with charges against 13 * 11 = 143, a difference of 13. For S2 it is
    // 70 against 5 * 11 = 55. A material without a reference cost counts as 0 there, so its whole
    // cost becomes the difference. The class must match from its first character: "1" does not
    // find 0101.
    const Case cases[] = {
        // material, amount, charges, with charges, at reference cost, difference
        {"all", [](MaterialPriceFilter &) {}, {"C1 5 0 5 0 5", "M1 150 6 156 143 13", "M2 64 0 64 0 64"}},
        {"one supplier", [](MaterialPriceFilter &f) { f.supplier = QStringLiteral("S2"); },
         {"M1 70 0 70 55 15", "M2 24 0 24 0 24"}},
        {"class prefix", [](MaterialPriceFilter &f) { f.purSort = QStringLiteral("01"); }, {"M1 150 6 156 143 13"}},
        {"a class that merely contains the code", [](MaterialPriceFilter &f) { f.purSort = QStringLiteral("1"); }, {}},
    };
    for (const Case &c : cases) {
        MaterialPriceFilter f;
        c.set(f);
        QStringList got;
        // The last three figures are computed by the row object from its own fields, so this loop
        // tests that arithmetic together with the query.
        for (const MaterialPriceRow &r : queryMaterialPrices(conn(), f))
            got << QStringList{r.material, text(r.money), text(r.charges), r.costWithCharges().toString(),
                               r.costAtReference().toString(), r.difference().toString()}
                       .join(u' ');
        EXPECT_EQ(sorted(got), c.rows) << c.name;
    }
}

// ---------------------------------------------------------------- quotation comparison

TEST_F(DbPurchaseAnalysis, QuotationsAreSetAgainstTheFiguresOfTheirOwnMaterial)
{
    struct Case {
        const char *name;
        std::function<void(QuotationFilter &)> set;
        QStringList rows;
    };
    // request line supplier material price ref avg low -ref -avg -low
    const Case cases[] = {
        // M2's unpriced line counts in neither figure, so 5 is its lowest.
        {"all",
         [](QuotationFilter &) {},
         {"1 1 艾睿电子 M1 10 11 12 10 -1 -2 0", "2 1 大联大 M1 12 11 12 10 1 0 2", "2 2 大联大 M2 0 0 5 5 0 -5 -5",
          "3 1 艾睿电子 M1 14 11 12 10 3 2 4", "3 2 艾睿电子 M2 5 0 5 5 5 0 0"}},
        {"one request by its whole number", [](QuotationFilter &f) { f.requestNumber = QStringLiteral("XJ002"); },
         {"2 1 大联大 M1 12 11 12 12 1 0 0", "2 2 大联大 M2 0 0 - - 0 0 0"}},
        {"dates", [](QuotationFilter &f) { f.dateFrom = QDate(2024, 3, 2); f.dateTo = QDate(2024, 3, 2); },
         {"2 1 大联大 M1 12 11 12 12 1 0 0", "2 2 大联大 M2 0 0 - - 0 0 0"}},
        {"class", [](QuotationFilter &f) { f.purSort = QStringLiteral("02"); },
         {"2 2 大联大 M2 0 0 5 5 0 -5 -5", "3 2 艾睿电子 M2 5 0 5 5 5 0 0"}},
        {"a part of a number matches nothing", [](QuotationFilter &f) { f.requestNumber = QStringLiteral("XJ00"); }, {}},
    };
    for (const Case &c : cases) {
        QuotationFilter f;
        c.set(f);
        QStringList got;
        for (const QuotationRow &r : queryQuotations(conn(), f))
            got << QStringList{QString::number(r.requestId), QString::number(r.lineId), r.supplierName, r.material,
                               text(r.price), r.consultCost.toString(), text(r.average, 4), text(r.lowest),
                               r.toReference().toString(), r.toAverage().rounded(4).toString(),
                               r.toLowest().toString()}
                       .join(u' ');
        // Compared without sorting, so the order by request and then by line is checked as well.
        EXPECT_EQ(got, c.rows) << c.name;
    }
    // The lookup returns an optional; the ASSERT stops the test before an empty one would be
    // dereferenced.
    const std::optional<PurchaseMaterial> m1 = findPurchaseMaterial(conn(), QStringLiteral("M1"));
    ASSERT_TRUE(m1);
    EXPECT_EQ(QStringList({m1->code, m1->name, m1->model, m1->unit}), QStringList({"M1", "LM358", "SOP8", "PCS"}));
    EXPECT_FALSE(findPurchaseMaterial(conn(), QStringLiteral("M9")));
}

TEST(PurchaseQuotationModes, EachModeShowsItsFigureColumns)
{
    struct Case {
        const char *item;
        const char *header;
        QStringList shown;
    };
    // The item text is matched with surrounding spaces ignored, and an empty text falls back to
    // the comparison with the lowest price. A single comparison shows two keys, while the first
    // mode shows all six.
    const Case cases[] = {
        {"全部", "全部", {"005", "006", "007", "008", "009", "010"}},
        {" 与参考报价比 ", "与参考报价比", {"005", "008"}},
        {"与平均报价比", "与平均报价比", {"006", "009"}},
        {"与最小报价比", "与最小报价比", {"007", "010"}},
        {"", "与最小报价比", {"007", "010"}},
    };
    for (const Case &c : cases) {
        const QuotationMode mode = quotationModeOf(QString::fromUtf8(c.item));
        EXPECT_EQ(quotationModeText(mode), QString::fromUtf8(c.header)) << c.item;
        EXPECT_EQ(quotationShownKeys(mode), c.shown) << c.item;
        // Shown and hidden keys together must equal the full list exactly, so a key that is
        // missing from both or present in both fails the check.
        QStringList all = quotationShownKeys(mode) + quotationHiddenKeys(mode);
        all.sort();
        EXPECT_EQ(all, (QStringList{"005", "006", "007", "008", "009", "010"})) << c.item;
    }
}
