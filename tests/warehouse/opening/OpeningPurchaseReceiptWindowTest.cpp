/*
 * Drives the opening purchase receipt window and its list against a test database, then reads the
 * outcome back from grid cells, message texts and tables. The window tests share one fixture,
 * which tops up the operator's rights and hands out a store for preparing receipts without the
 * window. The list test builds on that same fixture, so its receipts come from the same drafts and
 * store. Message answers are scripted before the action that raises the message, and the text is
 * checked afterwards.
 */
#include "warehouse/stock-in/StockInFixture.h"
#include "support/DocumentLayoutCheck.h"

#include "core/Session.h"
#include "warehouse/opening/OpeningPurchaseReceiptList.h"
#include "warehouse/opening/OpeningPurchaseReceiptWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"

#include <QTest>

using namespace ly;

// The opening purchase receipt window on the purchase receipt's fixture; the
// operator holds every right and may use both warehouses.
class DbOpeningReceiptWindow : public WarehouseWindowTest<StockInDbTest, KF_FrmStartStockIn> {
protected:
    void SetUp() override
    {
        // The base set-up runs first: the statements below update the operator row it has to have
        // made.
        WarehouseWindowTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
    }
    // Builds a new store on each call over the fixture's connection and context, so it holds
    // nothing between calls and a test can save, audit or unaudit behind the window's back.
    OpeningPurchaseReceiptStore store() { return OpeningPurchaseReceiptStore(conn(), stockInContext()); }
};

// Lines typed before the notice go: the notice's open lines replace them.
// Any material may be typed, a quantity before its material, and a plan
// amount shows in the amount format; the save posts nothing.
TEST_F(DbOpeningReceiptWindow, ANoticeReplacesTheLinesAndTheReceiptSavesWithoutPosting)
{
    // Plan pricing on warehouse 01 together with M1's plan price of 0.05 gives the amounts checked
    // below: the notice's 10 pieces make 10 x 0.05 = 0.50 in column 013. Both must be stored
    // before the window opens and the lines are filled.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = '01'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 0.05 WHERE MNumber = 'M1'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET ispurchase = 0 WHERE MNumber = 'M3'"));
    const long long n = notice({{"M1", "10"}});
    KF_FrmStartStockIn &w = open({});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("期初采购入库单"));

    w.setHeaderValue(3, QStringLiteral("主仓库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("3")); // no material asked for first
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M3")); // not bought, taken all the same
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"001"), QStringLiteral("M3"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M2"));
    // Two typed lines must stand here, or the count of one after the fill would not show that they
    // were replaced.
    ASSERT_EQ(w.entry->lineCount(), 2);

    // The notice is named by its number, SL followed by its id, and FillFromSource then reads it
    // from the header.
    w.setHeaderValue(0, QStringLiteral("SL%1").arg(n));
    w.FillFromSource();
    ASSERT_EQ(w.entry->lineCount(), 1);
    const int row = w.entry->rowOfLine(1);
    EXPECT_EQ(w.entry->cell(row, u"001"), QStringLiteral("M1"));
    EXPECT_EQ(w.entry->cell(row, u"011"), QStringLiteral("10"));
    EXPECT_EQ(w.entry->cell(row, u"013"), QStringLiteral("0.50"));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1) + 1, u"001"), QString()); // nothing left below
    EXPECT_TRUE(w.headerText(2).startsWith(u"QCR")) << w.headerText(2).toStdString();

    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("009"), QStringLiteral("4"));
    // Column 008 follows from the 4 typed into 009 and the quantity of 10 the notice brought: 4 /
    // 10 = 0.40.
    EXPECT_EQ(w.entry->cell(row, u"008"), QStringLiteral("0.40"));
    // The answer is queued first because the save's closing message comes up while the toolbar
    // action is still running.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // Stock, current storage and the notice's received quantity all stay at 0; a posted receipt of
    // 10 would have moved them.
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("0"));
    EXPECT_EQ(received(n, 1), QStringLiteral("0"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT BillCode FROM Gy_InOutMain WHERE InOutMainID = ?"), {w.billId()})
                  .toString(),
              QStringLiteral("1211"));

    // Reloaded, the plan amount keeps its format.
    KF_FrmStartStockIn &again = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = w.billId(),
                                      .Str_PassQueryCondi = {QStringLiteral(" where 1=1 "), {}}});
    EXPECT_EQ(again.entry->cell(again.entry->rowOfLine(1), u"013"), QStringLiteral("0.50"));
}

