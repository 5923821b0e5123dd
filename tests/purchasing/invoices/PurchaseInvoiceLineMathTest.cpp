/*
 * Checks the arithmetic and the refusals of one edited invoice cell, and the table that describes
 * the invoice kinds, without a database. Each case fills a line, names the cell just typed, calls
 * checkPurchaseInvoiceNumberCell with four price and two amount decimals, and compares all six
 * figures and the message. The function works on the line in place, so both accepted and refused
 * edits are judged by what the line holds afterwards.
 */
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"

#include <gtest/gtest.h>

using ly::PurchaseInvoiceLine;

namespace {

// Cells "005" to "010" of a line (the ordinary layout uses "005" to "007").
using Cells = std::array<const char *, 6>;

PurchaseInvoiceLine lineOf(const Cells &c)
{
    PurchaseInvoiceLine l;
    l.setCell(u"001", QStringLiteral("P001"));
    // Keys count from 1 and the cells vector from 0, so key 005 is index 4 and key 010 is index 9.
    for (int i = 0; i < 6; ++i)
        l.cells[4 + i] = QString::fromUtf8(c[i]);
    return l;
}

std::array<QString, 6> cellsOf(const PurchaseInvoiceLine &l)
{
    std::array<QString, 6> out;
    for (int i = 0; i < 6; ++i)
        out[i] = l.cells[4 + i];
    return out;
}

struct Case {
    const char *what;
    int kind;
    Cells before;
    // The cell just edited. It decides which figures are derived from which: the same VAT line is
    // computed forwards from the price in 007 and backwards from the total in 010.
    const char *key;
    // Covers untouched cells too. Without a quantity an ordinary line loses its price, while a VAT
    // line keeps a price just typed but loses it when an amount is typed. A refused cell can still
    // be rewritten: -3.0 comes back as -3.
    Cells after;
    const char *refusal = ""; // the message of a refused cell, "" when accepted
};

} // namespace

