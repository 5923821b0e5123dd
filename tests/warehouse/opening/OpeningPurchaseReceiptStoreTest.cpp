/*
 * Exercises the opening receipt store against a database: save, load, fill from a notice, audit,
 * unaudit, delete and the listing view. The tests build drafts with the fixture's helpers, pass
 * them through a store and then read the tables directly, so that what was written is checked
 * apart from the store's own load. Many of them lean on one account set flag, KFInit: while it is
 * '0' receipts may be entered, and once it is '1' saves and deletes are refused. Drafts carry
 * their id and version from one call to the next, so a test that reuses a draft is making an edit.
 */
#include "warehouse/stock-in/StockInFixture.h"

#include "core/AccountOptions.h"
#include "core/Conversions.h"
#include "core/DocumentFailure.h"
#include "db/Connection.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"

#include <tuple>

using ly::BillOutcome;
using ly::Decimal;
using ly::OpeningPurchaseReceiptStore;
using ly::OpeningReceiptDraft;
using ly::RecordSet;

namespace {

// Failure messages are streamed as std::string, which a QString is not.
std::string s(const QString &t) { return t.toStdString(); }
// The parse result is dereferenced unchecked, so the text must be a valid number.
Decimal dec(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// The purchase receipt's account set: warehouse 01 with leaf areas A1 and
// A2, materials M1 (plain), M2 (batch-managed), M3 (bought by the dozen),
// supplier S1, areas and batches managed.
class DbOpeningReceipt : public StockInDbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below only update rows and would
        // change nothing if these were not there yet.
        StockInDbTest::SetUp();
        // The calendar's opening period is February, whatever a receipt's date.
        // Operator 001 holds every right, the opening receipt's audit too.
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
        // The CASE also clears the flag on the other rows, so only period 2 of 2024 can be found
        // as the opening one.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear = 2024 AND Period = 2 "
                                      "THEN 1 ELSE 0 END"));
    }
    // A store is built at each call, so a change a test makes to ctx_ reaches the next call.
    OpeningPurchaseReceiptStore store() { return OpeningPurchaseReceiptStore(conn(), ctx_); }
    // The same context on another connection, for tests where one connection holds a lock that
    // another meets.
    OpeningPurchaseReceiptStore storeOn(ly::Connection &c) const { return OpeningPurchaseReceiptStore(c, ctx_); }
    ly::WarehouseContext ctx_ = stockInContext();

    // The draft is taken by reference because the save writes the id and number back into it, and
    // later steps of a test need them. A failed save is reported without ending the test, since
    // the fatal assertions cannot be used in a function that returns a value.
    long long saved(OpeningReceiptDraft &d)
    {
        const BillOutcome o = store().save(d);
        EXPECT_TRUE(o) << s(o.message);
        return d.id;
    }
    // The column list is put into the SQL text itself and only the id is bound, so the list must
    // be plain column names. The trimmed values are joined by bars, as in "2024|2".
    QString header(long long id, const char *columns)
    {
        const RecordSet rs = conn().query(QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?")
                                              .arg(QString::fromLatin1(columns)),
                                          {id});
        QStringList out;
        // Without a row the loop never starts and the result is empty, the same as for one empty
        // column.
        for (int c = 0; !rs.eof() && c < rs.fieldCount(); ++c)
            out << rs.text(0, c).trimmed();
        return out.join(u'|');
    }
    // One string for each stored line, its nine columns joined by spaces. An empty batch leaves
    // two spaces together, as in "M1 A1  10 10 2 20 0 0". The order by InOutSubID keeps the
    // comparison stable.
    QStringList lines(long long id)
    {
        QStringList out;
        RecordSet rs = conn().query(QStringLiteral("SELECT MNumber, MArea, BatchNum, QuanReceipt, FactReceiptQuan, Price, "
                                                   "EMoney, PlanPrice, PlanMoney FROM Gy_InoutSub WHERE InOutMainID = ? "
                                                   "ORDER BY InOutSubID"),
                                    {id});
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < rs.fieldCount(); ++c)
                row << rs.text(r, c).trimmed();
            out << row.join(u' ');
        }
        return out;
    }
    // Flips the flag directly in the table, without going through any completion procedure. Saves
    // and deletes made afterwards in the same test are refused.
    void completeInitialisation()
    {
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
    }
};

