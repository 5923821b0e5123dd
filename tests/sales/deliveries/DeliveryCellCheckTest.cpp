/*
 * Checks what one typed cell does to a delivery line: the fixture builds two lines in memory and
 * the line rules check the second of them against the database. A material fills the other cells
 * of its line, a refused value comes back as a message with the line number, and a changed
 * quantity works out the amount again. The last test carries a converted price on into a save, so
 * it starts from a delivery filled from an audited order instead of the two lines in memory.
 */
#include "sales/deliveries/DeliveryFixture.h"

#include "sales/deliveries/DeliveryLineRules.h"

using ly::BillOutcome;
using ly::DeliveryLine;

class DbDeliveryCellCheck : public DeliveryDbTest {
protected:
    // Line 1 holds M001; line 2 is the one checked.
    QVector<DeliveryLine> lines(const QString &typed)
    {
        DeliveryLine first;
        first.setCell(u"001", QStringLiteral("M001"));
        DeliveryLine second;
        second.setCell(u"001", typed);
        // The figures agree with one another: 10 in 011 and 1 in 009 make the 11 in 010.
        second.setCell(u"005", QStringLiteral("10"));
        second.setCell(u"009", QStringLiteral("1"));
        second.setCell(u"010", QStringLiteral("11"));
        second.setCell(u"011", QStringLiteral("10"));
        // A cost from before, so that a test can see it replaced by the material's own or emptied.
        second.consultcost = QStringLiteral("9");
        return {first, second};
    }
    ly::DeliveryHeader header(const QString &rate, const QString &flag)
    {
        ly::DeliveryHeader h;
        h.setField(ly::DlvRate, rate, flag);
        return h;
    }
    BillOutcome check(QVector<DeliveryLine> &ls, const char *code, const ly::DeliveryHeader &h = {}, bool receipt = false)
    {
        return ly::DeliveryLineRules(conn(), deliveryContext()).checkCell(ls, 1, QString::fromLatin1(code), h, receipt);
    }
};

TEST_F(DbDeliveryCellCheck, AMaterialIsFoundByCodeOrNameAndFillsItsLinePricedInTheDeliveryCurrency)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET consultprice = 70, consultcost = 50, fengzhuang = '运放' "
                                  "WHERE MNumber = 'M002'"));
    struct Case {
        const char *rate, *flag, *price;
    };
    // With flag 0 the reference price is divided by the rate, 70 / 7 = 10; with flag 1 it is
    // multiplied, 70 * 7 = 490; without rate and flag it stays 70.
    for (const Case &c : {Case{"7", "0", "10"}, Case{"7", "1", "490"}, Case{"", "", "70"}}) {
        SCOPED_TRACE(c.rate + std::string("/") + c.flag);
        // The name is typed where the code belongs; the check finds the material by it and puts
        // M002 in the cell.
        QVector<DeliveryLine> ls = lines(QStringLiteral("NE555DR"));
        ASSERT_TRUE(check(ls, "001", header(QString::fromLatin1(c.rate), QString::fromLatin1(c.flag))));
        const DeliveryLine &l = ls.at(1);
        EXPECT_EQ(l.cell(u"001"), QStringLiteral("M002"));
        EXPECT_EQ(l.cell(u"002"), QStringLiteral("NE555DR"));
        EXPECT_EQ(l.cell(u"004"), QStringLiteral("PCS"));
        EXPECT_EQ(l.cell(u"013"), QStringLiteral("0.17"));
        EXPECT_EQ(l.cell(u"017"), QStringLiteral("ST"));
        EXPECT_EQ(l.cell(u"021"), QStringLiteral("运放"));
        EXPECT_EQ(l.cell(u"008"), QString::fromLatin1(c.price));
        // The cost is taken over unconverted: 50 at each of the three rates, in place of the 9 the
        // line held.
        EXPECT_EQ(l.consultcost, QStringLiteral("50"));
    }
}

