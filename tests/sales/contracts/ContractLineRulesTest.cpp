/*
 * Checks the arithmetic of a contract line and the rules applied when one of its cells has been
 * edited. The arithmetic works on a line in memory alone, while the cell rules use the database to
 * find the material and the contract's header for currency, rate and date. An accepted edit may
 * rewrite the cell and fill others; a refused one has to leave the typed text as it was.
 */
#include "sales/contracts/ContractFixture.h"
#include "sales/contracts/ContractLineRules.h"

using ly::ContractLine;

namespace {

// Cells that are not named stay empty, which is how the cases leave out a tax rate or a quantity.
ContractLine lineOf(std::initializer_list<std::pair<const char16_t *, const char *>> cells)
{
    ContractLine l;
    for (const auto &[code, text] : cells)
        l.setCell(code, QString::fromUtf8(text));
    return l;
}

} // namespace

// Two decimals for prices and amounts; each row edits one cell of a line.
TEST(ContractLineMath, EachEditedColumnWorksOutTheRestOfTheLine)
{
    // The five texts are the expected cells 010, 007, 009, 011 and 006, in that order.
    struct Case {
        const char *name;
        ContractLine line;
        const char16_t *edited;
        const char *price, *tax, *whole, *net, *taxPrice;
    };
    // In the second case 100 / 1.17 gives 85.47 net, the tax is the remainder 14.53, and the
    // prices are 85.47 / 3 = 28.49 and 100 / 3 = 33.33. The edited cell keeps its text as typed,
    // so 100 does not become 100.00. In the last case the quantity is edited and the price with
    // tax leads: 4 x 2.5 = 10.00.
    const Case cases[] = {
        {"price with tax", lineOf({{u"005", "2"}, {u"006", "117"}, {u"008", "0.17"}}), u"006", "100.00", "34.00",
         "234.00", "200.00", "117"},
        {"amount with tax", lineOf({{u"005", "3"}, {u"009", "100"}, {u"008", "0.17"}}), u"009", "28.49", "14.53", "100",
         "85.47", "33.33"},
        {"price without tax", lineOf({{u"005", "3"}, {u"010", "10"}, {u"008", "0.17"}}), u"010", "10", "5.10", "35.10",
         "30.00", "11.70"},
        {"no tax rate", lineOf({{u"005", "4"}, {u"006", "2.5"}}), u"005", "2.50", "0.00", "10.00", "10.00", "2.5"},
    };
    for (const Case &c : cases) {
        ContractLine l = c.line;
        ly::recalcContractLine(l, c.edited, 2, 2);
        EXPECT_EQ(l.cell(u"010"), QString::fromUtf8(c.price)) << c.name;
        EXPECT_EQ(l.cell(u"007"), QString::fromUtf8(c.tax)) << c.name;
        EXPECT_EQ(l.cell(u"009"), QString::fromUtf8(c.whole)) << c.name;
        EXPECT_EQ(l.cell(u"011"), QString::fromUtf8(c.net)) << c.name;
        EXPECT_EQ(l.cell(u"006"), QString::fromUtf8(c.taxPrice)) << c.name;
    }
    // Without a quantity nothing is worked out.
    ContractLine none = lineOf({{u"006", "117"}, {u"008", "0.17"}});
    ly::recalcContractLine(none, u"006", 2, 2);
    // The amount stays empty rather than becoming 0.00.
    EXPECT_EQ(none.cell(u"009"), QString());
}

class DbContractLineRules : public ContractDbTest {
protected:
    ly::ContractLineRules rules() { return ly::ContractLineRules(conn(), context()); }
};

TEST_F(DbContractLineRules, AMaterialIsFoundByCodeOrNameAndPricedInTheContractsCurrency)
{
    struct Case {
        const char *typed;
        const char *currency, *rate, *flag;
        const char *others;
        const char *message; // "" when accepted
        const char *code, *price;
    };
    // The reference price is 8 in the standard currency, the tax 17 per cent.
    const Case cases[] = {
        {"M001", "美元", "7", "0", "", "", "M001", "1.14"},
        {"LM358DR", "美元", "7", "1", "", "", "M001", "56.00"},
        {"NE555DR", "", "", "", "", "", "M002", ""},           // no currency: the price stays
        {"m002", "美元", "7", "0", "M001", "", "M002", "1.14"}, // code letters in any case
        {"M001", "美元", "7", "0", "M002,M001", "不能重复录入货物编码!", "M001", ""},
        {"LM358DR", "美元", "7", "0", "m001", "不能重复录入货物编码!", "LM358DR", ""}, // by name, the same material
        {"M004", "美元", "7", "0", "", "此存货编码不存在!", "M004", ""},              // not for sale
        {"M001", "美元", "0", "0", "", "汇率必须大于零!", "M001", ""},
    };
    for (const Case &c : cases) {
        ly::ContractHeader h = contract().header;
        h.setField(ly::CFieldCurrency, QString::fromUtf8(c.currency), QStringLiteral("USD"));
        h.setField(ly::CFieldExchangeRate, QString::fromUtf8(c.rate), QString::fromUtf8(c.flag));
        ContractLine l;
        l.setCell(u"001", QString::fromUtf8(c.typed));
        // Empty parts are skipped so that "" means no other lines, not one line with an empty
        // code.
        const QStringList others = QString::fromUtf8(c.others).split(u',', Qt::SkipEmptyParts);
        const ly::BillOutcome o = rules().checkCell(l, u"001", h, others);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.typed << " " << c.others;
        EXPECT_EQ(l.cell(u"001"), QString::fromUtf8(c.code)) << c.typed;
        EXPECT_EQ(l.cell(u"006"), QString::fromUtf8(c.price)) << c.typed;
        if (o) {
            // The test set none of these three cells, so the values come from the check: quantity
            // 1, the tax rate and the unit.
            EXPECT_EQ(l.cell(u"005"), QStringLiteral("1"));
            EXPECT_EQ(l.cell(u"008"), QStringLiteral("0.17"));
            EXPECT_EQ(l.cell(u"004"), QStringLiteral("PCS"));
        } else {
            EXPECT_EQ(l.cell(u"002"), QString()) << "a refusal leaves the line as it was";
        }
    }
}

TEST_F(DbContractLineRules, DatesAndTaxRatesAreCheckedAtTheCell)
{
    const ly::ContractHeader h = contract().header; // dated 2024-04-15
    struct Case {
        const char16_t *code;
        const char *text, *message, *after;
    };
    // A delivery on the contract's own date is allowed, a day earlier is not. An accepted date is
    // rewritten in the standard form, 2024/5/1 as 2024-05-01. A tax rate of -1 would make the
    // divisor 1 + rate zero, while -0.5 leaves 0.5 and is accepted.
    const Case cases[] = {
        {u"012", "2024-04-15", "", "2024-04-15"},
        {u"012", "2024/5/1", "", "2024-05-01"},
        {u"012", "2024-04-14", "预发货日期必须大于等于合同日期!", "2024-04-14"},
        {u"012", "2024-13-01", "非法公历日期!(格式:2024-04-15)", "2024-13-01"},
        {u"008", "-1", "税率不能为-100%!", "-1"},
        {u"008", "-0.5", "", "-0.5"},
    };
    for (const Case &c : cases) {
        ContractLine l;
        l.setCell(c.code, QString::fromUtf8(c.text));
        EXPECT_EQ(rules().checkCell(l, c.code, h).message, QString::fromUtf8(c.message)) << c.text;
        // Compared after refusals too, where the text has to be the one typed.
        EXPECT_EQ(l.cell(c.code), QString::fromUtf8(c.after)) << c.text;
    }
}