// A new receipt and its re-save: stored with the calendar's opening period
// and bill code 1211, the red one negative but for its prices, and nothing
// the purchase receipt posts moves: stock, NowStorage, the batch register,
// the notice's received quantities.
TEST_F(DbOpeningReceipt, SavesAndResavesWithoutPostingAnything)
{
    receipt({{"M1", "4", "A1"}});
    const long long n = notice({{"M1", "10"}, {"M2", "3"}});
    // Taken after the purchase receipt and the notice, so whatever these did is part of the
    // baseline.
    const auto before = totals();

    OpeningReceiptDraft d = inDraft();
    ASSERT_TRUE(store().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 2);
    // Areas are managed, so each line needs one before it can be saved. The money comes to 10 x 2
    // = 20 for M1 and 3 x 2 = 6 for M2.
    for (ly::OpeningReceiptLine &l : d.lines) {
        l.area = QStringLiteral("A1");
        l.price = dec("2");
        l.money = l.quantity * l.price;
    }
    // M2 is batch-managed and would be refused without a batch.
    d.lines[1].batch = QStringLiteral("B1");
    const long long id = saved(d);
    EXPECT_TRUE(d.number.startsWith(u"QCR")) << s(d.number);
    // The two bars side by side are the empty KFChecker: a saved receipt is not yet audited.
    // ReceiptID holds the notice's id, which the fill put into the draft.
    EXPECT_EQ(header(id, "BillCode, kjYear, Period, OperType, InOutFlag, RedBlueFlag, ReceiptID, KFChecker, Maker"),
              QStringLiteral("1211|2024|2|采购入库|1|0|%1||张仓管").arg(n));
    EXPECT_EQ(lines(id), (QStringList{QStringLiteral("M1 A1  10 10 2 20 0 0"), QStringLiteral("M2 A1 B1 3 3 2 6 0 0")}));
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));

    // The re-save replaces the lines, keeps the number and the notice.
    const QString number = d.number;
    // The draft still has the id from its first save, so the next save is an edit of that receipt
    // and not a new one.
    d.lines.removeLast();
    d.lines[0].quantity = dec("7");
    d.lines[0].money = dec("14");
    // The notice is wiped from the draft on purpose: the stored ReceiptID must survive a re-save
    // that no longer names it.
    d.noticeNum.clear();
    d.noticeId = 0;
    ASSERT_TRUE(store().save(d));
    EXPECT_EQ(d.number, number);
    EXPECT_EQ(header(id, "ReceiptID"), QString::number(n));
    // The quantity due stays at 10 while the received one drops to 7, and the removed M2 line is
    // gone from the table.
    EXPECT_EQ(lines(id), QStringList{QStringLiteral("M1 A1  10 7 2 14 0 0")});
    EXPECT_EQ(totals(), before);

    // A red receipt is typed with positive figures. The save turns both quantities and the money
    // negative and leaves the price: 5, 5, 2 and 10 are stored as -5, -5, 2 and -10.
    OpeningReceiptDraft red = inDraft(true);
    red.lines = {inLine("M1", "5")};
    red.lines[0].price = dec("2");
    red.lines[0].money = dec("10");
    const BillOutcome redSaved = store().save(red);
    // The number is read from the draft after the save, which has filled it in.
    EXPECT_EQ(redSaved.message, QStringLiteral("单据存盘完毕! 单据号:") + red.number);
    const long long redId = red.id;
    EXPECT_EQ(header(redId, "RedBlueFlag"), QStringLiteral("1"));
    EXPECT_EQ(lines(redId), QStringList{QStringLiteral("M1 A1  -5 -5 2 -10 0 0")});
    // Loading turns the sign back, so a red receipt that is loaded and saved again does not change
    // sign each time.
    std::optional<OpeningReceiptDraft> loaded = store().load(redId);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->lines[0].quantity.toString(), QStringLiteral("5")); // shown as typed
    EXPECT_EQ(totals(), before);
    expectConsistent("after the opening receipts");

    // Without an opening row in the calendar the period is 0 and 0.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 0"));
    // A missing opening period does not refuse the save; the receipt is stored with zeros.
    OpeningReceiptDraft none = inDraft();
    none.lines = {inLine("M1", "1")};
    EXPECT_EQ(header(saved(none), "kjYear, Period"), QStringLiteral("0|0"));
}

