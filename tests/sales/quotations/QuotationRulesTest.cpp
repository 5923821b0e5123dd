/*
 * Runs the checks behind a single quotation cell against a test database: which material a typed
 * code or name finds, which prices and quantity it brings, and which dates are accepted. A check
 * works on the line passed in, so each test fills a line, calls the check with a header, and then
 * reads the line's cells and the outcome. Success may rewrite the typed cell and others that
 * depend on it, while a refusal must leave the line as it was. The header matters as much as the
 * line, because it supplies the customer, the quotation date and the exchange rate.
 */
#include "sales/quotations/QuotationFixture.h"

#include "core/FieldChecks.h"
#include "sales/quotations/QuotationLineRules.h"

using ly::BillOutcome;
using ly::QuotationLine;

class DbQuotationLineRules : public QuotationDbTest {
protected:
    // Builds fresh rules on each call, so nothing remembered from one check can help or spoil the
    // next.
    ly::QuotationLineRules rules() { return ly::QuotationLineRules(conn(), context()); }
    ly::QuotationHeader head() const { return quotation({}).header; }
};

TEST_F(DbQuotationLineRules, AMaterialTakesTheCustomersPriceListOrItsReferencePrice)
{
    // C001 quoted M002 before: 25 pieces at 70 (standard currency); M001 never.
    conn().insertRow(QStringLiteral("Xs_PriceList"), {{QStringLiteral("PriceListId"), 1},
                                                      {QStringLiteral("CusCode"), QStringLiteral("C001")},
                                                      {QStringLiteral("WareCode"), QStringLiteral("M002")},
                                                      {QStringLiteral("Quantity"), 25},
                                                      {QStringLiteral("CapitalUnitTaxPrice"), 70}});
    struct Case {
        const char *typed;
        const char *code, *name, *brand, *quantity, *price, *whole;
    };
    // Reference price 8 / 7 = 1.14 in USD; the listed 70 / 7 = 10.00.
    for (const Case &c : {Case{"LM358DR", "M001", "LM358DR", "TI", "1", "1.14", "1.14"},
                          Case{"M002", "M002", "NE555DR", "ST", "25", "10.00", "250.00"}}) {
        // The first case types a name and must end with the code M001. It has no listed price, so
        // quantity 1 and the reference price are used: 1 x 1.14. The second takes both from the
        // price list: 25 x 10.00 = 250.00.
        QuotationLine line;
        line.setCell(u"001", QString::fromUtf8(c.typed));
        // A cell the material does not determine has to survive the refill.
        line.setCell(u"016", QStringLiteral("kept"));
        const BillOutcome o = rules().checkCell(line, u"001", head());
        ASSERT_TRUE(o) << o.message.toStdString();
        EXPECT_EQ(line.cell(u"001"), QString::fromLatin1(c.code));
        EXPECT_EQ(line.cell(u"002"), QString::fromUtf8(c.name));
        EXPECT_EQ(line.cell(u"015"), QString::fromLatin1(c.brand)); // the material's packing goes to the brand
        EXPECT_EQ(line.cell(u"014"), QStringLiteral("1.14"));
        EXPECT_EQ(line.cell(u"008"), QStringLiteral("0.17"));
        EXPECT_EQ(line.cell(u"005"), QString::fromLatin1(c.quantity));
        EXPECT_EQ(line.cell(u"006"), QString::fromLatin1(c.price));
        EXPECT_EQ(line.cell(u"009"), QString::fromLatin1(c.whole));
        EXPECT_EQ(line.cell(u"016"), QStringLiteral("kept"));
    }

    // Without a currency neither the reference price nor a listed price is written.
    ly::QuotationHeader noCurrency = head();
    noCurrency.setField(ly::QFieldCurrency, QString(), QString());
    QuotationLine line;
    line.setCell(u"001", QStringLiteral("M002"));
    line.setCell(u"006", QStringLiteral("3.00"));
    ASSERT_TRUE(rules().checkCell(line, u"001", noCurrency));
    EXPECT_EQ(line.cell(u"014"), QString());
    EXPECT_EQ(line.cell(u"006"), QStringLiteral("3.00"));
    // The listed quantity of 25 is still taken although the listed price is not, so the amount
    // follows from the price already typed: 25 x 3.00 = 75.00.
    EXPECT_EQ(line.cell(u"009"), QStringLiteral("75.00"));
}

