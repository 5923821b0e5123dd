/*
 * Drives purchase receipts through the store against a test database and reads back what each step
 * left there. A typical test creates a receipt or return notice, fills or types a draft, saves it
 * and then compares the stock, the notice's received quantity and the batch register with
 * hand-computed figures. Saving writes the new id and number into the draft, so later steps load,
 * audit or delete by that id. Refusals are checked twice, by their message and by the totals they
 * must leave untouched. Quantities on a notice are in purchase units and those on a receipt in
 * stock units, which is why M3 reads 2 on one side and 24 on the other.
 */
#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"

#include <functional>

using ly::BillOutcome;
using ly::Decimal;
using ly::RecordSet;
using ly::StockInDraft;

namespace {

// Lets a QString be compared with a plain literal and printed readably when a check fails.
std::string s(const QString &t) { return t.toStdString(); }
// The text must be a valid decimal, because the parse result is dereferenced directly; it is meant
// for literals in the tests.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// Adds two readers to the fixture that go straight to the tables, so a check does not depend on
// the store's own way of loading a receipt.
class DbStockIn : public StockInDbTest {
protected:
    // Counts by FatherTableNum alone, so an opening stock row with the same id would be counted
    // too. The tests that use it add no such row; the one that does writes its own query with
    // isqc.
    QString registerRows(long long id)
    {
        return conn()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ?"), {id})
            .toString();
    }
    // The column name is pasted into the statement because a placeholder can bind a value but not
    // a name, so callers pass a fixed literal; the id is bound. The value comes back as text
    // whatever the column's type.
    QString stored(long long id, const char *column)
    {
        return RecordSet::variantText(conn().scalar(
            QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?").arg(QString::fromLatin1(column)),
            {id}));
    }
};

// Receive, re-save, issue part of a batch, try to delete, red receipt,
// delete: stock, NowStorage, the batch register and the notices' received
// quantities always equal what the documents and the rebuild give.
TEST_F(DbStockIn, PostingStaysEqualToTheDocumentsThroughEveryStep)
{
    // The three lines cover three situations: M1 will be received in part, M2 carries a batch, and
    // M3 is bought in dozens, so its 2 become 24 stock units.
    const long long n = notice({{"M1", "10"}, {"M2", "20"}, {"M3", "2"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 3);
    EXPECT_EQ(s(d.lines[2].quantity.toString()), "24"); // two dozen
    // The fill leaves the area blank and warehouse 01 is managed by area, so without this loop the
    // save would be refused.
    for (auto &l : d.lines)
        l.area = QStringLiteral("A1");
    // Taking 6 of the 10 leaves the notice line open, which lets the later checks tell what was
    // received from what was noticed.
    d.lines[0].quantity = dec("6");
    // M2 is managed by batch and is refused without one. The batch is also what the later issue
    // draws on.
    d.lines[1].batch = QStringLiteral("B1");
    const BillOutcome o = inStore().save(d);
    ASSERT_TRUE(o) << s(o.message);
    EXPECT_EQ(o.message, QStringLiteral("单据存盘完毕! 单据号:") + d.number);
    EXPECT_EQ(stock("M1"), QStringLiteral("6"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("20"));
    EXPECT_EQ(nowStorage("M3"), QStringLiteral("24"));
    EXPECT_EQ(received(n, 1), QStringLiteral("6"));
    // The notice counts in purchase units: the 24 pieces posted to stock come back here as 2
    // dozen.
    EXPECT_EQ(received(n, 3), QStringLiteral("2"));
    // Three lines were saved but one register row is expected, since M2's line is the one with a
    // batch.
    EXPECT_EQ(registerRows(d.id), QStringLiteral("1"));
    EXPECT_EQ(stored(d.id, "OperType"), QStringLiteral("采购入库"));
    EXPECT_EQ(stored(d.id, "InOutFlag"), QStringLiteral("1"));
    EXPECT_EQ(stored(d.id, "ReceiptNum"), QStringLiteral("SL%1").arg(n));
    expectReceiptTotals("after the first save");

    // Re-saved with a price changed: reversed and posted again, same totals.
    std::optional<StockInDraft> again = inStore().load(d.id);
    ASSERT_TRUE(again);
    again->lines[0].price = dec("4");
    // If the first posting were not reversed, M1 would now read 12 in stock and 12 on the notice,
    // and the batch would be registered twice.
    ASSERT_TRUE(inStore().save(*again));
    EXPECT_EQ(stock("M1"), QStringLiteral("6"));
    EXPECT_EQ(received(n, 1), QStringLiteral("6"));
    EXPECT_EQ(registerRows(d.id), QStringLiteral("1"));
    expectReceiptTotals("after the re-save");

    // Part of the batch issued: the receipt can no longer be deleted, but
    // it is still opened for an edit and saves one that moves nothing.
    ly::SellOutDraft issue = draft();
    // Takes 5 of the 20 in batch B1, leaving 15. From here the receipt can no longer be taken back
    // whole.
    issue.lines = {line("M2", "5", "A1", "B1")};
    saved(issue);
    EXPECT_EQ(inStore().remove(d.id).message, ly::kStockInBatchIssuedMessage);
    EXPECT_TRUE(inStore().editable(d.id));
    again = inStore().load(d.id);
    // The receipt brought 20 of M2 and 15 are left, so the save has to judge this edit by its net
    // movement, which is zero, and not demand the whole 20 back.
    ASSERT_TRUE(inStore().save(*again));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("15"));
    expectReceiptTotals("after the refused delete");

    // A red receipt against a return notice takes stock out.
    const long long r = notice({{"M1", "4"}}, true);
    StockInDraft red = inDraft(true);
    ASSERT_TRUE(inStore().fillFromNotice(r, red));
    ASSERT_EQ(red.lines.size(), 1);
    red.lines[0].area = QStringLiteral("A1");
    // The draft of a red receipt holds positive figures, and money has to match quantity times
    // price: 3 at 10 is 30. The sign is applied when the rows are stored, hence the -3 on the
    // notice and the -30 in EMoney checked below.
    red.lines[0].quantity = dec("3");
    red.lines[0].money = dec("30");
    red.lines[0].price = dec("10");
    ASSERT_TRUE(inStore().save(red));
    EXPECT_EQ(stock("M1"), QStringLiteral("3"));
    EXPECT_EQ(received(r, 1), QStringLiteral("-3"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT EMoney FROM Gy_InoutSub WHERE InOutMainID = ?"), {red.id}).toDouble(),
              -30.0);
    expectReceiptTotals("after the red receipt");

    // Deleting the red receipt gives the stock back; the issue, then the receipt go.
    ASSERT_TRUE(inStore().remove(red.id));
    EXPECT_EQ(stock("M1"), QStringLiteral("6"));
    EXPECT_EQ(received(r, 1), QStringLiteral("0"));
    // The order matters: while the issue exists its batch counts as issued and the receipt's
    // delete is refused, as seen above.
    ASSERT_TRUE(store().remove(issue.id));
    ASSERT_TRUE(inStore().remove(d.id));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("0"));
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    EXPECT_EQ(registerRows(d.id), QStringLiteral("0"));
    expectReceiptTotals("after the deletes");
}

// Two separate rules: the delete must tell the receipt's batch rows from opening stock rows that
// happen to carry the same number, and a red receipt cannot take out more than is there.
TEST_F(DbStockIn, DeleteKeepsTheOpeningStockRowsOfTheSameIdAndARedReceiptNeedsItsStock)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M2", "5", "A1", "B7")};
    const long long id = inSaved(d);
    // An opening stock row that shares the receipt's id.
    conn().insertRow(QStringLiteral("KF_Batch"), {{QStringLiteral("FatherTableNum"), id},
                                                  {QStringLiteral("SubTableNum"), 1},
                                                  {QStringLiteral("isqc"), 0},
                                                  {QStringLiteral("WhCode"), QStringLiteral("01")},
                                                  {QStringLiteral("MNumber"), QStringLiteral("M2")},
                                                  {QStringLiteral("BatchNum"), QStringLiteral("B7")}});
    // A red receipt beyond the stock is refused by the stock change, nothing kept.
    StockInDraft red = inDraft(true);
    // Only M2 was received so far, so there is no M1 in stock and the refusal reports 0 on hand.
    red.lines = {inLine("M1", "2")};
    const BillOutcome o = inStore().save(red);
    EXPECT_EQ(o.message, QStringLiteral("您要出库的数量大于现存量,现存量为:0"));
    // The one row is the first receipt's. A second would mean that the refused receipt left its
    // header behind.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201'")).toInt(), 1);

    ASSERT_TRUE(inStore().remove(id));
    // The opening row is told apart by isqc = 0; a delete by FatherTableNum alone would have
    // removed it as well.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE FatherTableNum = ? AND isqc = 0"), {id})
                  .toInt(),
              1);
    EXPECT_EQ(stock("M2", "A1", "B7"), QStringLiteral("0"));
}

// For each state that locks a receipt, the check before editing, the save and the delete must give
// the same message and leave the stock alone.
TEST_F(DbStockIn, EditAndDeleteAreRefusedInTheTransactionForEveryGuard)
{
    // The sql puts a saved receipt into the locked state and takes the receipt's id as its single
    // parameter.
    struct Case {
        const char *what;
        QString sql;
        QString message;
    };
    const QVector<Case> cases{
        {"audited", QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '王审核' WHERE InOutMainID = ?"),
         QStringLiteral("该单据已审核确认,不能修改或删除!")},
        {"closed", QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1 WHERE InOutMainID = ?"),
         QStringLiteral("该单据已结帐,不能修改或删除!")},
        {"posted", QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '赵会计' WHERE InOutMainID = ?"),
         QStringLiteral("该单据在物料核算系统已经记帐,不能修改或删除!")},
        {"settled", QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                   "VALUES (1, 0, ?, 1)"),
         ly::kStockInSettledMessage},
        {"line settled", QStringLiteral("UPDATE Gy_InoutSub SET BalanceDate = '2024-04-20' WHERE InOutMainID = ?"),
         ly::kStockInSettledMessage},
    };
    // A relation row names its settlement bill.
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode) VALUES (1, 'JS-T1', '1210')"));
    // Each case saves a receipt of its own, so a lock set by one case cannot cause the refusal
    // expected in the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StockInDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        const long long id = inSaved(d);
        // Loaded before the lock is set, as if a colleague audited or settled the receipt while it
        // was open for editing. The save therefore has to find the lock in the database, not in
        // the draft.
        std::optional<StockInDraft> loaded = inStore().load(id);
        ASSERT_TRUE(loaded);
        conn().execute(c.sql, {id});
        // Read afresh because the receipts of earlier cases stay in stock: 5 in the first case, 10
        // in the second, 25 in the fifth.
        const QString before = stock("M1");
        EXPECT_EQ(inStore().editable(id).message, c.message);
        loaded->lines[0].quantity = dec("1");
        EXPECT_EQ(inStore().save(*loaded).message, c.message);
        EXPECT_EQ(inStore().remove(id).message, c.message);
        EXPECT_EQ(stock("M1"), before);
    }
}