// The fill starts from an empty grid and takes what is still open, in stock
// units; a red receipt takes the return notice's open part; a material
// without a usable factor refuses the copy by name and leaves the draft.
TEST_F(DbOpeningReceipt, FillTakesTheOpenPartOfTheNoticeIntoAnEmptyDraft)
{
    // M3 is ordered by the dozen, so its 2 on the notice stand for 24 in stock units.
    const long long n = notice({{"M1", "10"}, {"M2", "3"}, {"M3", "2"}});
    // This purchase receipt takes 4 of the 10 of M1 and all 3 of M2. Still open are 6 of M1, none
    // of M2 and 24 of M3.
    ly::StockInDraft received = inDraft();
    received.noticeId = n;
    received.lines = {inLine("M1", "4"), inLine("M2", "3", "A1", "B1")};
    inSaved(received);
    OpeningReceiptDraft d = inDraft();
    // Lines already in the grid, one material even twice. None of them may be left or added to
    // after the fill.
    d.lines = {inLine("M2", "9"), inLine("M2", "8"), inLine("M1", "7")};
    ASSERT_TRUE(store().fillFromNotice(n, d));
    // M2 has nothing open and gets no line at all, not a line of zero.
    ASSERT_EQ(d.lines.size(), 2);
    EXPECT_EQ(d.lines[0].material, QStringLiteral("M1"));
    EXPECT_EQ(d.lines[0].quantity.toString(), QStringLiteral("6"));
    EXPECT_EQ(d.lines[0].quantityDue.toString(), QStringLiteral("6"));
    EXPECT_EQ(d.lines[1].material, QStringLiteral("M3"));
    EXPECT_EQ(d.lines[1].quantity.toString(), QStringLiteral("24"));
    EXPECT_EQ(d.lines[1].batch, QString());
    // The line keeps its number on the notice, 3, although it is only the second in the draft.
    EXPECT_EQ(d.lines[1].noticeSubId, 3);
    EXPECT_EQ(d.warehouse, QStringLiteral("01"));
    EXPECT_EQ(d.supplier, QStringLiteral("S1"));

    // The return notice asks for 5 and 2 have gone back, so the red draft is filled with 3, a
    // positive figure as in the grid.
    const long long r = notice({{"M1", "5"}}, true);
    ly::StockInDraft returned = inDraft(true);
    returned.noticeId = r;
    returned.lines = {inLine("M1", "2")};
    inSaved(returned);
    OpeningReceiptDraft red = inDraft(true);
    ASSERT_TRUE(store().fillFromNotice(r, red));
    ASSERT_EQ(red.lines.size(), 1);
    EXPECT_EQ(red.lines[0].quantity.toString(), QStringLiteral("3"));
    // A draft of the other colour is no failure for the fill: it succeeds and brings no lines.
    OpeningReceiptDraft blue = inDraft();
    ASSERT_TRUE(store().fillFromNotice(r, blue));
    EXPECT_TRUE(blue.lines.isEmpty());

    // A factor of zero cannot convert the dozens of M3, which is still open on the first notice.
    conn().execute(QStringLiteral("UPDATE gy_material SET PurInvCon2 = 0 WHERE MNumber = 'M3'"));
    OpeningReceiptDraft kept = inDraft();
    kept.lines = {inLine("M2", "9")};
    const BillOutcome o = store().fillFromNotice(n, kept);
    EXPECT_EQ(o.message, ly::purchaseFactorMissingMessage(QStringLiteral("M3")));
    EXPECT_TRUE(o.message.contains(u"M3")) << s(o.message);
    // The refused fill must not have touched the draft: the typed M2 line is still there and no
    // notice is named.
    ASSERT_EQ(kept.lines.size(), 1);
    EXPECT_EQ(kept.lines[0].material, QStringLiteral("M2"));
    EXPECT_EQ(kept.noticeId, 0);
}

