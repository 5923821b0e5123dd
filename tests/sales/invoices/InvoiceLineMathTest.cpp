/*
 * Runs the invoice line arithmetic, the cell and date refusals, the quantity split and the kind
 * lookup against tables of expected texts. The line and cell tests take the same path: a kind's
 * column map turns a code into a column, and that column goes to the recalculation or the cell
 * check. Results are compared as text, so a change in rounding shows up as well as a wrong value.
 * One code can mean different columns in different kinds, so it has to be looked up in the kind
 * under test.
 */
#include "sales/invoices/InvoiceKind.h"

#include <gtest/gtest.h>

using ly::Decimal;
using ly::InvoiceLineNumbers;

namespace {

// Going through text keeps a value such as 0.17 exact; a double literal would bring binary
// rounding into the sums.
Decimal d(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

} // namespace

// Each case edits one driver cell of a line and reads the whole line back.
TEST(InvoiceLineMath, AnEditedDriverCellRecomputesTheLineFromRoundedSteps)
{
    struct Case {
        const char *name;
        const char *code;
        // The members stand in the order quantity, price with tax, total, tax, amount, tax rate,
        // price without tax. The expected texts below leave out quantity and rate. A price or
        // amount given as {} prints as 0.
        InvoiceLineNumbers in;
        // price with tax, total, tax, amount, price without tax
        const char *taxPrice, *whole, *tax, *net, *price;
        int amountDecimals = 2;
    };
    // The first row shows the order of rounding: 10 / 1.17 gives 8.55, times 3 is 25.65, and the
    // tax is the rest, 30 - 25.65 = 4.35. Dividing the total directly would give 25.64. In the
    // last row the amounts have no decimals: 31.2 becomes 31, 3 x 8.89 = 26.67 becomes 27, and the
    // tax is 31 - 27 = 4.
    const Case cases[] = {
        {"price with tax: the net amount comes from the rounded net price", "006",
         {d("3"), d("10"), {}, {}, {}, d("0.17"), {}}, "10", "30", "4.35", "25.65", "8.55"},
        {"amount without tax", "010", {d("4"), {}, {}, {}, d("100"), d("0.13"), {}}, "28.25", "113", "13", "100", "25"},
        {"price without tax", "012", {d("2"), {}, {}, {}, {}, d("0.13"), d("50")}, "56.5", "113", "13", "100", "50"},
        {"total with tax", "007", {d("3"), {}, d("30"), {}, {}, d("0.17"), {}}, "10", "30", "4.35", "25.65", "8.55"},
        {"a blank price with tax counts 0", "006", {d("3"), {}, d("9"), d("1"), d("8"), d("0.17"), d("5")}, "0", "0",
         "0", "0", "0"},
        {"a total without quantity changes nothing", "007", {{}, d("1"), d("30"), d("2"), d("3"), d("0.17"), d("4")},
         "1", "30", "2", "3", "4"},
        {"an amount without quantity changes nothing", "010", {{}, d("1"), d("5"), d("2"), d("30"), d("0.17"), d("4")},
         "1", "5", "2", "30", "4"},
        {"the tax rate drives nothing", "011", {d("3"), d("10"), d("30"), d("4.35"), d("25.65"), d("0.2"), d("8.55")},
         "10", "30", "4.35", "25.65", "8.55"},
        {"amounts without decimals", "006", {d("3"), d("10.4"), {}, {}, {}, d("0.17"), {}}, "10.4", "31", "4", "27",
         "8.89", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceLineNumbers l = c.in;
        ly::recalcInvoiceLine(l, ly::ordinaryInvoice().columns.columnOf(QString::fromLatin1(c.code)), 2, c.amountDecimals);
        EXPECT_EQ(l.taxUnitPrice.toString(), QString::fromLatin1(c.taxPrice));
        EXPECT_EQ(l.wholeMoney.toString(), QString::fromLatin1(c.whole));
        EXPECT_EQ(l.taxMoney.toString(), QString::fromLatin1(c.tax));
        EXPECT_EQ(l.invoiceMoney.toString(), QString::fromLatin1(c.net));
        EXPECT_EQ(l.unitPrice.toString(), QString::fromLatin1(c.price));
    }
}

TEST(InvoiceLineMath, TheCellCheckTellsNegativesBeforeMalformedNumbers)
{
    // Codes 005 and 011 pass whatever is typed here, even -3 and abc, since the ordinary kind does
    // not refuse these texts in those columns. A cell of blanks passes too.
    const struct {
        const char *code, *text, *refusal;
    } cases[] = {
        {"006", "-5", "含税单价必须大于等于0!"}, {"007", "-1", "总金额必须大于等于0!"},
        {"010", "-0.5", "无税金额必须大于等于0!"}, {"012", "-3", "不含税单价必须大于等于0!"},
        {"012", "1,2x", "数据格式有误!"},        {"006", "1.2.3", "数据格式有误!"},
        {"006", "  ", nullptr},                  {"007", "12.5", nullptr},
        {"005", "-3", nullptr},                  {"011", "abc", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text);
        const auto r = ly::invoiceCellRefusal(ly::ordinaryInvoice().columns.columnOf(QString::fromLatin1(c.code)),
                                              QString::fromLatin1(c.text));
        // value_or turns a missing refusal into an empty text, so the case fails with a readable
        // comparison where reading an empty optional would be undefined. The text streamed in the
        // other branch is read only when that expectation fails, that is, when r holds a value.
        if (c.refusal)
            EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal));
        else
            EXPECT_FALSE(r.has_value()) << r->toStdString();
    }
}