TEST_F(DbDeliveryCellCheck, CellsAreRefusedWithTheirMessagesAndLeftAsTyped)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET stopflag = 1 WHERE MNumber = 'M003'"));
    struct Case {
        const char *typed;
        const char *code;
        const char *message;
        ly::DeliveryHeader header = {};
    };
    const Case cases[] = {
        {"M999", "001", "此货物不存在!"},
        {"M004", "001", "此货物不具销售属性或被停用!"},
        {"M003", "001", "此货物不具销售属性或被停用!"},
        {"LM358DR", "001", "不能重复录入货物!"},
        {"M002", "001", "汇率必须大于零!", header(QStringLiteral("0"), QStringLiteral("0"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QVector<DeliveryLine> ls = lines(QString::fromLatin1(c.typed));
        const BillOutcome o = check(ls, c.code, c.header);
        EXPECT_EQ(o.message, QString::fromUtf8(c.message));
        EXPECT_EQ(o.line, 2);
        // A refusal leaves the typed text in the cell, even where the name had already led to a
        // material.
        EXPECT_EQ(ls.at(1).cell(u"001"), QString::fromLatin1(c.typed));
    }
    const std::pair<const char *, const char *> numbers[] = {
        {"005", "发货数量必须大于等于0!"}, {"007", "实收数量必须大于等于0!"}, {"008", "含税单价必须大于等于0!"},
        {"010", "总金额必须大于等于0!"},   {"011", "无税金额必须大于等于0!"}, {"015", "不含税单价必须大于等于0!"}};
    for (const auto &[code, message] : numbers) {
        SCOPED_TRACE(code);
        QVector<DeliveryLine> ls = lines(QStringLiteral("M002"));
        // -1x is no number either, yet it is answered as a value below zero; 1..2, which has no
        // minus, is answered as malformed.
        ls[1].setCell(QString::fromLatin1(code), QStringLiteral("-1x"));
        EXPECT_EQ(check(ls, code).message, QString::fromUtf8(message));
        ls[1].setCell(QString::fromLatin1(code), QStringLiteral("1..2"));
        EXPECT_EQ(check(ls, code).message, QStringLiteral("数据格式有误!"));
    }
}

TEST_F(DbDeliveryCellCheck, TheDeliveredQuantityIsReceivedOutsideTheReceiptAndAClearedMaterialEmptiesItsCells)
{
    QVector<DeliveryLine> ls = lines(QStringLiteral("M002"));
    ls[1].setCell(u"008", QStringLiteral("11.7"));
    ls[1].setCell(u"015", QStringLiteral("10"));
    ls[1].setCell(u"005", QStringLiteral("8"));
    ASSERT_TRUE(check(ls, "005"));
    EXPECT_EQ(ls.at(1).cell(u"007"), QStringLiteral("8"));
    // The amount follows the new quantity at the price in 008: 8 * 11.7 = 93.60, in place of the
    // 11 from before.
    EXPECT_EQ(ls.at(1).cell(u"010"), QStringLiteral("93.60"));

    QVector<DeliveryLine> receipt = lines(QStringLiteral("M002"));
    receipt[1].setCell(u"005", QStringLiteral("8"));
    // The last argument marks the receipt. There 007 is a figure of its own, so the delivered 8
    // must not be copied into it.
    ASSERT_TRUE(check(receipt, "005", {}, true));
    EXPECT_EQ(receipt.at(1).cell(u"007"), QString());

    QVector<DeliveryLine> cleared = lines(QString());
    cleared[1].setCell(u"002", QStringLiteral("x"));
    cleared[1].setCell(u"008", QStringLiteral("3"));
    cleared[1].setCell(u"013", QStringLiteral("0.17"));
    ASSERT_TRUE(check(cleared, "001"));
    for (const char *c : {"002", "003", "004", "008", "013"})
        EXPECT_EQ(cleared.at(1).cell(QString::fromLatin1(c)), QString()) << c;
    // The cost goes with the material, while the quantity and the amounts below stay as they were.
    EXPECT_EQ(cleared.at(1).consultcost, QString());
    EXPECT_EQ(cleared.at(1).cell(u"005"), QStringLiteral("10"));
    EXPECT_EQ(cleared.at(1).cell(u"010"), QStringLiteral("11"));
}

// A reference price converted at the delivery's rate runs to as many
// decimals as the division gives; the line takes it at the price's
// decimals, so that the save keeps the line as shown instead of refusing a
// figure nobody typed.
TEST_F(DbDeliveryCellCheck, APriceConvertedAtTheRateIsFilledAsThePriceCellAndTheSaveTakeIt)
{
    conn().execute(QStringLiteral("UPDATE gy_material SET consultprice = 0.45 WHERE MNumber = 'M002'"));
    ly::DeliveryDraft d = filled(auditedOrder());
    // The price expected below rests on this rate, so the test stops here if the order brings
    // another: 0.45 / 7 = 0.0642..., which is 0.06 at two decimals.
    ASSERT_EQ(d.header.fieldText(ly::DlvRate).trimmed(), QStringLiteral("7"));
    d.lines[0].setCell(u"001", QStringLiteral("M002"));
    ASSERT_TRUE(ly::DeliveryLineRules(conn(), deliveryContext()).checkCell(d.lines, 0, u"001", d.header, false));
    EXPECT_EQ(d.lines[0].cell(u"008"), QStringLiteral("0.06"));
    const long long id = saveDelivery(d);
    EXPECT_EQ(ly::Decimal::fromVariant(
                  value(QStringLiteral("SELECT taxUnitPrice FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id}))
                  .toString(),
              QStringLiteral("0.06"));
}