TEST_F(DbQuotationLineRules, RefusedCellsKeepTheLine)
{
    // others holds the materials of the remaining lines, and a null message stands for the invalid
    // date text built below.
    struct Case {
        const char *code, *typed;
        QStringList others;
        const char *message;
    };
    const QString badDate = ly::invalidDateMessage(QDate(2024, 4, 15));
    const std::vector<Case> cases{
        {"001", "M004", {}, "此存货编码不存在!"}, // not for sale
        {"001", "M999", {}, "此存货编码不存在!"},
        {"001", "NE555DR", {QStringLiteral("m002")}, "不能重复录入货物编码!"},
        {"012", "2024-04-14", {}, "预发货日期必须大于等于报价单日期!"},
        {"012", "2024-13-01", {}, nullptr},
    };
    for (const Case &c : cases) {
        QuotationLine line;
        line.setCell(QString::fromLatin1(c.code), QString::fromUtf8(c.typed));
        line.setCell(u"005", QStringLiteral("4"));
        // Copied after the typed value is set: a refused check leaves the rejected text in its
        // cell too, not just the other cells.
        const QuotationLine before = line;
        const BillOutcome o = rules().checkCell(line, QString::fromLatin1(c.code), head(), c.others);
        EXPECT_FALSE(o) << c.typed;
        EXPECT_EQ(o.message, c.message ? QString::fromUtf8(c.message) : badDate) << c.typed;
        EXPECT_EQ(line.cells, before.cells) << c.typed;
    }

    // A rate that is no number above zero refuses the material rather than dividing by it.
    ly::QuotationHeader zero = head();
    zero.setField(ly::QFieldExchangeRate, QStringLiteral("0"), QStringLiteral("0"));
    QuotationLine line;
    line.setCell(u"001", QStringLiteral("M001"));
    EXPECT_EQ(rules().checkCell(line, u"001", zero).message, QStringLiteral("汇率必须大于零!"));
    // The name is still empty, so the refusal came before any of the material's data was written.
    EXPECT_EQ(line.cell(u"002"), QString());
}

TEST_F(DbQuotationLineRules, AcceptedDatesAndTheEmptiedMaterial)
{
    // An empty date is allowed, the quotation's own date is the earliest one accepted, and a date
    // with slashes is rewritten with dashes and leading zeros.
    for (const char *typed : {"", "2024-04-15", "2024/5/1"}) {
        QuotationLine line;
        line.setCell(u"012", QString::fromLatin1(typed));
        EXPECT_TRUE(rules().checkCell(line, u"012", head())) << typed;
        if (QByteArray(typed) == "2024/5/1") {
            EXPECT_EQ(line.cell(u"012"), QStringLiteral("2024-05-01"));
        }
    }
    QuotationLine line;
    // Each column gets its own marker, so a cleared cell, a kept cell and a recalculated one can
    // be told apart. Emptying the material wipes what described it but leaves quantity, price, tax
    // rate and reference price as typed.
    for (const QString &code : ly::quotationColumnCodes())
        line.setCell(code, QStringLiteral("x") + code);
    line.setCell(u"001", QString());
    ASSERT_TRUE(rules().checkCell(line, u"001", head()));
    for (const char16_t *c : {u"002", u"003", u"004", u"015", u"020"})
        EXPECT_EQ(line.cell(c), QString());
    for (const char16_t *c : {u"005", u"006", u"008", u"014", u"016"})
        EXPECT_EQ(line.cell(c), QStringLiteral("x") + QString::fromUtf16(c));
}

TEST_F(DbQuotationLineRules, APrefilledLineTakesAnyMaterialByCodeOrName)
{
    // The cell check refuses M004 because it is not for sale; this path accepts it, and finds it
    // by its name.
    const std::optional<QuotationLine> sample = rules().prefilledLine(QStringLiteral("样品"), head());
    ASSERT_TRUE(sample); // not for sale, still pre-filled
    EXPECT_EQ(sample->cell(u"001"), QStringLiteral("M004"));
    EXPECT_EQ(sample->cell(u"014"), QStringLiteral("1.14"));
    EXPECT_EQ(sample->cell(u"005"), QString()); // no amounts until the operator edits it
    // An unknown material gives no line at all rather than an empty one.
    EXPECT_FALSE(rules().prefilledLine(QStringLiteral("M999"), head()));
}