// The red ordinary window reads a price or amount that starts with a minus
// as below zero, whatever follows; the blue one only a negative number.
TEST(InvoiceLineMath, TheRedOrdinaryKindReadsABareMinusAsBelowZero)
{
    // The text -0 is the exception to the bare minus rule: it reads as the number zero and passes.
    // The last two rows set the blue kind beside the red one: -5 is below zero there too, but -x
    // is a malformed number.
    const struct {
        const ly::InvoiceKind *kind;
        const char *code, *text, *refusal; // nullptr: passes
    } cases[] = {
        {&ly::redOrdinaryInvoice(), "006", "-5", "含税单价必须大于等于0!"},
        {&ly::redOrdinaryInvoice(), "006", "-", "含税单价必须大于等于0!"},
        {&ly::redOrdinaryInvoice(), "006", "-x", "含税单价必须大于等于0!"},
        {&ly::redOrdinaryInvoice(), "012", "-.", "不含税单价必须大于等于0!"},
        {&ly::redOrdinaryInvoice(), "006", "-0", nullptr},
        {&ly::redOrdinaryInvoice(), "006", "1.2.3", "数据格式有误!"},
        {&ly::ordinaryInvoice(), "006", "-5", "含税单价必须大于等于0!"},
        {&ly::ordinaryInvoice(), "006", "-x", "数据格式有误!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind->billCode.toStdString() + " " + c.code + " " + c.text);
        const auto r = ly::invoiceCellRefusal(c.kind->columns.columnOf(QString::fromLatin1(c.code)),
                                              QString::fromLatin1(c.text), c.kind->plainTexts, c.kind->minusIsNegative);
        if (c.refusal)
            EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal));
        else
            EXPECT_FALSE(r.has_value()) << r->toStdString();
    }
}