// Each refused receipt must leave the notice and the stock at 0; after the refusals a correct
// receipt still goes through on the same notice.
TEST_F(DbStockIn, ReceivingAgainstANoticeChecksItInTheTransaction)
{
    const long long n = notice({{"M1", "10"}});
    struct Case {
        const char *what;
        std::function<void(StockInDraft &)> change;
        QString message;
    };
    // The third argument leaves the notice unaudited; the second, set on the next one, makes it a
    // return notice. Both name M1 for 10 like the good notice, so it is the notice's state or kind
    // that gets them refused.
    const long long unaudited = notice({{"M1", "10"}}, false, false);
    const long long ret = notice({{"M1", "10"}}, true);
    const QVector<Case> cases{
        {"unaudited", [&](StockInDraft &d) { d.noticeId = unaudited; }, ly::kStockInNoticeNotOpenMessage},
        {"return notice for a blue receipt", [&](StockInDraft &d) { d.noticeId = ret; },
         ly::kStockInNoticeNotOpenMessage},
        {"material not on the notice", [](StockInDraft &d) { d.lines.append(StockInDbTest::inLine("M3", "1")); },
         QStringLiteral("(第 2 行分录)-此物料不在所选收料通知单中!")},
        {"more than the notice", [](StockInDraft &d) { d.lines[0].quantity = dec("11"); },
         QStringLiteral("物料M1的入库数量超过收料通知单的未入库数量!")},
    };
    // The draft is first filled correctly and then spoiled in one respect, so the message can be
    // traced to that one change. Since nothing is kept, the next fill again finds the full 10
    // open.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StockInDraft d = inDraft();
        ASSERT_TRUE(inStore().fillFromNotice(n, d));
        d.lines[0].area = QStringLiteral("A1");
        c.change(d);
        EXPECT_EQ(inStore().save(d).message, c.message);
        EXPECT_EQ(stock("M1"), QStringLiteral("0"));
        EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    }
    // A line typed by hand counts on the notice's first line of its material.
    StockInDraft d = inDraft();
    d.noticeId = n;
    d.lines = {inLine("M1", "4")};
    inSaved(d);
    EXPECT_EQ(received(n, 1), QStringLiteral("4"));
    expectReceiptTotals("after a typed line");
}