// The plan price comes from the material once the warehouse's pricemode is the plan price method.
// Here 10 x 0.05 gives a plan amount of 0.50.
TEST_F(DbOpeningReceipt, UnderThePlanPriceMethodTheFillAndTheSaveKeepPlanPrices)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = '01'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 0.05 WHERE MNumber = 'M1'"));
    const long long n = notice({{"M1", "10"}});
    OpeningReceiptDraft d = inDraft();
    ASSERT_TRUE(store().fillFromNotice(n, d));
    ASSERT_EQ(d.lines.size(), 1);
    EXPECT_EQ(d.lines[0].planPrice.toString(), QStringLiteral("0.05"));
    EXPECT_EQ(d.lines[0].planMoney.toString(2), QStringLiteral("0.50"));
    d.lines[0].area = QStringLiteral("A1");
    // Price and money were never entered and are stored as 0, so the save does not insist on them.
    // The plan figures from the fill are stored beside them.
    EXPECT_EQ(lines(saved(d)), QStringList{QStringLiteral("M1 A1  10 10 0 0 0.05 0.5")});
}

// The save checks every line against its material read afresh and the
// warehouse's leaf areas, before its transaction, naming line and cell.
TEST_F(DbOpeningReceipt, LineChecksOfTheSaveTellTheLineAndCell)
{
    // The option is set both in the database and in the context handed to the store, so that the
    // two agree.
    setOption("KF_Quan", 1);
    ctx_.stockOptions[ly::KF_Quan] = 1;
    // With this flag M3 needs an expiry date, which the "no expiry" case leaves out.
    conn().execute(QStringLiteral("UPDATE gy_material SET isbzqgl = 1 WHERE MNumber = 'M3'"));
    // Any material may be received, bought or not.
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 0 WHERE MNumber = 'M1'"));
    // One fault for each case: the edit is applied to the second line only, and message and column
    // are what the save must answer.
    struct Case {
        const char *what;
        std::function<void(ly::OpeningReceiptLine &)> edit;
        const char *material;
        QString message;
        QString column;
    };
    // The batch and expiry cases edit nothing, because their material alone brings the demand. In
    // the "not a number" case the draft carries the code of the cell that could not be read, and
    // the message names that cell's column.
    const QVector<Case> cases{
        {"unknown material", [](auto &l) { l.material = QStringLiteral("ZZ"); }, "M1",
         QStringLiteral("(第 2 行分录)-此物料编码不存在!"), QStringLiteral("001")},
        {"not a number", [](auto &l) { l.unreadNumber = QStringLiteral("008"); }, "M1",
         QStringLiteral("(第 2 行分录)-单价必须为数字!"), QStringLiteral("008")},
        {"negative received", [](auto &l) { l.quantity = dec("-3"); }, "M1",
         QStringLiteral("(第 2 行分录)-实收数量不能为负数!"), QStringLiteral("011")},
        {"negative amount", [](auto &l) { l.money = dec("-1"); }, "M1", QStringLiteral("(第 2 行分录)-金额不能为负数!"),
         QStringLiteral("009")},
        {"negative plan price", [](auto &l) { l.planPrice = dec("-0.5"); }, "M1",
         QStringLiteral("(第 2 行分录)-计划价不能为负数!"), QStringLiteral("012")},
        {"no quantity", [](auto &l) { l.quantity = Decimal(); }, "M1", QStringLiteral("(第 2 行分录)-实收数量不能为0!"),
         QStringLiteral("011")},
        {"no area", [](auto &l) { l.area.clear(); }, "M1",
         QStringLiteral("(第 2 行分录)-仓库设置为货区管理,货区不能为空!"), QStringLiteral("005")},
        {"no batch", [](auto &) {}, "M2", QStringLiteral("(第 2 行分录)-物料设置为批次管理,批号不能为空!"),
         QStringLiteral("006")},
        {"no expiry", [](auto &) {}, "M3", QStringLiteral("(第 2 行分录)-物料设置为保质期管理,失效日期不能为空!"),
         QStringLiteral("010")},
        {"no leaf area of the warehouse", [](auto &l) { l.area = QStringLiteral("ZZ"); }, "M1",
         QStringLiteral("(第 2 行分录)-此货区不存在或不属于本仓库或不是末级货区!"), QStringLiteral("005")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpeningReceiptDraft d = inDraft();
        // The first line is good, so the expected line number 2 shows that the faulty line is told
        // and not simply the first. Lines are counted from 1.
        d.lines = {inLine("M1", "1"), inLine(c.material, "2")};
        c.edit(d.lines[1]);
        const BillOutcome o = store().save(d);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.line, 2);
        EXPECT_EQ(o.column, c.column);
    }
    OpeningReceiptDraft empty = inDraft();
    EXPECT_EQ(store().save(empty).message, QStringLiteral("单据分录行数不能为零!"));
    OpeningReceiptDraft noWarehouse = inDraft();
    noWarehouse.warehouse.clear();
    noWarehouse.lines = {inLine("M1", "1")};
    EXPECT_EQ(store().save(noWarehouse).message, QStringLiteral("仓库不能为空!"));
    // Not one of the refused saves may have left a header behind.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1211'")).toInt(), 0);

    // M1 is marked as not purchased, yet with its cells in order it is saved.
    OpeningReceiptDraft bought = inDraft();
    bought.lines = {inLine("M1", "1")};
    saved(bought);
}