TEST(InvoiceLineMath, MergedLinesShareTheTotalByQuantityAndAddUpExactly)
{
    const auto texts = [](const QVector<Decimal> &v) {
        QStringList s;
        for (const Decimal &x : v)
            s << x.toString();
        return s;
    };
    // The last share takes what the rounded ones leave: 100 - 33.33 - 33.33 = 33.34. Rounding all
    // three would lose a cent.
    EXPECT_EQ(texts(ly::splitByQuantity(d("100"), {d("1"), d("1"), d("1")}, 2)),
              (QStringList{"33.33", "33.33", "33.34"}));
    EXPECT_EQ(texts(ly::splitByQuantity(d("-117"), {d("-4"), d("-6")}, 2)), (QStringList{"-46.8", "-70.2"}));
    // Quantities that sum to zero give no ratio to share by; the first line gets 0 and the last
    // the whole 5.
    EXPECT_EQ(texts(ly::splitByQuantity(d("5"), {d("0"), d("0")}, 2)), (QStringList{"0", "5"}));
    EXPECT_TRUE(ly::splitByQuantity(d("5"), {}, 2).isEmpty());
}

TEST(InvoiceKinds, FourKindsDifferOnlyInTheirValues)
{
    const struct {
        const char *bill;
        int type, red, sign;
        const char *form, *check, *voidRight, *picker;
    } cases[] = {
        {"1404", 0, 0, 1, "Xs_I_InvoiceBill", "Xs_I_InvoiceBillCheck", "Xs_I_InvoiceBillZf", "选择发货单"},
        {"1405", 0, 1, -1, "Xs_I_RedInvoice", "Xs_I_RedInvoiceCheck", "Xs_I_RedInvoiceZf", "选择退货单"},
        {"1406", 1, 0, 1, "Xs_I_UseInvoice", "Xs_I_UseInvoiceCheck", "Xs_I_UseInvoiceZf", "选择发货单"},
        {"1407", 1, 1, -1, "Xs_I_UseRedInvoice", "Xs_I_UseRedInvoiceCheck", "Xs_I_UseRedInvoiceZf", "选择退货单"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bill);
        const ly::InvoiceKind *k = ly::invoiceKindOf(QString::fromLatin1(c.bill));
        ASSERT_NE(k, nullptr);
        // The addresses are compared: both lookups must hand out the same object, not an equal
        // copy.
        EXPECT_EQ(&ly::invoiceKindOf(c.type, c.red), k);
        EXPECT_EQ(k->sign, c.sign);
        EXPECT_EQ(k->pickReturns, c.red != 0);
        EXPECT_EQ(k->formName, QString::fromLatin1(c.form));
        EXPECT_EQ(k->rightCheck, QString::fromLatin1(c.check));
        EXPECT_EQ(k->rightVoid, QString::fromLatin1(c.voidRight));
        EXPECT_EQ(k->pickerTitle, QString::fromUtf8(c.picker));
    }
    EXPECT_EQ(ly::invoiceKindOf(u"1402"), nullptr);

    // Each kind finds its columns and fields by its own codes.
    const ly::InvoiceKind &special = ly::specialInvoice();
    // 011 is the price with tax in the special kind and the tax rate in the ordinary one, so a
    // code means nothing without its kind.
    EXPECT_EQ(special.columns.columnOf(u"011"), ly::InvoiceColumn::TaxPrice);
    EXPECT_EQ(special.columns.code(ly::InvoiceColumn::Material), QStringLiteral("013"));
    EXPECT_EQ(ly::ordinaryInvoice().columns.columnOf(u"011"), ly::InvoiceColumn::TaxRate);
    EXPECT_EQ(special.fields.customer, 3);
    EXPECT_EQ(special.fields.collection, -1);
    EXPECT_EQ(ly::redOrdinaryInvoice().headerFields, 15);
}

