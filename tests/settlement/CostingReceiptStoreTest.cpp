/*
 * Saves costing receipts, takes them through audit, unaudit and delete, and compares the messages
 * and stored rows with what is expected. Each test starts from draft(), a valid two-line receipt
 * of April 2024, and changes the part under test. The draft is passed by reference and a
 * successful save fills in its id and number, so saving the same draft again edits the stored
 * receipt, while the refused new drafts checked here keep id 0.
 */
#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "settlement/SettlementFixture.h"

using ly::CostingReceiptDraft;
using ly::Decimal;

class DbCostingReceipt : public SettlementDbTest {
protected:
    CostingReceiptDraft draft() const
    {
        CostingReceiptDraft d;
        d.date = QDate(2024, 4, 15);
        d.warehouse = QStringLiteral("W1");
        d.supplier = QStringLiteral("S001");
        d.department = QStringLiteral("2");
        d.remark = QStringLiteral("运费分摊");
        // The first line is consistent in itself (5 x 2 = 10, 5 x 3 = 15). The second has money 7
        // but no quantity or plan values: a pure cost line is accepted, and its empty cells are
        // stored as 0.
        d.lines = {{QStringLiteral("P001"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("10"),
                    QStringLiteral("3"), QStringLiteral("15")},
                   {QStringLiteral("P002"), QString(), QStringLiteral("0"), QStringLiteral("7"), QString(), QString()}};
        return d;
    }
    ly::BillOutcome save(CostingReceiptDraft &d) { return ly::CostingReceiptStore(conn(), context()).save(d); }
    // Flattens the stored lines to text, one row per line with cells parted by blanks, so that a
    // whole receipt is compared at once. The ORDER BY keeps that comparison stable.
    QString lines(long long id)
    {
        const ly::RecordSet rs = conn().query(QStringLiteral("SELECT InOutSubID, MNumber, FactReceiptQuan, Price, EMoney, "
                                                             "PlanPrice, PlanMoney FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                             "ORDER BY InOutSubID"),
                                              {id});
        QStringList out;
        for (int i = 0; i < rs.recordCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << rs.text(i, c);
            out << cells.join(u' ');
        }
        return out.join(u'\n');
    }
};

TEST_F(DbCostingReceipt, SavesNewAndEditedReceiptsWithoutMovingStock)
{
    CostingReceiptDraft d = draft();
    d.planColumnsShown = true; // a warehouse of plan prices
    const ly::BillOutcome o = save(d);
    ASSERT_TRUE(o) << o.message.toStdString();
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_FALSE(d.number.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1212' "
                                   "AND kjYear = 2024 AND Period = 4 AND Maker = '张经理' AND KFChecker = ''"),
                    {d.id}),
              1);
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P001 5 2 10 3 15\n2 P002 0 0 7 0 0"));
    // The first line has quantity 5, yet saving it must leave the stock table empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")), 0);

    // An edit with the plan columns hidden keeps the stored plan values.
    d.planColumnsShown = false;
    d.lines[0].money = QStringLiteral("12");
    // With the columns hidden this 99 is ignored and 15 stays, while money goes from 10 to 12; the
    // same draft saved with them shown then writes 99. Money 12 beside 5 x 2 also shows that the
    // amount is stored as typed, not recalculated.
    d.lines[0].planMoney = QStringLiteral("99");
    ASSERT_TRUE(save(d));
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P001 5 2 12 3 15\n2 P002 0 0 7 0 0"));
    d.planColumnsShown = true;
    ASSERT_TRUE(save(d));
    EXPECT_EQ(lines(d.id), QStringLiteral("1 P001 5 2 12 3 99\n2 P002 0 0 7 0 0"));