// Follows one notice through a receipt typed by hand, a filled one and a refill of that one in
// edit, checking what counts as open at each point.
TEST_F(DbStockIn, FillOffersWhatIsOpenAndARefillInEditCountsTheReceiptsOwnBack)
{
    const long long n = notice({{"M1", "10"}, {"M2", "5"}, {"M3", "3"}});
    StockInDraft first = inDraft();
    first.noticeId = n;
    // Receives M2 in full, so the fill below has a line to leave out.
    first.lines = {inLine("M2", "5", "A1", "B9")};
    inSaved(first);
    EXPECT_EQ(received(n, 2), QStringLiteral("5"));
    StockInDraft d = inDraft();
    // A leftover line with another quantity, area and batch, to show that the fill replaces the
    // lines instead of adding to them.
    d.lines = {inLine("M2", "9", "A2", "OLD")};
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 2); // the received line is skipped, the old line gone
    EXPECT_EQ(d.lines[0].material, QStringLiteral("M1"));
    EXPECT_EQ(s(d.lines[0].quantityDue.toString()), "10");
    EXPECT_TRUE(d.lines[0].area.isEmpty());
    EXPECT_EQ(d.lines[1].material, QStringLiteral("M3"));
    // Three dozen open at 12 pieces each.
    EXPECT_EQ(s(d.lines[1].quantity.toString()), "36");
    EXPECT_EQ(d.noticeNum, QStringLiteral("SL%1").arg(n));

    for (auto &l : d.lines)
        l.area = QStringLiteral("A1");
    d.lines[0].quantity = dec("4");
    inSaved(d);
    EXPECT_EQ(received(n, 1), QStringLiteral("4"));
    // A new receipt sees 6 open; the receipt itself, refilled in edit, 10.
    StockInDraft other = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, other));
    EXPECT_EQ(s(other.lines[0].quantity.toString()), "6");
    std::optional<StockInDraft> edit = inStore().load(d.id);
    ASSERT_TRUE(edit);
    // The draft carries its receipt's id, so the 4 it had already taken are added to the 6 still
    // open, giving 10. M3, received in full by this same receipt, is offered again for the same
    // reason.
    ASSERT_TRUE(inStore().fillFromNotice(n, *edit));
    ASSERT_EQ(edit->lines.size(), 2);
    EXPECT_EQ(s(edit->lines[0].quantity.toString()), "10");
    EXPECT_EQ(s(edit->lines[1].quantity.toString()), "36");
    for (auto &l : edit->lines)
        l.area = QStringLiteral("A1");
    // The 4 stored before are taken back before the 10 are counted. Without that the notice would
    // be asked for 14 and the save refused.
    ASSERT_TRUE(inStore().save(*edit));
    EXPECT_EQ(received(n, 1), QStringLiteral("10"));
    // A notice received in full is no longer offered to a new receipt.
    EXPECT_FALSE(inStore().findNotice(QStringLiteral("SL%1").arg(n), false, true));
    EXPECT_TRUE(inStore().findNotice(QStringLiteral("SL%1").arg(n), false, false));
    EXPECT_FALSE(inStore().findNotice(QStringLiteral("SL%1").arg(n), true, false));
    expectReceiptTotals("after the refill");
}