// The guards of edit, delete, audit and unaudit run under the header's lock
// in one order: initialisation complete, vanished, audited, closed, posted,
// settled, changed since loaded; each told by its own text, nothing written.
TEST_F(DbOpeningReceipt, GuardsRefuseInOrderWithTheirMessages)
{
    // The SQL puts a freshly saved receipt into the state to be refused. Each statement has one
    // placeholder, for the receipt's id.
    struct Case {
        const char *what;
        QStringList sql; // run with the receipt's id
        QString message;
    };
    // The main row that the "settled" case's relation belongs to.
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode) VALUES (1, 'JS-T1', '1210')"));
    // The first two cases set two states at once and expect the text of the earlier guard: audited
    // before closed, closed before posted. The "vanished" case deletes the lines before their
    // header.
    const QVector<Case> cases{
        {"audited and closed",
         {QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '王审核', CheckFlag = 1 WHERE InOutMainID = ?")},
         QStringLiteral("该单据已审核确认,不能修改或删除!")},
        {"closed and posted",
         {QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1, ChalkitupMan = '赵会计' WHERE InOutMainID = ?")},
         QStringLiteral("该单据已结帐,不能修改或删除!")},
        {"posted", {QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '赵会计' WHERE InOutMainID = ?")},
         QStringLiteral("该单据在物料核算系统已经记帐,不能修改或删除!")},
        {"settled",
         {QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                         "VALUES (1, 0, ?, 1)")},
         QStringLiteral("该单据已结算,不能修改或删除!")},
        {"vanished",
         {QStringLiteral("DELETE FROM Gy_InoutSub WHERE InOutMainID = ?"),
          QStringLiteral("DELETE FROM Gy_InOutMain WHERE InOutMainID = ?")},
         QStringLiteral("此期初采购入库单已被其他用户删除!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OpeningReceiptDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        const long long id = saved(d);
        for (const QString &sql : c.sql)
            conn().execute(sql, {id});
        // Read after the case's SQL, so for the vanished receipt it is an empty list, and the
        // refused save must not bring its lines back.
        const QStringList stored = lines(id);
        OpeningReceiptDraft edited = d;
        edited.lines[0].quantity = dec("1");
        EXPECT_EQ(store().save(edited).message, c.message);
        EXPECT_EQ(store().remove(id).message, c.message);
        EXPECT_EQ(lines(id), stored);
        conn().execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
    }

    // A new receipt names an audited notice of its colour, checked where it is saved.
    const long long open = notice({{"M1", "10"}});
    // The last argument leaves this notice unaudited.
    const long long unaudited = notice({{"M1", "10"}}, false, false);
    // The second case names an audited notice but from a red draft, so only the colour is wrong.
    for (const auto &[what, id, red] : {std::tuple{"unaudited", unaudited, false},
                                        std::tuple{"of the other colour", open, true}}) {
        SCOPED_TRACE(what);
        OpeningReceiptDraft named = inDraft(red);
        named.noticeId = id;
        named.noticeNum = QStringLiteral("typed");
        named.lines = {inLine("M1", "5")};
        const BillOutcome o = store().save(named);
        EXPECT_EQ(o.message, ly::kStockInNoticeNotOpenMessage);
        EXPECT_EQ(o.field, 0);
    }
    // The number typed in the draft is not what is stored: ReceiptNum is the notice's own number,
    // SL followed by its id.
    OpeningReceiptDraft named = inDraft();
    named.noticeId = open;
    named.noticeNum = QStringLiteral("typed");
    named.lines = {inLine("M1", "5")};
    EXPECT_EQ(header(saved(named), "ReceiptID, ReceiptNum"), QStringLiteral("%1|SL%1").arg(open));

    // Saved by someone else since it was loaded.
    OpeningReceiptDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    saved(d);
    // Saving this second copy moves the stored version on, so the first draft is out of date and
    // its save is refused instead of overwriting the other's remark.
    OpeningReceiptDraft theirs = *store().load(d.id);
    theirs.remark = QStringLiteral("他人修改");
    ASSERT_TRUE(store().save(theirs));
    EXPECT_EQ(store().save(d).message, ly::kDocumentChangedMessage);

    // Audit and unaudit of a receipt that is gone.
    OpeningReceiptDraft gone = inDraft();
    gone.lines = {inLine("M1", "5")};
    const long long goneId = saved(gone);
    ASSERT_TRUE(store().remove(goneId));
    EXPECT_EQ(store().audit(goneId).message, ly::kOpeningReceiptVanished);
    EXPECT_EQ(store().unaudit(goneId).message, ly::kOpeningReceiptVanished);
    EXPECT_EQ(store().editable(goneId).message, QString()); // gone: nothing to refuse yet

    // Once the initialisation is complete no receipt is entered, changed or
    // deleted, whatever else holds; audit stays open for settlement.
    completeInitialisation();
    OpeningReceiptDraft fresh = inDraft();
    fresh.lines = {inLine("M1", "2")};
    EXPECT_EQ(store().save(fresh).message, ly::kOpeningEntryClosedMessage);
    // A refused save leaves the draft without an id, so it still counts as new.
    EXPECT_EQ(fresh.id, 0);
    // Loaded afresh so that its version is current and the closed entry is the only reason left to
    // refuse it.
    OpeningReceiptDraft again = *store().load(theirs.id);
    EXPECT_EQ(store().editable(theirs.id).message, ly::kOpeningEntryClosedMessage);
    EXPECT_EQ(store().save(again).message, ly::kOpeningEntryClosedMessage);
    EXPECT_EQ(store().remove(theirs.id).message, ly::kOpeningEntryClosedMessage);
    // This receipt no longer exists, yet the completed initialisation is told: that guard comes
    // before the one for a vanished receipt.
    EXPECT_EQ(store().remove(goneId).message, ly::kOpeningEntryClosedMessage);
    EXPECT_TRUE(store().audit(theirs.id));
    EXPECT_TRUE(store().unaudit(theirs.id));
}

// Audit stamps the operator's name by a conditional update; unaudit is
// refused only by a settlement, closed or posted receipts included.
TEST_F(DbOpeningReceipt, AuditAndUnauditAreConditionalAndOnlyASettlementKeepsTheAudit)
{
    OpeningReceiptDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    const long long id = saved(d);
    ASSERT_TRUE(store().audit(id));
    EXPECT_EQ(header(id, "KFChecker"), QStringLiteral("张仓管"));
    // The update only takes a receipt that has no auditor yet, so a second audit finds nothing to
    // stamp and is refused.
    EXPECT_EQ(store().audit(id).message, QStringLiteral("该单据已审核确认,不能再审核!"));
    EXPECT_EQ(store().editable(id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));

    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode) VALUES (3, 'JS-T3', '1210')"));
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) "
                                  "VALUES (3, 0, ?, 1)"),
                   {id});
    const BillOutcome settled = store().unaudit(id);
    EXPECT_EQ(settled.message, QStringLiteral("该单据已结算,不能修改或删除!"));
    EXPECT_EQ(settled.icon, ly::IconInformation);
    // The refused unaudit left the auditor's name in place.
    EXPECT_EQ(header(id, "KFChecker"), QStringLiteral("张仓管"));

    conn().execute(QStringLiteral("DELETE FROM Kf_BalanceRelation"));
    // With the settlement gone the receipt is now closed and posted. Both states would refuse an
    // edit but do not stop the unaudit.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET CheckFlag = 1, ChalkitupMan = '赵会计' WHERE InOutMainID = ?"),
                   {id});
    ASSERT_TRUE(store().unaudit(id));
    EXPECT_EQ(header(id, "KFChecker"), QString());
    EXPECT_EQ(store().unaudit(id).message, QStringLiteral("该单据已经弃审,不能再弃审!"));
}

