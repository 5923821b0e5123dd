/*
 * Checks the cell rules of a notice line at two levels. The plain test feeds quantity, price and
 * amount straight to the recalculation and needs no database. The fixture tests go through
 * checkCell on the order fixture's connection, where a typed text is looked up or judged and the
 * outcome carries the message and the column it points to. Lines are changed in place, so later
 * checks in a test see what earlier ones left behind.
 */
#include "purchasing/notices/ReceiptNoticeLineRules.h"

#include "purchasing/orders/PurchaseOrderFixture.h"

#include <gtest/gtest.h>

using ly::ReceiptNoticeLine;

namespace {

ReceiptNoticeLine line(const char *qty, const char *price, const char *amount)
{
    ReceiptNoticeLine l;
    l.setCell(u"006", QString::fromUtf8(qty));
    l.setCell(u"007", QString::fromUtf8(price));
    l.setCell(u"008", QString::fromUtf8(amount));
    return l;
}

} // namespace

TEST(ReceiptNoticeLineMath, QuantityPriceAndAmountFollowTheChangedCell)
{
    // changed is the code of the cell just typed, which decides what is recomputed; the want
    // fields hold all three cells afterwards, so a cell that should stay untouched is checked too.
    struct Case {
        const char *changed;
        const char *qty, *price, *amount;
        int amountDecimals;
        const char *wantQty, *wantPrice, *wantAmount;
    };
    // With 006 or 007 changed the amount follows: 3 x 2.5 gives 7.50 at two decimals, and 3 x 4 at
    // none gives "12." with its point kept. With 008 changed the price follows: 10 / 3 gives
    // 3.3333 at the four price decimals passed below.
    const Case cases[] = {
        {"006", "3", "2.5", "", 2, "3", "2.5", "7.50"},
        {"006", "3", "4", "", 0, "3", "4", "12."},
        {"006", "0", "4", "12", 2, "0", "4", ""},        // no product: the amount goes
        {"007", "3", "2.5", "", 2, "3", "2.5", "7.50"},
        {"007", "3", "0", "9", 2, "3", "", ""},          // a price of 0 clears price and amount
        {"007", "", "2.5", "9", 2, "", "", ""},          // a price without quantity clears all three
        {"008", "3", "", "10", 2, "3", "3.3333", "10"},  // the typed amount stays as typed
        {"008", "", "2", "10", 2, "", "", ""},           // an amount without quantity clears all three
        {"008", "3", "5", "0", 2, "3", "", "0"},         // a zero amount clears the price
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.changed) + " " + c.qty + " " + c.price + " " + c.amount);
        ReceiptNoticeLine l = line(c.qty, c.price, c.amount);
        ly::recalcNoticeLine(l, QString::fromUtf8(c.changed), 4, c.amountDecimals);
        EXPECT_EQ(l.cell(u"006").toStdString(), c.wantQty);
        EXPECT_EQ(l.cell(u"007").toStdString(), c.wantPrice);
        EXPECT_EQ(l.cell(u"008").toStdString(), c.wantAmount);
    }
}

class DbReceiptNoticeLineRules : public PurchaseOrderDbTest {
protected:
    ly::ReceiptNoticeContext ctx() const
    {
        ly::ReceiptNoticeContext c;
        c.operatorCode = QStringLiteral("001");
        c.businessDate = QDate(2024, 4, 15);
        c.accYear = 2024;
        c.priceDecimals = 2;
        return c;
    }
    // Puts the text into the cell before the rules run, as typing would, so a refused text can
    // still be found in the line. The header date set here is the one expiry dates are compared
    // with.
    ly::BillOutcome check(QVector<ReceiptNoticeLine> &lines, int index, const char *code, const QString &text)
    {
        lines[index].setCell(QString::fromUtf8(code), text);
        ly::ReceiptNoticeHeader h;
        h.set(ly::RnFieldDate, QStringLiteral("2024-04-15"));
        return ly::ReceiptNoticeLineRules(conn(), ctx()).checkCell(lines, index, QString::fromUtf8(code), h);
    }
};