// The old posting must be taken out of the warehouse stored with the receipt, not the one now in
// the draft; otherwise 01 would keep its 5 and 02 would be short.
TEST_F(DbStockIn, EditReversesInTheStoredWarehouseAndPostsInTheNewOne)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    inSaved(d);
    std::optional<StockInDraft> e = inStore().load(d.id);
    ASSERT_TRUE(e);
    e->warehouse = QStringLiteral("02");
    // A1 is an area of warehouse 01, and 02 takes lines without an area, so the old area must not
    // travel along.
    e->lines[0].area.clear();
    // An emptied class is expected as NULL in the table, not as an empty string, which the isNull
    // check below tells apart.
    e->inOutClass.clear();
    ASSERT_TRUE(inStore().save(*e));
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(stock("M1", "", "", "02"), QStringLiteral("5"));
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT InOutClassCode FROM Gy_InOutMain WHERE InOutMainID = ?"), {d.id})
                    .isNull());
    expectReceiptTotals("after moving warehouses");
}

// A refusal must name the line, counted from 1, and the column code of the cell at fault, so that
// the cursor can be put there.
TEST_F(DbStockIn, LineChecksOfTheSaveTellTheLineAndCell)
{
    // M3 stays a known material but is no longer one to purchase; the last save of this test
    // relies on that difference.
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 0 WHERE MNumber = 'M3'"));
    // A leaf area of the other warehouse, and one of this warehouse that is no leaf.
    conn().execute(QStringLiteral("INSERT INTO KF_MArea (WhCode, MArea, MAreaName, CodeLevel, EndFlag) "
                                  "VALUES ('02', 'B1', '货区B1', 1, 1), ('01', 'A9', '货区A9', 1, 0)"));
    struct Case {
        const char *what;
        ly::StockInLine line;
        QString message;
        const char *column;
    };
    ly::StockInLine zero = inLine("M1", "0");
    const QVector<Case> cases{
        {"unknown material", inLine("MX", "1"), QStringLiteral("(第 2 行分录)-此物料编码不存在!"), "001"},
        {"zero", zero, QStringLiteral("(第 2 行分录)-实收数量不能为0!"), "011"},
        {"no area", inLine("M1", "1", ""), QStringLiteral("(第 2 行分录)-仓库设置为货区管理,货区不能为空!"), "005"},
        {"no batch", inLine("M2", "1"), QStringLiteral("(第 2 行分录)-物料设置为批次管理,批号不能为空!"), "006"},
        {"unknown area", inLine("M1", "1", "ZZ"), QStringLiteral("(第 2 行分录)-此货区不存在或不属于本仓库或不是末级货区!"),
         "005"},
        {"area of the other warehouse", inLine("M1", "1", "B1"),
         QStringLiteral("(第 2 行分录)-此货区不存在或不属于本仓库或不是末级货区!"), "005"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StockInDraft d = inDraft();
        // The faulty line comes second, after a good one, so a result that merely pointed at the
        // first line would fail.
        d.lines = {inLine("M1", "1"), c.line};
        const BillOutcome o = inStore().save(d);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.line, 2);
        EXPECT_EQ(o.column, QString::fromLatin1(c.column));
    }
    StockInDraft empty = inDraft();
    EXPECT_EQ(inStore().save(empty).message, QStringLiteral("单据分录行数不能为零!"));
    // What a cell asks of a row entered (a material bought, a leaf area) is
    // not asked of every line: the window confirms the rows its cells keep,
    // and a line filled from a notice or stored before keeps what it names.
    StockInDraft kept = inDraft();
    // A9 belongs to warehouse 01 and is accepted although it is no leaf, while B1 of warehouse 02
    // was refused above: the save checks that the area belongs to the warehouse.
    kept.lines = {inLine("M3", "1"), inLine("M1", "1", "A9")};
    const BillOutcome o = inStore().save(kept);
    EXPECT_TRUE(o) << o.message.toStdString();
}