// Clears the warehouse by a real key press in the header field, not by setHeaderValue, so the
// field's own change handling is what empties the areas.
TEST_F(DbOpeningReceiptWindow, AnotherWarehouseEmptiesTheLinesAreas)
{
    KF_FrmStartStockIn &w = open({});
    w.setHeaderValue(3, QStringLiteral("主仓库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    const int row = w.entry->rowOfLine(1);
    // The area's code is in place before the key press, so finding it empty later proves it was
    // cleared and not merely never set.
    ASSERT_EQ(w.entry->cell(row, kLineAreaCode), QStringLiteral("A1"));
    w.entry->HideCellEditors();
    EntryField *warehouse = w.LrText(3);
    ASSERT_NE(warehouse, nullptr);
    QTest::keyClick(warehouse, Qt::Key_Backspace);
    EXPECT_EQ(w.entry->cell(row, u"005"), QString());
    // The code is kept apart from the text shown in 005 and has to go with it, or the line would
    // still carry an area of the former warehouse. The material does not depend on the warehouse
    // and stays.
    EXPECT_EQ(w.entry->cell(row, kLineAreaCode), QString());
    EXPECT_EQ(w.entry->cell(row, u"001"), QStringLiteral("M1"));
}

// Once the initialisation is complete the window starts no receipt and
// changes none; audit stays open.
TEST_F(DbOpeningReceiptWindow, AfterTheInitialisationNoReceiptIsStartedOrChanged)
{
    // This receipt is stored while the initialisation is still open, which gives the second half
    // of the test a bill to show and audit once KFInit is 1.
    OpeningReceiptDraft d = inDraft();
    d.lines = {inLine("M1", "5")};
    ASSERT_TRUE(store().save(d));
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                  "AND ItemCode = 'KFInit'"));
    ui->answer(ResultOk);
    KF_FrmStartStockIn &w = open({});
    EXPECT_EQ(ui->texts().last(), kOpeningEntryClosedMessage);
    // A window opened for a new receipt normally stands at status 2, as in the first test; here it
    // falls back to 1, the status also seen after a save.
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    KF_FrmStartStockIn &shown = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = d.id,
                                      .Str_PassQueryCondi = {QStringLiteral(" where 1=1 "), {}}});
    ui->answer(ResultOk);
    // The edit action meets the same message as a new receipt and leaves the status at 1, so the
    // shown bill never becomes editable.
    shown.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), kOpeningEntryClosedMessage);
    EXPECT_EQ(shown.operStatus(), QStringLiteral("1"));
    // Audit is checked in the table and not on the window: the stored bill must carry the
    // operator's name as its checker.
    shown.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {d.id}).toString(),
              QStringLiteral("张仓管"));
}

TEST_F(DbOpeningReceiptWindow, TheLinesStandBelowTheHeader)
{
    expectLinesBelowHeader(open({}));
}

namespace {

// Makes the two delete steps callable from the test, so the refusal text and the outcome can be
// read directly without selecting a row in the list.
class ListUnderTest : public KF_FrmStartStockInList {
public:
    using KF_FrmStartStockInList::deleteRecord;
    using KF_FrmStartStockInList::deleteRefusal;
};

} // namespace

// Takes the window fixture as its base, which is where store(), inDraft() and the granted rights
// come from.
class DbOpeningReceiptList
    : public WarehouseListTest<DbOpeningReceiptWindow, KF_FrmStartStockInList, &registerOpeningPurchaseReceiptListWindows> {};

// One row per line of the opening receipts only, the department where the
// purchase receipt list shows its notice; the delete goes through the
// store, a receipt gone meanwhile is told.
TEST_F(DbOpeningReceiptList, TheListShowsOpeningReceiptLinesAndDeletesThroughTheStore)
{
    conn().insertRow(QStringLiteral("Gy_Department"),
                     {{QStringLiteral("DeptCode"), QStringLiteral("D1")}, {QStringLiteral("DeptName"), QStringLiteral("采购部")}});
    OpeningReceiptDraft d = inDraft();
    d.dept = QStringLiteral("D1");
    d.lines = {inLine("M1", "5"), inLine("M2", "2", "A1", "B1")};
    ASSERT_TRUE(store().save(d));
    // An ordinary purchase receipt serves as the counterexample: it must not appear in the list,
    // and its 3 pieces of M1 are the only stock there is.
    StockInDraft purchase = inDraft();
    purchase.lines = {inLine("M1", "3")};
    inSaved(purchase);

    list_ = std::make_unique<KF_FrmStartStockInList>();
    list_->show();
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("期初采购入库单列表"));
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), QStringLiteral("期初采购入库单列表查询条件"));
    list_->Sub_Query(0);
    // The two lines of one receipt give its id twice, and the purchase receipt's id is absent.
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{QString::number(d.id), QString::number(d.id)}));
    EXPECT_EQ(column(QStringLiteral("005")), (QStringList{QStringLiteral("采购部"), QStringLiteral("采购部")}));

    ListUnderTest list;
    ASSERT_TRUE(store().audit(d.id));
    // An audited receipt is refused both by the check beforehand and by the delete itself, in the
    // same words, so skipping the check does not get round the rule.
    EXPECT_EQ(list.deleteRefusal(conn(), d.id).value_or(QString()), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(list.deleteRecord(conn(), d.id).message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ASSERT_TRUE(store().unaudit(d.id));
    EXPECT_EQ(list.deleteRecord(conn(), d.id).kind, ListDeleteOutcome::Deleted);
    // The same id once more stands for a receipt another user has already deleted: the outcome is
    // Gone with its own message.
    const ListDeleteOutcome again = list.deleteRecord(conn(), d.id);
    EXPECT_EQ(again.kind, ListDeleteOutcome::Gone);
    EXPECT_EQ(again.message, QStringLiteral("此期初采购入库单已被其他用户删除!"));
    // Still the 3 of the purchase receipt: the opening receipt's 5 were never added, and deleting
    // it took nothing off, which would have left 3 - 5 = -2.
    EXPECT_EQ(stock("M1"), QStringLiteral("3"));
}