TEST_F(DbReceiptNoticeLineRules, MaterialCellFindsByCodeOrNameAndRefusesWhatCannotBeBought)
{
    // Set before the lookup, so that cell 011 has a "True" to take over from the material.
    conn().execute(QStringLiteral("UPDATE gy_material SET ischeck = 1 WHERE MNumber = 'P002'"));
    QVector<ReceiptNoticeLine> lines(2);
    ASSERT_TRUE(check(lines, 0, "001", QStringLiteral("NE555DR"))); // by name
    // cells counts from 0 while the codes count from 001, so cells[0] is cell "001" and cells[3]
    // is "004".
    EXPECT_EQ(lines[0].cells[0], QStringLiteral("P002"));
    EXPECT_EQ(lines[0].cells[3], QStringLiteral("REEL"));
    EXPECT_EQ(lines[0].cell(u"011"), QStringLiteral("True"));

    EXPECT_EQ(check(lines, 1, "001", QStringLiteral("p002")).message, QStringLiteral("在这张单据中，此物料编码已存在!"));
    EXPECT_EQ(check(lines, 1, "001", QStringLiteral("P003")).message,
              QStringLiteral("此物料编码不存在或不具备采购属性!"));
    EXPECT_EQ(lines[1].cells[0], QStringLiteral("P003")); // stays as typed

    lines[0].setCell(u"006", QStringLiteral("5"));
    // Emptying the material clears what the lookup filled in; the quantity set just above shows
    // that typed figures survive.
    ASSERT_TRUE(check(lines, 0, "001", QString()));
    EXPECT_EQ(lines[0].cells[1], QString());
    EXPECT_EQ(lines[0].cell(u"011"), QStringLiteral("False"));
    EXPECT_EQ(lines[0].cell(u"006"), QStringLiteral("5")); // quantity kept
}

TEST_F(DbReceiptNoticeLineRules, NumberAndExpiryCells)
{
    // One line serves all cases, so refused values stay in it while the next cell is judged. Its
    // batch must remain empty until the loop ends, or the 009 case would not ask for one.
    QVector<ReceiptNoticeLine> lines(1);
    struct Case {
        const char *code, *text;
        const char *message; // "" = accepted
        const char *column;  // where the refusal points
        const char *after;   // the cell afterwards
    };
    const Case cases[] = {
        {"006", "12.50", "", "", "12.5"},
        {"006", "abc", "请输入数字!", "006", "abc"},
        {"006", "-2", "数量不能小于零!", "006", "-2"},
        {"007", "-1", "单价不能小于零!", "007", "-1"},
        {"008", "-1", "金额不能小于零!", "008", "-1"},
        {"009", "2024-05-01", "请先录入批号!", "005", ""}, // no batch: erased, cursor to the batch
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text);
        const ly::BillOutcome o = check(lines, 0, c.code, QString::fromUtf8(c.text));
        EXPECT_EQ(o.message.toStdString(), c.message);
        if (*c.message) {
            EXPECT_EQ(o.column.toStdString(), c.column);
        }
        EXPECT_EQ(lines[0].cell(QString::fromUtf8(c.code)).toStdString(), c.after);
    }
    lines[0].setCell(u"005", QStringLiteral("B1"));
    EXPECT_TRUE(check(lines, 0, "009", QStringLiteral("2024-04-15"))); // the notice date itself
    EXPECT_EQ(check(lines, 0, "009", QStringLiteral("2024-04-14")).message,
              QStringLiteral("失效日期不能小于收料日期!"));
    EXPECT_EQ(check(lines, 0, "009", QStringLiteral("2024-13-01")).message,
              QStringLiteral("第(1)条分录失效日期为非法公历日期!(格式:2024-04-15)"));
}