// The lines go to the database together; one whose value its column cannot
// hold is still told by its own line, and nothing of the save is kept: not
// the lines, not the stock, not what the edited receipt took from its notice.
TEST_F(DbStockIn, AValueItsColumnCannotHoldIsToldAtItsLine)
{
    struct Case {
        const char *what;
        std::function<void(ly::StockInLine &)> spoil;
    };
    // Each value is legal in the draft and too large for its column: one by its digits, the other
    // by its length. Together they cover a numeric and a text column.
    const QVector<Case> cases{
        {"an amount of 16 digits", [](ly::StockInLine &l) { l.money = dec("1000000000000000"); }},
        {"a brand of 61 characters", [](ly::StockInLine &l) { l.pinpai = QString(61, u'X'); }},
    };
    // M1 stands on two notice lines, so the checks below can show that quantities are kept per
    // notice line and not per material.
    const long long n = notice({{"M1", "10"}, {"M3", "1"}, {"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 3);
    for (ly::StockInLine &l : d.lines)
        l.area = QStringLiteral("A1");
    // Takes 4 of the third line's 10, which with the 10 of the first makes the 14 of M1 expected
    // in stock.
    d.lines[2].quantity = dec("4");
    inSaved(d);
    for (const bool edit : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (edit ? " in an edit" : " in a new receipt"));
            // The edit starts from the stored receipt; the new receipt reuses the saved draft with
            // its id cleared so that it is not taken for an edit. The notice's first line is
            // already full by then, yet the message expected is still the one about the spoiled
            // value.
            StockInDraft bad = edit ? *inStore().load(d.id) : d;
            if (!edit)
                bad.id = 0;
            c.spoil(bad.lines[1]);
            const BillOutcome o = inStore().save(bad);
            EXPECT_EQ(o.message, QStringLiteral("单据中第  2 行分录录入数据超出允许范围!"));
            EXPECT_EQ(o.line, 2);
            EXPECT_EQ(received(n, 1), QStringLiteral("10"));
            EXPECT_EQ(received(n, 2), QStringLiteral("1"));
            EXPECT_EQ(received(n, 3), QStringLiteral("4"));
            EXPECT_EQ(stock("M1"), QStringLiteral("14"));
            // The three rows are those of the first receipt. In an edit this also shows that its
            // old lines survived the failed save.
            EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub")).toInt(), 3);
        }
    }
    expectReceiptTotals("after the refusals");
}

// The closing flag on a warehouse counts for the first open period and not for later dates, so the
// same draft is refused in April and accepted in May.
TEST_F(DbStockIn, TheWarehouseClosedCheckUsesThePeriodOfTheDate)
{
    // Periods 1 to 3 closed: April is the first open period.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 3"));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "1")};
    EXPECT_EQ(inStore().save(d).message, QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!"));
    // The date is the only thing changed between the two saves, so it alone decides the outcome.
    d.date = QDate(2024, 5, 3);
    EXPECT_TRUE(inStore().save(d));
}

// Audit and unaudit each work once and then refuse, because they depend on the checker stored at
// that moment. A settlement blocks the unaudit until its relation row is gone.
TEST_F(DbStockIn, AuditAndUnauditAreConditionalAndUnauditKeepsASettledReceipt)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    const long long id = inSaved(d);
    ASSERT_TRUE(inStore().audit(id));
    EXPECT_EQ(stored(id, "KFChecker"), QStringLiteral("张仓管"));
    EXPECT_EQ(inStore().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode) VALUES (3, 'JS-T3', '1210')"));
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                  "VALUES (3, 0, ?, 1)"),
                   {id});
    const BillOutcome o = inStore().unaudit(id);
    EXPECT_EQ(o.message, QStringLiteral("该单据已结算,不能修改或删除!"));
    EXPECT_EQ(o.icon, ly::IconInformation);
    EXPECT_EQ(stored(id, "KFChecker"), QStringLiteral("张仓管"));
    // Removes the relation and leaves the settlement bill itself, which shows that it is the link
    // to the receipt that blocks the unaudit.
    conn().execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
    ASSERT_TRUE(inStore().unaudit(id));
    EXPECT_EQ(inStore().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));
    EXPECT_EQ(stock("M1"), QStringLiteral("5")); // neither moves stock
}