// An ordinary purchase receipt is saved beside the opening one and must stay out of the view, so
// the two rows expected are the two opening lines.
TEST_F(DbOpeningReceipt, TheViewListsEveryOpeningReceiptLineAndNoOtherDocument)
{
    OpeningReceiptDraft d = inDraft();
    d.lines = {inLine("M1", "5"), inLine("M2", "1", "A2", "B7")};
    const long long id = saved(d);
    ly::StockInDraft purchase = inDraft();
    purchase.lines = {inLine("M1", "3")};
    inSaved(purchase);
    RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID, InOutSubID, WhName, SupplierName, MAreaName, Ispcgl "
                                               "FROM KF_V_StartStockIn ORDER BY InOutMainID, InOutSubID"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.toInt64(0, 0), id);
    // InOutSubID numbers the lines within their receipt, so the second line has 2.
    EXPECT_EQ(rs.toInt64(1, 1), 2);
    EXPECT_EQ(rs.text(1, 4).trimmed(), conn().scalar(QStringLiteral("SELECT MAreaName FROM KF_MArea WHERE MArea = 'A2'"))
                                           .toString()
                                           .trimmed());
    // The batch flag comes from the material: M2 is batch-managed.
    EXPECT_EQ(rs.toInt64(1, 5), 1);
}