    // Audited, it refuses edit and delete; posted, it refuses unaudit.
    ly::CostingReceiptActions actions(conn(), context());
    ASSERT_TRUE(actions.audit(d.id));
    EXPECT_EQ(save(d).message, QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    EXPECT_EQ(actions.remove(d.id).message, QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    // The posting mark is set directly in the table, as the test needs just the mark and not a
    // posting run.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '王会计' WHERE InOutMainID = ?"), {d.id});
    EXPECT_EQ(actions.unaudit(d.id).message, QStringLiteral("该单据已记帐,不能弃审!"));
    // Clears the posting mark and ties the receipt to an invoice in one step. Unaudit still goes
    // through, so the invoice link blocks editing but not unauditing; setting it back to 0 allows
    // the delete.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '', InvoiceID = 7 WHERE InOutMainID = ?"), {d.id});
    ASSERT_TRUE(actions.unaudit(d.id));
    EXPECT_EQ(save(d).message, QStringLiteral("该单据由采购发票生成,不能修改或删除!"));
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET InvoiceID = 0 WHERE InOutMainID = ?"), {d.id});
    ASSERT_TRUE(actions.remove(d.id));
    // The draft still holds the id of the deleted receipt, so this counts as an edit of a missing
    // one and is not inserted anew.
    EXPECT_EQ(save(d).message, QStringLiteral("该单据已不存在!"));
}

TEST_F(DbCostingReceipt, PeriodsAndTheWarehousesCloseAreCheckedByYearAndPeriod)
{
    CostingReceiptDraft none = draft();
    none.lines.clear();
    EXPECT_EQ(save(none).message, QStringLiteral("单据分录行数不能为零!"));
    CostingReceiptDraft closed = draft();
    closed.date = QDate(2024, 5, 10); // May is closed for the warehouse in this account set
    EXPECT_EQ(save(closed).message, QStringLiteral("所选会计期间已经结帐,不能再填制单据!"));
    CostingReceiptDraft outside = draft();
    outside.date = QDate(2031, 1, 1);
    EXPECT_EQ(save(outside).message, QStringLiteral("所选年度不正确!"));
    // June follows the last closed period: a warehouse that closed its own period takes nothing more.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = 'W1'"));
    CostingReceiptDraft june = draft();
    june.date = QDate(2024, 6, 3);
    EXPECT_EQ(save(june).message, QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!"));
    // Same date, but W2 does not carry the flag, so the refusal above belongs to the warehouse and
    // not to June.
    june.warehouse = QStringLiteral("W2");
    EXPECT_TRUE(save(june));
    CostingReceiptDraft april = draft(); // April is not the period after the last closed one
    EXPECT_TRUE(save(april));
    // The two are W2's of June and W1's of April; the four refused drafts left nothing behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 2);
}

// A typed number is read exactly or refused at its cell; nothing is written.
TEST_F(DbCostingReceipt, NumbersThatAreNoNumbersAreRefusedAtTheirCell)
{
    using ly::CostingReceiptLine;
    struct Case {
        // A pointer to member lets one loop put the bad text into a different cell for each case.
        QString CostingReceiptLine::*cell;
        const char *text;
        int line;
        const char *column;
        const char *message;
    };
    // Each text tests another way to misread a number: an exponent, plain letters, digits with a
    // tail that a lenient parser would cut to 12, and a run of nines too long to hold.
    const Case cases[] = {
        {&CostingReceiptLine::quantity, "1e15", 1, "005", "(第 1 条单据分录)-数量必须为数字!"},
        {&CostingReceiptLine::price, "abc", 2, "007", "(第 2 条单据分录)-单价必须为数字!"},
        {&CostingReceiptLine::money, "12abc", 1, "009", "(第 1 条单据分录)-金额必须为数字!"},
        {&CostingReceiptLine::planMoney, "9999999999999999999999999999999999999999", 2, "008",
         "(第 2 条单据分录)-计划金额必须为数字!"},
    };
    for (const Case &c : cases) {
        CostingReceiptDraft d = draft();
        d.planColumnsShown = true;
        d.lines[c.line - 1].*c.cell = QString::fromLatin1(c.text);
        const ly::BillOutcome o = save(d);
        EXPECT_FALSE(o) << c.text;
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(o.line, c.line) << c.text;
        EXPECT_EQ(o.column, QString::fromLatin1(c.column)) << c.text;
        EXPECT_EQ(d.id, 0) << c.text;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
}

// A number too large for its column is refused with its own line, the
// other lines being written together; nothing is kept.
TEST_F(DbCostingReceipt, AValueTooLargeForItsColumnIsRefusedWithItsLine)
{
    CostingReceiptDraft d = draft();
    // A valid third line follows the bad second one, so the refusal has to pick the right line out
    // of three written together.
    d.lines.append(d.lines[0]);
    // These 17 digits do read as a number, so the cell check lets them pass and the refusal comes
    // from the column's range, with another message than above.
    d.lines[1].money = QStringLiteral("12345678901234567");
    const ly::BillOutcome o = save(d);
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(o.line, 2);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = s.InOutMainID "
                                   "WHERE m.BillCode = '1212'")),
              0);
}