// Four price decimals, two amount decimals. The ordinary kinds hold quantity,
// price and amount in "005" to "007"; the VAT kinds rate, quantity, price,
// amount, tax and amount with tax in "005" to "010". Red kinds compute as
// their blue sisters: the operator types positive values.
TEST(PurchaseInvoiceLineMath, FollowsTheDriverPerKind)
{
    // Forwards, 4 at 10.5 gives 42.00, 17 % of it is 7.14 and the total 49.14. Backwards, a total
    // of 100 at 13 % gives 88.4956, rounded to 88.50; the price is 88.50 / 3 = 29.5000, where the
    // unrounded amount would give 29.4985. Tax is the difference, 100 - 88.50 = 11.50, so amount
    // and tax always add up to the total typed.
    const Case cases[] = {
        // ordinary (3) and red ordinary (5)
        {"ordinary: quantity then price", 3, {"4", "2.5", "", "", "", ""}, "006", {"4", "2.5", "10.00", "", "", ""}},
        {"ordinary: price cleared empties amount and price", 3, {"4", "", "10.00", "", "", ""}, "006",
         {"4", "", "", "", "", ""}},
        {"ordinary: price without quantity empties all three", 5, {"", "2.5", "", "", "", ""}, "006",
         {"", "", "", "", "", ""}},
        {"ordinary: amount gives the price", 3, {"4", "", "10", "", "", ""}, "007", {"4", "2.5000", "10", "", "", ""}},
        {"ordinary: amount without quantity", 3, {"", "3", "10", "", "", ""}, "007", {"", "", "", "", "", ""}},
        {"ordinary: zero quantity empties the amount", 3, {"0", "2.5", "10.00", "", "", ""}, "005",
         {"0", "2.5", "", "", "", ""}},
        // VAT (4) and red VAT (6)
        {"VAT: the worked example, quantity 4 at 10.5", 4, {"17", "4", "10.5", "", "", ""}, "006",
         {"17", "4", "10.5", "42.00", "7.14", "49.14"}},
        {"VAT: amount with tax typed stays, tax absorbs rounding", 6, {"17", "4", "", "", "", "117"}, "010",
         {"17", "4", "25.0000", "100.00", "17.00", "117"}},
        {"VAT: the price follows the rounded amount", 4, {"13", "3", "", "", "", "100"}, "010",
         {"13", "3", "29.5000", "88.50", "11.50", "100"}},
        {"VAT: price without quantity keeps the price", 4, {"17", "", "10", "", "", ""}, "007",
         {"17", "", "10", "", "", ""}},
        {"VAT: amount without quantity", 4, {"17", "", "10", "50", "8.5", "58.5"}, "008", {"17", "", "", "", "", ""}},
        {"VAT: amount with tax without quantity clears like the others", 4, {"17", "0", "", "", "", "117"}, "010",
         {"17", "", "", "", "", ""}},
        {"VAT: zero quantity empties amount, tax and total", 4, {"17", "0", "10", "42.00", "7.14", "49.14"}, "006",
         {"17", "0", "10", "", "", ""}},
        {"VAT: the rate alone recomputes nothing", 4, {"13", "4", "10.5", "42.00", "7.14", "49.14"}, "005",
         {"13", "4", "10.5", "42.00", "7.14", "49.14"}},
        {"VAT: no rate, total equals amount", 4, {"", "2", "5", "", "", ""}, "006", {"", "2", "5", "10.00", "", "10.00"}},
        // refusals
        {"quantity of letters", 3, {"abc", "2", "", "", "", ""}, "005", {"abc", "2", "", "", "", ""}, "请输入数字!"},
        {"quantity in exponent form", 3, {"1e15", "2", "", "", "", ""}, "005", {"1e15", "2", "", "", "", ""},
         "请输入数字!"},
        {"rate in exponent form", 4, {"1e1", "4", "", "", "", ""}, "005", {"1e1", "4", "", "", "", ""},
         "请输入数字!"},
        {"negative quantity written back", 4, {"17", "-3.0", "", "", "", ""}, "006", {"17", "-3", "", "", "", ""},
         "数量不能小于零!"},
        {"negative price", 3, {"4", "-1", "", "", "", ""}, "006", {"4", "-1", "", "", "", ""}, "单价不能小于零!"},
        {"negative VAT price", 6, {"17", "4", "-1", "", "", ""}, "007", {"17", "4", "-1", "", "", ""},
         "单价不能小于零!"},
        {"negative amount", 5, {"4", "", "-10", "", "", ""}, "007", {"4", "", "-10", "", "", ""}, "金额不能小于零!"},
        {"negative amount with tax", 4, {"17", "4", "", "", "", "-5"}, "010", {"17", "4", "", "", "", "-5"},
         "税价合计不能小于零!"},
        {"rate of 100", 4, {"100", "4", "", "", "", ""}, "005", {"100", "4", "", "", "", ""},
         "税率必须是0到100之间(不含100)的数字!"},
        {"rate not a number", 2, {"1x", "4", "", "", "", ""}, "005", {"1x", "4", "", "", "", ""}, "请输入数字!"},
        {"negative rate", 2, {"-1", "4", "", "", "", ""}, "005", {"-1", "4", "", "", "", ""},
         "税率必须是0到100之间(不含100)的数字!"},
    };
    for (const Case &c : cases) {
        PurchaseInvoiceLine l = lineOf(c.before);
        const ly::BillOutcome o =
            ly::checkPurchaseInvoiceNumberCell(l, c.kind, QString::fromLatin1(c.key), 4, 2);
        EXPECT_EQ(o.message.toStdString(), std::string(c.refusal)) << c.what;
        // An empty refusal text means that the edit must be accepted, so the outcome and its
        // message cannot disagree.
        EXPECT_EQ(bool(o), *c.refusal == 0) << c.what;
        const std::array<QString, 6> got = cellsOf(l);
        // Prints the cell by its key number, 5 to 10, rather than by its array index.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i].toStdString(), std::string(c.after[i])) << c.what << " cell " << (5 + i);
    }
}