// A lock held elsewhere is told by the shared busy message; a completion
// under way holds the saves off until it commits, and then refuses them.
TEST_F(DbOpeningReceipt, ACompletionUnderWayHoldsTheSaveOffAndThenRefusesIt)
{
    OpeningReceiptDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    saved(d);
    const ly::StockInContext ctx = ctx_;
    // The edit works on a copy, so the shared draft keeps the id and version it was saved with,
    // however often the helper runs the action.
    expectSharedFailureMessages(QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), d.id, {
        {"edit",
         [&](ly::Connection &c) {
             OpeningReceiptDraft mine = d;
             return OpeningPurchaseReceiptStore(c, ctx).save(mine).message;
         }},
        {"delete", [&](ly::Connection &c) { return OpeningPurchaseReceiptStore(c, ctx).remove(d.id).message; }},
    });

    std::unique_ptr<ly::Connection> completing = openSecond();
    // The save on this connection runs on the same thread as the open transaction. It has to give
    // up on the lock, since the commit comes only after it returns.
    std::unique_ptr<ly::Connection> impatient = openImpatient();
    {
        ly::Transaction t(*completing);
        // The affected row count of 1 shows that the flag was still '0' and that this transaction
        // now holds the changed row.
        ASSERT_EQ(completing->execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                                     "AND ItemCode = 'KFInit' AND ItemValue = '0'")),
                  1);
        OpeningReceiptDraft fresh = inDraft();
        fresh.lines = {inLine("M1", "2")};
        // The change is not committed yet, so the save can neither go on nor be told that entry is
        // closed; it can only report busy.
        EXPECT_EQ(storeOn(*impatient).save(fresh).message, ly::kDocumentBusyMessage);
        t.commit();
    }
    OpeningReceiptDraft fresh = inDraft();
    fresh.lines = {inLine("M1", "2")};
    // The same connection tries again after the commit and now reads the completed flag.
    EXPECT_EQ(storeOn(*impatient).save(fresh).message, ly::kOpeningEntryClosedMessage);
    // Only the receipt saved at the start is left: neither new draft was written and the delete
    // tried above did not take it.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1211'")).toInt(), 1);
}