// The special kinds: their own column codes, their refusals worded without
// the exclamation mark, and a quantity typed on a line that has no price yet.
TEST(InvoiceLineMath, TheSpecialKindsWordTheirRefusalsAndPriceATypedQuantity)
{
    const ly::InvoiceKind &k = ly::specialInvoice();
    const auto column = [&k](const char *code) { return k.columns.columnOf(QString::fromLatin1(code)); };
    // The two blanks that end four of these texts belong to the wording and are compared. A
    // leading minus wins over trailing letters: -5abc is refused as below zero, 12abc as
    // malformed.
    const struct {
        const char *code, *text, *refusal;
    } refusals[] = {
        {"011", "-1", "含税单价必须大于等于0  "}, {"009", "-1", "总金额必须大于等于0  "},
        {"006", "-5abc", "无税金额必须大于等于0  "}, {"005", "-3", "不含税单价必须大于等于0  "},
        {"006", "12abc", "数据格式有误!"},
    };
    for (const auto &c : refusals)
        EXPECT_EQ(ly::invoiceCellRefusal(column(c.code), QString::fromLatin1(c.text), k.plainTexts).value_or(QString()),
                  QString::fromUtf8(c.refusal))
            << c.code << " " << c.text;
    // The date passed in is printed as the sample of the format, so it appears in the expected
    // text.
    EXPECT_EQ(ly::invoiceDateRefusal(k, QDate(2024, 4, 15)), QStringLiteral("非法公历日期(格式:2024-04-15)"));
    EXPECT_EQ(ly::invoiceDateRefusal(ly::redOrdinaryInvoice(), QDate(2024, 4, 15)),
              QStringLiteral("非法公历日期!(格式:2024-04-15)"));

    struct Case {
        const char *name;
        const char *code;
        InvoiceLineNumbers in;
        const char *taxPrice, *whole, *tax, *net, *price;
        int priceDecimals = 2;
    };
    // The decimals of the net price reach the tax: with four, 3 x 8.547 = 25.641 gives 25.64 and a
    // tax of 4.36; with two, 3 x 8.55 = 25.65 leaves 4.35. A typed quantity goes one of two ways.
    // Without a price the amounts stay and are divided: 100 / 4 = 25 and 117 / 4 = 29.25. With a
    // price with tax the amounts are replaced: 2 x 11.7 = 23.4 takes the place of the old total of
    // 117.
    const Case cases[] = {
        {"price with tax", "011", {d("3"), d("10"), {}, {}, {}, d("0.17"), {}}, "10", "30", "4.35", "25.65", "8.55"},
        {"price without tax", "005", {d("3"), {}, {}, {}, {}, d("0.17"), d("10")}, "11.7", "35.1", "5.1", "30", "10"},
        {"total", "009", {d("3"), {}, d("35.1"), {}, {}, d("0.17"), {}}, "11.7", "35.1", "5.1", "30", "10"},
        {"amount", "006", {d("3"), {}, {}, {}, d("100"), d("0.17"), {}}, "39", "117", "17", "100", "33.33"},
        {"four price decimals", "011", {d("3"), d("10"), {}, {}, {}, d("0.17"), {}}, "10", "30", "4.36", "25.64", "8.547", 4},
        {"rate 0.13, four price decimals", "011", {d("3"), d("10"), {}, {}, {}, d("0.13"), {}}, "10", "30", "3.45", "26.55", "8.8496", 4},
        {"a typed quantity on an imported line prices it from its amount", "004",
         {d("4"), {}, {}, d("17"), d("100"), d("0.17"), {}}, "29.25", "117", "17", "100", "25"},
        {"a typed quantity on a priced line prices it from the price with tax", "004",
         {d("2"), d("11.7"), d("117"), d("17"), d("100"), d("0.17"), d("10")}, "11.7", "23.4", "3.4", "20", "10"},
        {"an imported line without quantity stays as it is", "004",
         {{}, {}, {}, d("17"), d("100"), d("0.17"), {}}, "0", "0", "17", "100", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceLineNumbers l = c.in;
        ly::recalcInvoiceLine(l, column(c.code), c.priceDecimals, 2);
        EXPECT_EQ(l.taxUnitPrice.toString(), QString::fromLatin1(c.taxPrice));
        EXPECT_EQ(l.wholeMoney.toString(), QString::fromLatin1(c.whole));
        EXPECT_EQ(l.taxMoney.toString(), QString::fromLatin1(c.tax));
        EXPECT_EQ(l.invoiceMoney.toString(), QString::fromLatin1(c.net));
        EXPECT_EQ(l.unitPrice.toString(), QString::fromLatin1(c.price));
    }
}