// A price, amount or amount with tax that is no number, pasted into a line
// that holds its figures, is refused as it stands: the cell keeps the text
// and no other figure of the line moves.
TEST(PurchaseInvoiceLineMath, AFigureThatIsNoNumberIsRefusedAndKept)
{
    const struct {
        int kind;
        // Price and amount of an ordinary invoice, then price, amount and amount with tax of a VAT
        // one.
        const char *key;
    } columns[] = {{3, "006"}, {3, "007"}, {4, "007"}, {4, "008"}, {4, "010"}};
    // Besides plain letters these are near misses: a typographic minus sign before 3, a full-width
    // digit five, digits followed by letters, and a thousands separator. A parser that stops at
    // the first bad character would take 12abc as 12.
    const char *const texts[] = {"abc", "\u22123", "\uff15", "12abc", "1,000"};
    for (const auto &c : columns) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + " " + c.key + " " + text);
            // Both lines hold consistent figures for 4 at 10.5, so a recalculation from a misread
            // cell would show up in the others.
            const Cells filled = ly::isVatInvoice(c.kind) ? Cells{"17", "4", "10.5", "42.00", "7.14", "49.14"}
                                                          : Cells{"4", "10.5", "42.00", "", "", ""};
            PurchaseInvoiceLine l = lineOf(filled);
            l.setCell(QString::fromLatin1(c.key), QString::fromUtf8(text));
            // Taken after the paste and before the check, so the comparison demands both that the
            // bad text stays and that no other figure moves.
            std::array<QString, 6> expected = cellsOf(l);
            const ly::BillOutcome o = ly::checkPurchaseInvoiceNumberCell(l, c.kind, QString::fromLatin1(c.key), 4, 2);
            EXPECT_FALSE(o);
            EXPECT_EQ(o.message.toStdString(), "请输入数字!");
            EXPECT_EQ(cellsOf(l), expected);
        }
    }
    // An empty figure is 0, as a cleared cell always was.
    PurchaseInvoiceLine cleared = lineOf({"4", "", "42.00", "", "", ""});
    // Unlike the texts above, an empty price is accepted and the old amount of 42.00 is emptied
    // with it.
    EXPECT_TRUE(ly::checkPurchaseInvoiceNumberCell(cleared, 3, u"006", 4, 2));
    EXPECT_EQ(cleared.cell(u"007"), QString());
}

TEST(PurchaseInvoiceKinds, FlagsTitleAndRightsPerKind)
{
    struct K {
        // The three flags as stored with an invoice. star marks an opening invoice, sort 1 gives
        // the even types, which are the VAT ones, and kind 1 gives the red types 5 and 6.
        int star, sort, kind;
        int type;
        const char *title;
        ly::InvoiceTitleColour colour;
    } rows[] = {
        {1, 0, 0, 1, "(期初)普通采购发票", ly::InvoiceTitleColour::Design},
        {1, 1, 0, 2, "(期初)普通采购发票", ly::InvoiceTitleColour::Design},
        {0, 0, 0, 3, "普通采购发票", ly::InvoiceTitleColour::Black},
        {0, 1, 0, 4, "普通采购发票", ly::InvoiceTitleColour::Black},
        {0, 0, 1, 5, "普通采购发票(红字)", ly::InvoiceTitleColour::Red},
        {0, 1, 1, 6, "普通采购发票(红字)", ly::InvoiceTitleColour::Red},
    };
    for (const K &k : rows) {
        EXPECT_EQ(ly::purchaseInvoiceTypeOfFlags(k.star, k.sort, k.kind), k.type);
        // The base title is passed with blanks around it and expected without them, so it has to
        // be trimmed before the opening or red mark is added.
        EXPECT_EQ(ly::purchaseInvoiceTitle(k.type, QStringLiteral(" 普通采购发票 ")).toStdString(), k.title);
        EXPECT_EQ(ly::purchaseInvoiceTitleColour(k.type), k.colour);
    }
    // An opening red invoice is never written: no kind takes it.
    EXPECT_FALSE(ly::purchaseInvoiceTypeOfFlags(1, 0, 1));
    // A sort outside 0 and 1 must not be folded into a valid type.
    EXPECT_FALSE(ly::purchaseInvoiceTypeOfFlags(0, 2, 0));
    EXPECT_EQ(QStringView(ly::purchaseInvoiceKind(6)->editRight).toString(), QStringLiteral("Cg_hzfpinput_edit"));
    EXPECT_EQ(QStringView(ly::purchaseInvoiceKind(2)->auditRight).toString(), QStringLiteral("Cg_szinvoice_check"));
    EXPECT_EQ(ly::purchaseInvoiceKind(5)->helpContext, 1107002);
    EXPECT_EQ(QStringView(ly::purchaseInvoiceKind(5)->numberingCode).toString(), QStringLiteral("1107"));
    // Kinds run from 1 to 6. Any other number can yield a null pointer, so a caller with an
    // unchecked kind must test the result before reading a field from it.
    EXPECT_EQ(ly::purchaseInvoiceKind(7), nullptr);
}