// Guards the view against both mistakes: dropping a receipt line whose codes no longer resolve,
// and letting in the lines of a sales issue.
TEST_F(DbStockIn, TheViewListsEveryReceiptLineAndNoOtherDocument)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "5"), inLine("M2", "1", "A2", "B1")};
    inSaved(d);
    ly::SellOutDraft issue = draft();
    issue.lines = {line("M1", "1")};
    saved(issue);
    // A code that names nothing any more keeps its line in the view.
    conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET MArea = 'GONE' WHERE InOutMainID = ? AND InOutSubID = 1"),
                   {d.id});
    // Both lines must appear, including the one whose area is now GONE. A join that requires a
    // matching area would return 1.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_V_StockIn WHERE InOutMainID = ?"), {d.id}).toInt(), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_V_StockIn WHERE InOutMainID = ?"), {issue.id}).toInt(),
              0);
}

// With 5 received and 3 issued, 2 are left. Cutting the receipt to 1 would take out 4 and deleting
// it would take out 5, so both are refused and stock and notice stay as they were.
TEST_F(DbStockIn, AReversalTheStockNoLongerCoversIsRefusedAndRollsEverythingBack)
{
    const long long n = notice({{"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines[0].area = QStringLiteral("A1");
    d.lines[0].quantity = dec("5");
    inSaved(d);
    ly::SellOutDraft issue = draft();
    issue.lines = {line("M1", "3")};
    saved(issue);
    std::optional<StockInDraft> e = inStore().load(d.id);
    ASSERT_TRUE(e);
    e->lines[0].quantity = dec("1");
    const BillOutcome edited = inStore().save(*e);
    EXPECT_EQ(edited.message, QStringLiteral("您要出库的数量大于现存量,现存量为:2"));
    // The refusal comes from the stock change, yet it must still lead to the quantity cell of the
    // line that caused it, as the ordinary line checks do.
    EXPECT_EQ(edited.focus, BillOutcome::LineCell);
    EXPECT_EQ(edited.line, 1);
    EXPECT_EQ(edited.column, QStringLiteral("011"));
    EXPECT_EQ(inStore().remove(d.id).message, QStringLiteral("您要出库的数量大于现存量,现存量为:2"));
    EXPECT_EQ(stock("M1"), QStringLiteral("2"));
    EXPECT_EQ(received(n, 1), QStringLiteral("5"));
    // The line has no batch, so there was never a register row; the refused edit and delete must
    // not create one.
    EXPECT_EQ(registerRows(d.id), QStringLiteral("0"));
    expectReceiptTotals("after the refusals");
}

// Plan prices belong to the warehouse's pricing method: the fill and the save use them while the
// method is set, and a later save drops them once it is not.
TEST_F(DbStockIn, UnderThePlanPriceMethodTheFillAndTheSaveKeepPlanPrices)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("计划价法")});
    conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 2.5 WHERE MNumber = 'M1'"));
    // A fraction makes the amount easy to check: 0.2 of M1 at a plan price of 2.5 gives 0.5. M3
    // was given no plan price here.
    const long long n = notice({{"M1", "0.2"}, {"M3", "1"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(s(d.lines[0].planPrice.toString()), "2.5");
    EXPECT_EQ(s(d.lines[0].planMoney.toString()), "0.5");
    EXPECT_TRUE(d.lines[1].planPrice.isZero()); // a plan price of 0 leaves both empty
    for (auto &l : d.lines)
        l.area = QStringLiteral("A1");
    inSaved(d);
    EXPECT_EQ(RecordSet::variantDecimal(conn().scalar(QStringLiteral("SELECT PlanMoney FROM Gy_InoutSub WHERE "
                                                                     "InOutMainID = ? AND InOutSubID = 1"),
                                                      {d.id}))
                  .toString(),
              QStringLiteral("0.5"));
    // Elsewhere no plan price is stored.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '' WHERE WhCode = '01'"));
    std::optional<StockInDraft> e = inStore().load(d.id);
    ASSERT_TRUE(e);
    // An unchanged re-save is enough to clear the plan price of 2.5 stored earlier, since the
    // method is read again at each save.
    ASSERT_TRUE(inStore().save(*e));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ? AND PlanPrice <> 0"),
                            {d.id})
                  .toInt(),
              0);
}

// M3 is bought by the dozen; its factor is halved after the receipt was
// saved. Whatever follows takes back exactly the 2 dozen the receipt added to
// the notice and posts anew with the factor of today.
TEST_F(DbStockIn, ReversalsTakeBackWhatTheLinesKeptWhateverTheFactorSince)
{
    // The action runs after the factor has changed; received is what the notice line must then
    // show, in dozens.
    struct Case {
        const char *what;
        std::function<void(long long id)> act;
        const char *received;
    };
    const QVector<Case> cases{
        {"delete", [&](long long id) { ASSERT_TRUE(inStore().remove(id)); }, "0"},
        {"re-save of half the stock units",
         [&](long long id) {
             std::optional<StockInDraft> d = inStore().load(id);
             ASSERT_TRUE(d);
             // At the new factor 12 pieces are 2 dozen: 2 taken back, 2 added, 2 in the end.
             // Converting the old 24 pieces by today's 6 would take back 4 and leave the notice at
             // 0.
             d->lines[0].quantity = dec("12");
             ASSERT_TRUE(inStore().save(*d));
         },
         "2"},
        {"refill in edit, then save",
         [&](long long id) {
             std::optional<StockInDraft> d = inStore().load(id);
             ASSERT_TRUE(d);
             ASSERT_TRUE(inStore().fillFromNotice(d->noticeId, *d));
             ASSERT_EQ(d->lines.size(), 1);
             EXPECT_EQ(s(d->lines[0].quantity.toString()), "12"); // the 2 dozen open again, 6 units each
             d->lines[0].area = QStringLiteral("A1");
             ASSERT_TRUE(inStore().save(*d));
         },
         "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the factor at 6, so it is set back to 12 before the receipt is
        // saved.
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 12 WHERE MNumber = 'M3'"));
        const long long n = notice({{"M3", "2"}});
        StockInDraft d = inDraft();
        ASSERT_TRUE(inStore().fillFromNotice(n, d));
        d.lines[0].area = QStringLiteral("A1");
        const long long id = inSaved(d);
        ASSERT_EQ(received(n, 1), QStringLiteral("2"));
        conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon1 = 6 WHERE MNumber = 'M3'"));
        c.act(id);
        EXPECT_EQ(received(n, 1), QString::fromLatin1(c.received));
        expectReceiptTotals(c.what);
    }
}

// Rows of an older version keep neither the notice line nor what a line
// moved there: their reversal takes back the quantity converted by today's
// factor from the notice's first line of the material.
TEST_F(DbStockIn, AStoredLineKeepingNoNoticeLineIsTakenBackFromItsMaterialsFirstLine)
{
    struct Case {
        const char *what;
        std::function<void(long long id)> act;
        const char *received;
    };
    const QVector<Case> cases{
        {"delete", [&](long long id) { ASSERT_TRUE(inStore().remove(id)); }, "0"},
        {"re-save",
         [&](long long id) {
             StockInDraft e = *inStore().load(id);
             ASSERT_TRUE(inStore().save(e));
         },
         "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const long long n = notice({{"M1", "10"}, {"M3", "2"}, {"M3", "5"}});
        StockInDraft d = inDraft();
        ASSERT_TRUE(inStore().fillFromNotice(n, d));
        // Drops the line filled from the notice's third line. Nothing is ever received there, and
        // it must still read 0 at the end.
        d.lines.resize(2);
        for (ly::StockInLine &l : d.lines)
            l.area = QStringLiteral("A1");
        const long long id = inSaved(d);
        conn().execute(QStringLiteral("UPDATE Gy_InoutSub SET ReceiptSubID = 0, NoticeQuan = NULL "
                                      "WHERE InOutMainID = ? AND MNumber = 'M3'"),
                       {id});
        c.act(id);
        EXPECT_EQ(received(n, 2), QString::fromLatin1(c.received));
        EXPECT_EQ(received(n, 3), QStringLiteral("0"));
        expectReceiptTotals(c.what);
    }
}

// A copied line keeps its notice line only while it holds that line's
// material; typed over (its link cleared), it counts as a line typed by hand.
TEST_F(DbStockIn, ALinkedLineMustHoldItsNoticeLinesMaterial)
{
    // M3 is on the notice too, so the refusal below is about the link to M1's line, not about a
    // material the notice lacks.
    const long long n = notice({{"M1", "10"}, {"M3", "1"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines = {d.lines[0]};
    d.lines[0].area = QStringLiteral("A1");
    d.lines[0].material = QStringLiteral("M3");
    d.lines[0].quantity = dec("6");
    const BillOutcome o = inStore().save(d);
    EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此物料不在所选收料通知单中!"));
    EXPECT_EQ(o.line, 1);
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    // Without the link the line is matched by its material: 6 pieces of M3 are half a dozen, hence
    // 0.5 on the second notice line and nothing on M1's.
    d.lines[0].noticeSubId = 0;
    inSaved(d);
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    EXPECT_EQ(received(n, 2), QStringLiteral("0.5"));
    expectReceiptTotals("after the typed-over line");
}

// A receipt, or the notice a new receipt is saved from, held by another
// workstation, and a lost connection, are told by the documents' shared
// messages, whatever the action.
TEST_F(DbStockIn, ALockHeldElsewhereAndALostConnectionAreToldByTheSharedMessages)
{
    // The receipt takes 4 of the 10, so 6 stay open and the second receipt of 4 tried from this
    // notice would fit. Its refusal can then come only from the lock or the lost connection.
    const long long n = notice({{"M1", "10"}});
    StockInDraft filled = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, filled));
    filled.lines[0].area = QStringLiteral("A1");
    filled.lines[0].quantity = dec("4");
    // A copy is saved so that filled keeps no id and can still stand for a new receipt in the last
    // group.
    StockInDraft first = filled;
    const long long id = inSaved(first);
    StockInDraft second = inDraft();
    second.lines = {inLine("M1", "1")};
    const long long audited = inSaved(second);
    // Unaudit needs an audited receipt, while edit and delete are refused on one, so the two
    // groups work on different receipts.
    ASSERT_TRUE(inStore().audit(audited));
    const ly::StockInContext ctx = stockInContext();
    // Names the row that is held: the table, its key column and the id. Each action builds its own
    // store on the connection handed to it.
    expectSharedFailureMessages(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), id, {
        {"edit",
         [&](ly::Connection &c) {
             // Saving writes into the draft, so each attempt works on a copy and the captured
             // draft stays as it was.
             StockInDraft mine = first;
             return ly::StockInStore(c, ctx).save(mine).message;
         }},
        {"audit", [&](ly::Connection &c) { return ly::StockInStore(c, ctx).audit(id).message; }},
        {"delete", [&](ly::Connection &c) { return ly::StockInStore(c, ctx).remove(id).message; }},
    });
    expectSharedFailureMessages(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), audited, {
        {"unaudit", [&](ly::Connection &c) { return ly::StockInStore(c, ctx).unaudit(audited).message; }},
    });
    // Here it is the notice's row that is held, since a new receipt has no row of its own to wait
    // for.
    expectSharedFailureMessages(QStringLiteral("Cg_PurReciptMain"), QStringLiteral("PurReciptMainID"), n, {
        {"a new receipt from the notice",
         [&](ly::Connection &c) {
             StockInDraft mine = filled;
             return ly::StockInStore(c, ctx).save(mine).message;
         }},
    });
    EXPECT_EQ(received(n, 1), QStringLiteral("4"));
    // 4 from the first receipt and 1 from the audited one: none of the failed attempts added or
    // removed anything.
    EXPECT_EQ(stock("M1"), QStringLiteral("5"));
    expectReceiptTotals("after the refusals");
}