// A receipt of 300 lines of 300 materials is saved, re-saved, audited,
// unaudited and deleted in about as many statements as one of 10: lines go
// many to a statement and the materials are read a few hundred at a time.
TEST_F(DbOpeningReceipt, ItsActionsSendAboutAsManyStatementsForManyLinesAsForFew)
{
    {
        ly::Transaction t(conn());
        // Makes the codes P0001 to P0300, padded to four digits; the drafts below build theirs the
        // same way.
        for (int i = 1; i <= 300; ++i)
            conn().insertRow(QStringLiteral("gy_material"),
                             {{QStringLiteral("MNumber"), QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'))},
                              {QStringLiteral("MName"), QStringLiteral("P%1").arg(i)}});
        t.commit();
    }
    // Takes a receipt of the given length through five actions and returns the statements sent by
    // each, in order. The last action deletes the receipt, so the second run does not find the
    // first one's.
    const auto counts = [&](int lines) {
        OpeningReceiptDraft d = inDraft();
        for (int i = 1; i <= lines; ++i) {
            d.lines.append(inLine("M1", "2"));
            d.lines.last().material = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        }
        std::vector<unsigned long long> sent;
        // The count is the difference in the connection's own counter, so an action must work on
        // conn(), as store() does.
        const auto counted = [&](const std::function<BillOutcome()> &action) {
            const unsigned long long before = conn().statementCount();
            const BillOutcome o = action();
            EXPECT_TRUE(o) << s(o.message);
            sent.push_back(conn().statementCount() - before);
        };
        counted([&] { return store().save(d); });
        // Loaded between two counted actions, so the statements of the load are not in the
        // figures.
        OpeningReceiptDraft again = *store().load(d.id);
        counted([&] { return store().save(again); });
        counted([&] { return store().audit(d.id); });
        counted([&] { return store().unaudit(d.id); });
        counted([&] { return store().remove(d.id); });
        return sent;
    };
    const std::vector<unsigned long long> few = counts(10);
    const std::vector<unsigned long long> many = counts(300);
    ASSERT_EQ(few.size(), many.size());
    // One statement for each line would make 290 more for 300 lines than for 10. The allowance of
    // 4 leaves room only for lines and materials being split into a few batches.
    for (size_t i = 0; i < few.size(); ++i)
        EXPECT_LE(many[i], few[i] + 4) << "action " << i;
}
