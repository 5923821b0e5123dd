/*
 * Drives the settlement bill and costing receipt windows, and the lists that open them, through
 * their toolbar actions, against a test database. A test prepares rows by direct SQL or by a hand
 * settlement, opens a window, queues the answers to the messages it expects and runs an action. It
 * then compares the message texts, the header and grid, and the stored rows. Answers and dialog
 * handlers must be queued before the action, because the messages come up while it runs. One test
 * at the top needs no window and checks the line arithmetic alone.
 */
#include "settlement/Balance_KF_Autobalance.h"
#include "settlement/Balance_KF_Bill.h"
#include "settlement/Balance_KF_MateIn.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"
#include "settlement/SettlementBillList.h"
#include "settlement/SettlementMath.h"

#include "core/CodeLookup.h"
#include "core/Session.h"
#include "db/RowVersion.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "widgets/EntryField.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

using namespace ly;

// The cells stand in the order quantity, plan price, unit price, plan money, money. The code names
// the column that was edited, and that column decides which of the others are derived again.
TEST(CostingLineMath, RecalculatesTheLineFromTheCellThatChanged)
{
    const SettlementDigits digits{2, 4, 4};
    struct Case {
        CostingLineCells line;
        const char *changed;
        CostingLineCells expected;
    };
    // For the first case 3 x 1.5 = 4.50 is the plan money, and 3 x 2.005 = 6.015 becomes 6.02 as
    // the half is rounded away from zero. In the fourth, 100 / 3 gives the price 33.3333 while the
    // typed 100 keeps its own form.
    const Case cases[] = {
        // Quantity: money and plan money, half away from zero.
        {{"3", "1.5", "2.005", "", ""}, "005", {"3", "1.5", "2.005", "4.50", "6.02"}},
        // Unit price: money only.
        {{"3", "1.5", "2.5", "", "1"}, "007", {"3", "1.5", "2.5", "", "7.50"}},
        // A zero product empties the money.
        {{"0", "1.5", "2.5", "9", "9"}, "005", {"0", "1.5", "2.5", "", ""}},
        // Money: the unit price at the price digits.
        {{"3", "", "", "", "100"}, "009", {"3", "", "33.3333", "", "100"}},
        // Money over no quantity leaves the price as it was.
        {{"", "", "7", "", "100"}, "009", {"", "", "7", "", "100"}},
        // The plan price changes nothing by itself.
        {{"3", "9", "2", "", "6"}, "006", {"3", "9", "2", "", "6"}},
    };
    for (const Case &c : cases) {
        // The recalculation changes the line in place, so it works on a copy and the table keeps
        // its input.
        CostingLineCells line = c.line;
        recalcCostingLine(line, QString::fromLatin1(c.changed), digits);
        EXPECT_EQ(line.money, c.expected.money) << c.changed;
        EXPECT_EQ(line.planMoney, c.expected.planMoney) << c.changed;
        EXPECT_EQ(line.price, c.expected.price) << c.changed;
    }
}

// The settlement bill and costing receipt windows, offscreen, on the
// settlement account set with a session of 001.
class DbSettlementWindows : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        // April is the first period the warehouse has open, as a new entry asks.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        // The session gets a connection of its own with the fixture's parameters. The windows work
        // in this session, while the tests prepare and check rows through conn().
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        // These decimals decide the texts expected in the grid, such as 2.5000 for a price and
        // 12.00 for money.
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        // The scope comes last, once the session is connected and filled, and has to be in place
        // before a test opens a window.
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of the set-up: the windows go while their session is
        // still in scope, then the scope, and the connection is closed before the base class
        // clears up.
        bill_.reset();
        receipt_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        SettlementDbTest::TearDown();
    }

    // A goods settlement by hand of a W1 receipt with costed receipts on.
    long long settle()
    {
        // The switch must be on before the settlement runs, because several tests look up the
        // receipt with BillCode 1212 that the settlement then makes.
        setCostedReceipts(true);
        const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
        // Invoice lines count purchase units and receipt lines stock units, so 0.005 here and 5
        // above stand for the same goods. The cost of 12 differs from the receipt's 10, so a test
        // can tell which of the two a window shows.
        const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
        HandSettlement s;
        s.type = QStringLiteral("1");
        s.allocation = ChargeAllocation::ByAmount;
        s.goods = {{inv, 1, QStringLiteral("P001"), Decimal(5), {}, {}, {}}};
        s.receipts = {{{rec, 1}, QStringLiteral("P001"), Decimal(5)}};
        HandSettlementStore store(conn(), context());
        EXPECT_TRUE(store.settle(s));
        // With no bill made, value(0) gives 0 instead of failing, which is why a caller can assert
        // that the id is above 0.
        return store.bills().value(0);
    }

    template <class W>
    W &open(std::unique_ptr<W> &holder, const DocumentOpen &how)
    {
        // The new window is built before the holder lets go of the one it had. A test that opens a
        // second window of the same kind therefore resets the holder first, and references to the
        // old window end there.
        holder = std::make_unique<W>();
        holder->setWindowParams(how);
        holder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(holder.get()));
        return *holder;
    }
    // The condition matches every row, so the window opens on the given id with no list filter
    // narrowing the documents around it.
    static DocumentOpen fromList(qint64 id) { return {OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}}; }

    static QString cell(const DocumentWindow &w, int line, const QString &code)
    {
        // Tests count document lines from 1; rowOfLine turns that into the grid's own row, which
        // also has to allow for the heading rows.
        return w.entry->cell(w.entry->rowOfLine(line), code);
    }

    // Members are destroyed in reverse order, so the windows and the scope go before the session
    // they use, even when TearDown does not get to run.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Balance_KF_Bill> bill_;
    std::unique_ptr<Balance_KF_MateIn> receipt_;
};

TEST_F(DbSettlementWindows, TheBillWindowShowsAuditsAndDeletesABillButStoresNone)
{
    const long long id = settle();
    ASSERT_GT(id, 0);
    Balance_KF_Bill &w = open(bill_, fromList(id));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("结算单"));
    EXPECT_EQ(w.billId(), id);
    EXPECT_EQ(w.headerText(SbFieldSupplier), QStringLiteral("艾睿电子"));
    // A header field carries two values: the text shows the supplier's name and the tag holds the
    // code.
    EXPECT_EQ(w.headerTag(SbFieldSupplier), QStringLiteral("S001"));
    EXPECT_EQ(w.headerText(SbFieldMaker), QStringLiteral("张经理"));
    EXPECT_EQ(w.entry->lineCount(), 1);
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    EXPECT_EQ(Decimal::fromString(cell(w, 1, QStringLiteral("005"))), Decimal(5));
    EXPECT_EQ(Decimal::fromString(cell(w, 1, QStringLiteral("007"))), Decimal(12));
    // Nothing here stores a bill: those actions are not offered at all.
    for (const char *key : {"xz", "xg", "zh", "sh", "bc", "fq", "dk", "gb"})
        EXPECT_EQ(w.button(QString::fromLatin1(key)), nullptr) << key;
    // The separators are turned into bars, so one comparison covers which actions there are, their
    // order and their grouping.
    QStringList keys;
    for (const QAction *a : w.Tlb_Action->actions())
        keys << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(keys.join(u' '), QStringLiteral("dy yl | sc | shsh shqs | first prev next last | bz fh"));
    // Neither key may start an entry. The status must stay 1, browsing; the costing receipt tests
    // below show 2 for a new document and 3 for an edit.
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    ASSERT_TRUE(w.button(QStringLiteral("shsh"))->isEnabled());
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(SbFieldChecker), QStringLiteral("张经理"));
    EXPECT_TRUE(w.button(QStringLiteral("shqs"))->isEnabled());
    // The auditor must be in the stored row as well, since the header alone could be filled
    // without a write.
    EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {id}).toString(),
              QStringLiteral("张经理"));

    // Two answers are queued because two messages follow: the question whether to delete, and then
    // the refusal, as the bill has just been audited.
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts(), (QStringList{QStringLiteral("请确认是否删除当前单据?"), QStringLiteral("该单据已审核确认,不能删除!")}));

    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(w.headerText(SbFieldChecker), QString());
    // The costed receipt the settlement made must be unaudited first.
    const long long costed =
        value(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ?"), {id})
            .toLongLong();
    ASSERT_TRUE(CostingReceiptActions(conn(), context()).unaudit(costed));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    // The texts add up over the whole test. Two came from the refused deletion, so a total of 3
    // means this deletion asked its question and reported nothing more.
    EXPECT_EQ(ui->texts().size(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
    // The deleted bill was the sole one, so the window is left empty, with id 0 and no lines.
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(w.entry->lineCount(), 0);
    w.close();
    // The result tells whoever opened the window that something was changed. In the next test,
    // where the deletion is refused, it stays false.
    EXPECT_TRUE(w.windowResult().changed);
}

TEST_F(DbSettlementWindows, ABillWhoseCostedReceiptWasAuditedIsNotDeleted)
{
    const long long id = settle();
    const long long costed =
        value(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ?"), {id})
            .toLongLong();
    ASSERT_GT(costed, 0);
    // The settlement stores its costed receipt already audited, so the bill cannot be deleted
    // straight after settling, although the bill itself carries no audit.
    EXPECT_EQ(value(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {costed}).toString(),
              QStringLiteral("张经理"));
    Balance_KF_Bill &w = open(bill_, fromList(id));
    ui->answer(ResultOk).answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    // The first text is the question; the refusal comes second and names the linked receipt as the
    // reason. The window must then still show the bill, and the row must remain.
    EXPECT_EQ(ui->texts().value(1), QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!"));
    EXPECT_EQ(w.billId(), id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
    EXPECT_FALSE(w.windowResult().changed);
}

TEST_F(DbSettlementWindows, TheCostingReceiptWindowEntersSavesAndAuditsAReceipt)
{
    // W2 becomes a plan price warehouse and P001 gets the plan price 3. The window must pick up
    // both: W2 brings out the plan columns, and 4 units give the plan money 4 x 3 = 12.00.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = 'W2'"));
    conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 3 WHERE MNumber = 'P001'"));
    // An open request with nothing set starts a new entry, so the window comes up in status 2 with
    // the business date filled in.
    Balance_KF_MateIn &w = open(receipt_, DocumentOpen{});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("材料入库单"));
    EXPECT_EQ(w.headerText(CrFieldDate), QStringLiteral("2024-04-15"));
    EXPECT_FALSE(w.planColumnsShown());
    // No colours, and lines may come before the warehouse.
    EXPECT_FALSE(w.OptBlue->isVisibleTo(&w));
    EXPECT_TRUE(w.canEnterGrid());
    EXPECT_TRUE(ui->texts().isEmpty());

    // The warehouse decides the plan columns; other fields do nothing.
    w.setHeaderValue(CrFieldWarehouse, QStringLiteral("仓库W2"), QStringLiteral("W2"));
    w.ApplyWarehouseSettings(CrFieldSupplier);
    EXPECT_FALSE(w.planColumnsShown());
    w.ApplyWarehouseSettings(CrFieldWarehouse);
    EXPECT_TRUE(w.planColumnsShown());
    // This number is a preview. The save message further down is therefore compared with the
    // header as it reads after the save, not with this value.
    const QString preview = w.headerText(CrFieldNumber);
    EXPECT_FALSE(preview.isEmpty());

    // A material typed by name is replaced by its code and priced by plan;
    // one that does not exist is refused.
    w.entry->clearRows();
    const int row = w.entry->appendLine();
    w.entry->PadGridRows();
    // The quantity goes in before the material, so that accepting the material has something to
    // multiply its plan price by.
    w.entry->setCell(row, u"005", QStringLiteral("4"));
    w.entry->setCell(row, u"001", QStringLiteral("NOSUCH"));
    // The cell check hands its message back in the result and opens no dialog, so no answer is
    // queued for it.
    EXPECT_EQ(w.entry->checkCell(row, w.entry->colOf(u"001")).message, QStringLiteral("此物料编码不存在!"));
    const QString name = value(QStringLiteral("SELECT MName FROM gy_material WHERE MNumber = 'P001'")).toString();
    w.entry->setCell(row, u"001", name);
    EXPECT_TRUE(w.entry->checkCell(row, w.entry->colOf(u"001")).ok);
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("002")), name);
    EXPECT_EQ(Decimal::fromString(cell(w, 1, QStringLiteral("006"))), Decimal(3));
    EXPECT_EQ(cell(w, 1, QStringLiteral("008")), QStringLiteral("12.00"));
    w.entry->setCell(row, u"009", QStringLiteral("10"));
    // The recalculation is told that the money changed, so it derives the price: 10 / 4 = 2.5,
    // shown with four decimals.
    w.entry->recalcRow(row, w.entry->colOf(u"009"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("2.5000"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(ui->texts().first(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(CrFieldNumber));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND BillCode = '1212' "
                                   "AND WhCode = 'W2' AND kjYear = 2024 AND Period = 4"),
                    {id}),
              1);
    // Saving this receipt must leave Kf_NowQuan without a row, as it records cost and not a
    // movement of stock.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")), 0);

    // An edit keeps its number, whatever the warehouse check previews.
    const QString number = w.headerText(CrFieldNumber);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    w.ApplyWarehouseSettings(CrFieldWarehouse);
    EXPECT_EQ(w.headerText(CrFieldNumber), number);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + number);

    // Opened again, the plan columns wait for the warehouse check, but keep
    // the stored plan values for it; a save meanwhile keeps them too.
    receipt_.reset();
    Balance_KF_MateIn &again = open(receipt_, fromList(id));
    EXPECT_FALSE(again.planColumnsShown());
    // The plan money reads 12 and not 12.00: it comes from the stored row and has not been through
    // the recalculation.
    EXPECT_EQ(cell(again, 1, QStringLiteral("008")), QStringLiteral("12"));
    again.runToolbarAction(QStringLiteral("xg"));
    // The plan money is emptied while its column is hidden. The save must still keep the stored
    // 12, because the operator could not have seen or meant that change.
    again.entry->setCell(again.entry->rowOfLine(1), u"008", QString());
    ui->answer(ResultOk);
    again.runToolbarAction(QStringLiteral("bc"));
    // Compared as a number, so the count of decimals the column returns does not matter.
    EXPECT_EQ(value(QStringLiteral("SELECT PlanMoney FROM Gy_InoutSub WHERE InOutMainID = ?"), {id}).toString().toDouble(), 12.0);
    again.runToolbarAction(QStringLiteral("xg"));
    again.ApplyWarehouseSettings(CrFieldWarehouse);
    EXPECT_TRUE(again.planColumnsShown());
    again.runToolbarAction(QStringLiteral("fq"));

    // Another name for the same window, not a second one; the audit steps go on with the receipt
    // just edited.
    Balance_KF_MateIn &w2 = again;
    w2.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w2.headerText(CrFieldChecker), QStringLiteral("张经理"));
    ui->answer(ResultOk);
    w2.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    EXPECT_EQ(w2.operStatus(), QStringLiteral("1"));
    // The bookkeeper is written behind the open window, which is not loaded again. The refusal
    // below therefore shows that withdrawing an audit looks at the stored row and not just at what
    // the window read earlier.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET ChalkitupMan = '王会计' WHERE InOutMainID = ?"), {id});
    ui->answer(ResultOk);
    w2.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已记帐,不能弃审!"));
    EXPECT_EQ(w2.headerText(CrFieldChecker), QStringLiteral("张经理"));
}

TEST_F(DbSettlementWindows, TheCostingReceiptWindowRefusesWhatASettlementMadeAndAsksBeforeClosingAnEntry)
{
    const long long bill = settle();
    const long long costed =
        value(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ?"), {bill})
            .toLongLong();
    Balance_KF_MateIn &w = open(receipt_, fromList(costed));
    EXPECT_EQ(w.billId(), costed);
    EXPECT_EQ(w.headerTag(CrFieldWarehouse), QStringLiteral("W1"));
    ASSERT_GE(w.entry->lineCount(), 1);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    // This receipt is audited too, as the settlement stores it so. The message names its origin,
    // so that reason is tested ahead of the audit.
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据由结算单生成,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // Deleting asks first and then refuses, so it takes two answers where the edit above took one.
    ui->answer(ResultOk).answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据由结算单生成,不能修改或删除!"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {costed}), 1);

    // Closing in entry asks; Cancel keeps the window and its state.
    w.runToolbarAction(QStringLiteral("xz"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("fh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据尚未保存,是否退出?"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    ui->answer(ResultOk);
    // The same question answered with OK closes the window and drops the unsaved entry.
    w.runToolbarAction(QStringLiteral("fh"));
    EXPECT_FALSE(w.isVisible());
}

TEST(SettlementLists, OpenTheirRowsInTheRegisteredDocumentWindows)
{
    WindowRegistry registry;
    registerSettlementWindows(registry);
    // The designs are static and the registry is local, so the link between list and window is
    // checked without opening either or reaching the database.
    for (const ListWindowDesign &d : {Balance_KF_BillList::billListDesign(), Balance_KF_MateInList::mateInListDesign()}) {
        EXPECT_TRUE(d.canOpen) << d.name.toStdString();
        EXPECT_FALSE(d.canAdd) << d.name.toStdString();
        // The list names its window by this kind. If the name and the registration drift apart, a
        // row has no window to open.
        EXPECT_TRUE(registry.isRegistered(d.documentKind)) << d.documentKind.toStdString();
    }
    EXPECT_EQ(Balance_KF_BillList::billListDesign().documentKind, QStringLiteral("Balance_KF_Bill"));
    EXPECT_EQ(Balance_KF_MateInList::mateInListDesign().documentKind, QStringLiteral("Balance_KF_MateIn"));
}

TEST_F(DbSettlementWindows, TheCostingReceiptWindowOffersPermittedWarehousesAndPointsAtALineOutOfRange)
{
    // W9 exists but operator 001 is given no right to it, so the lookup must leave it out.
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("W9")}, {QStringLiteral("WhName"), QStringLiteral("仓库W9")}});
    Balance_KF_MateIn &w = open(receipt_, DocumentOpen{});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    // The window's own query is run with an empty search text, which lists everything it offers.
    // The codes are trimmed and sorted afterwards, so neither padding nor the order of the rows
    // affects the comparison.
    RecordSet rs = runLookupQuery(conn(), w.headerLookupQuery(CrFieldWarehouse), QString());
    QStringList codes;
    for (int i = 0; i < rs.recordCount(); ++i)
        codes << rs.text(i, 0).trimmed();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_TRUE(w.headerLookupQuery(CrFieldSupplier).sql.isEmpty());

    // The second line's quantity does not fit its column: the save names
    // that line and puts the cursor on it.
    w.setHeaderValue(CrFieldWarehouse, QStringLiteral("仓库W1"), QStringLiteral("W1"));
    w.entry->clearRows();
    for (const char *quantity : {"4", "12345678901234567890"}) {
        const int row = w.entry->appendLine();
        w.entry->setCell(row, u"001", QStringLiteral("P001"));
        w.entry->setCell(row, u"005", QString::fromLatin1(quantity));
        w.entry->setCell(row, u"009", QStringLiteral("10"));
    }
    w.entry->PadGridRows();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(ui->texts().first(), QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(2));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // The valid first line is not stored either: a receipt is saved whole or not at all.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
}

// A warehouse typed by hand is taken, by code or by name, only among the
// operator's warehouses; any other is refused as one that does not exist,
// by the save as well.
TEST_F(DbSettlementWindows, TheCostingReceiptTakesOnlyTheOperatorsWarehousesTypedByHand)
{
    conn().insertRow(QStringLiteral("gy_warehouse"),
                     {{QStringLiteral("WhCode"), QStringLiteral("W9")}, {QStringLiteral("WhName"), QStringLiteral("仓库W9")}});
    Balance_KF_MateIn &w = open(receipt_, DocumentOpen{});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    EntryField *field = w.LrText(CrFieldWarehouse);
    ASSERT_NE(field, nullptr);
    const auto typed = [&](const QString &text) {
        // As the operator types it (keyClicks knows no Chinese).
        field->setFocus();
        // The old text is selected so that the insert replaces it; otherwise each case would add
        // to what the case before had left in the field.
        field->selectAll();
        field->insert(text);
        return w.CheckHeaderField(CrFieldWarehouse);
    };
    const QString refusal = QStringLiteral("此仓库不存在!");
    struct Case {
        const char *typed;
        const char *taken; // "" when refused
    };
    // W9 exists without a right for the operator and W7 does not exist at all, yet both get the
    // same refusal. W2 and W1 are taken, one typed as a code and one as a name.
    const Case cases[] = {{"W9", ""}, {"仓库W9", ""}, {"W7", ""}, {"W2", "W2"}, {"仓库W1", "W1"}};
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.typed), taken = QString::fromUtf8(c.taken);
        // The message texts add up over the cases, so each case looks at those that came after
        // this point.
        const qsizetype before = ui->texts().size();
        // An answer is queued just for the cases that bring up a message, so that none is left
        // over for a later dialog.
        if (taken.isEmpty())
            ui->answer(ResultOk);
        EXPECT_EQ(typed(text), !taken.isEmpty()) << c.typed;
        EXPECT_EQ(ui->texts().mid(before), taken.isEmpty() ? QStringList{refusal} : QStringList{}) << c.typed;
        if (!taken.isEmpty()) {
            // Whether code or name was typed, the field ends with the code in its tag and the name
            // as its text.
            EXPECT_EQ(w.headerTag(CrFieldWarehouse), taken);
            EXPECT_EQ(w.headerText(CrFieldWarehouse), QStringLiteral("仓库") + taken);
        }
    }

    ui->answer(ResultOk);
    // This leaves the refused W9 in the field for the save below, which must check the warehouse
    // itself and not rely on the field check having passed.
    EXPECT_FALSE(typed(QStringLiteral("W9")));
    w.entry->clearRows();
    const int row = w.entry->appendLine();
    w.entry->setCell(row, u"001", QStringLiteral("P001"));
    w.entry->setCell(row, u"005", QStringLiteral("4"));
    w.entry->setCell(row, u"009", QStringLiteral("10"));
    w.entry->PadGridRows();
    const qsizetype before = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(before), QStringList{refusal});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
}

// A stored receipt whose warehouse the operator may no longer use is
// outside his range: its edit is refused as its warehouse field refuses
// the warehouse, and so is a save of a receipt opened for editing before.
TEST_F(DbSettlementWindows, AnEditedCostingReceiptIsSavedOnlyOnAWarehouseTheOperatorMayUse)
{
    Balance_KF_MateIn &w = open(receipt_, DocumentOpen{});
    w.setHeaderValue(CrFieldWarehouse, QStringLiteral("仓库W2"), QStringLiteral("W2"));
    w.entry->clearRows();
    const int row = w.entry->appendLine();
    w.entry->setCell(row, u"001", QStringLiteral("P001"));
    w.entry->setCell(row, u"005", QStringLiteral("4"));
    w.entry->setCell(row, u"009", QStringLiteral("10"));
    w.entry->PadGridRows();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);

    // The successful save has already left its message, so the comparison below starts after it.
    const qsizetype told = ui->texts().size();
    // The right is one row per operator and warehouse. Removing it takes W2 away from 001 while
    // the window still shows a receipt on W2.
    conn().execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = '001' AND whcode = 'W2'"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此仓库不存在!")});
    // The edit is refused before it starts, so the window stays in browsing.
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    // Opened for editing while he still might: the save refuses it.
    conn().execute(QStringLiteral("INSERT INTO gy_whlimit (czybm, whcode) VALUES ('001', 'W2')"));
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    // The right goes while the edit is already open, so the check made on entering the edit has
    // passed and the save has to make its own.
    conn().execute(QStringLiteral("DELETE FROM gy_whlimit WHERE czybm = '001' AND whcode = 'W2'"));
    w.entry->setCell(w.entry->rowOfLine(1), u"005", QStringLiteral("5"));
    const qsizetype before = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(before), QStringList{QStringLiteral("此仓库不存在!")});
    // The edit stays open after the refusal, so what was typed is not lost, while the stored
    // quantity is still 4 and not the typed 5.
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("SELECT FactReceiptQuan FROM Gy_InoutSub WHERE InOutMainID = ?"), {id}).toString().toDouble(), 4.0);
}

namespace {

// The program's document printer for one test.
struct PrintServiceScope {
    // A member's initializer runs before the constructor's body, so this holds the printer that
    // was installed before the body replaces it. The destructor puts that one back, and later
    // tests find what they would have found without this scope.
    DocumentPrinting *before = DocumentPrinting::installed();
    PrintServiceScope() { installDocumentPrintService(); }
    ~PrintServiceScope() { DocumentPrinting::install(before); }
};

} // namespace

// Both windows print from their print layouts, lines included: 预览 shows
// the document and prints nothing; 打印 (once asked) prints it.
TEST_F(DbSettlementWindows, TheBillAndTheCostingReceiptPrintFromTheirLayouts)
{
    PrintServiceScope service;
    test::RecordingPrinters printers;
    const long long bill = settle();
    const long long costed =
        value(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ?"), {bill})
            .toLongLong();
    const auto printsFromLayouts = [&](DocumentWindow &w, const QString &caption, const QStringList &shown) {
        SCOPED_TRACE(caption.toStdString());
        // The check runs once for each window, so documents recorded for the first are cleared
        // before the second is counted.
        printers.documents.clear();
        const int lines = w.entry->lineCount();
        QString previewCaption;
        QStringList previewed;
        // The handler runs while the action waits on the preview dialog. It copies the caption and
        // the text of each page out, because the dialog is finished once the action returns.
        ui->onDialog([&](QDialog &d) {
            // A cast to a reference throws if another kind of dialog comes up, so the test cannot
            // read the wrong one.
            auto &preview = dynamic_cast<DY_Tybbyldy &>(d);
            previewCaption = preview.windowTitle();
            for (int p = 0; p < preview.document().pageCount(); ++p)
                previewed << preview.document().texts(p);
            return int(QDialog::Rejected);
        });
        w.runToolbarAction(QStringLiteral("yl"));
        EXPECT_EQ(previewCaption, QStringLiteral("报表预览_") + caption);
        // The bar between the pieces keeps neighbouring texts from running together and matching
        // by accident.
        const QString all = previewed.join(u'|');
        for (const QString &t : shown)
            EXPECT_TRUE(all.contains(t)) << t.toStdString() << "\n" << all.toStdString();
        EXPECT_TRUE(printers.documents.isEmpty());

        ui->answer(ResultOk); // the question before printing
        w.runToolbarAction(QStringLiteral("dy"));
        // An assertion in a lambda leaves just the lambda. It still protects the read of the first
        // document below when nothing was printed.
        ASSERT_EQ(printers.documents.size(), 1);
        const QString printed = printers.documents.first().texts(0).join(u'|');
        for (const QString &t : shown)
            EXPECT_TRUE(printed.contains(t)) << t.toStdString() << "\n" << printed.toStdString();
        // Printing while browsing leaves the lines shown as they were.
        EXPECT_EQ(w.entry->lineCount(), lines);
    };

    Balance_KF_Bill &b = open(bill_, fromList(bill));
    printsFromLayouts(b, QStringLiteral("结算单"),
                      {QStringLiteral("结算单"), QStringLiteral("供应商"), QStringLiteral("艾睿电子"), QStringLiteral("制单人"),
                       QStringLiteral("张经理"), QStringLiteral("P001"), b.headerText(SbFieldNumber)});
    Balance_KF_MateIn &r = open(receipt_, fromList(costed));
    printsFromLayouts(r, QStringLiteral("材料入库单"),
                      {QStringLiteral("材料入库单"), QStringLiteral("仓库"), QStringLiteral("仓库W1"), QStringLiteral("P001"),
                       r.headerText(CrFieldNumber)});
}

// 单据 on a list row opens that document in its window, over the list's condition.
TEST_F(DbSettlementWindows, AListRowOpensItsDocumentWindow)
{
    WindowRegistry registry;
    registerSettlementWindows(registry);
    // The list finds the document window through the registry in scope. The registry is declared
    // first and so outlives the scope that points to it.
    WindowRegistryScope registryScope(registry);
    const long long bill = settle();
    const long long costed =
        value(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = '1212' AND BanlanceId = ?"), {bill})
            .toLongLong();
    const auto opensRow = [&](ListWindow &list, long long id, auto shows) {
        list.show();
        list.setQueryCondition({QStringLiteral(" WHERE 1 = 1"), {}});
        list.Sub_Query(1);
        // Column 0 holds the id as text. The row found must lie at or below the fixed rows, which
        // rules out both a failed search and a hit in the headings.
        const int row = list.CxbbGrid->FindRow(QString::number(id), -1, 0);
        ASSERT_GE(row, list.CxbbGrid->FixedRows());
        list.CxbbGrid->Select(row, 1);
        ASSERT_EQ(list.currentId(), id);
        bool opened = false;
        ui->onDialog([&](QDialog &d) {
            auto *w = dynamic_cast<DocumentWindow *>(&d);
            EXPECT_NE(w, nullptr);
            if (w) {
                // The flag is set from inside the dialog handler, so it stays false when no window
                // opens or when one of the wrong kind does.
                opened = shows(*w);
                EXPECT_EQ(w->billId(), id);
                EXPECT_EQ(w->operStatus(), QStringLiteral("1"));
                // The window also receives the list's documents to move through, and its position
                // among them must be the row it was opened from.
                EXPECT_EQ(w->navigationSet().value(w->navigationPosition()), id);
            }
            return int(QDialog::Rejected);
        });
        list.action(QStringLiteral("Bill"))->trigger();
        EXPECT_TRUE(opened);
        // Nothing may be left waiting, which shows that the handler was used by the window this
        // row opened.
        EXPECT_EQ(ui->pendingDialogs(), 0);
        list.close();
    };
    Balance_KF_BillList bills;
    opensRow(bills, bill, [](DocumentWindow &w) { return dynamic_cast<Balance_KF_Bill *>(&w) != nullptr; });
    Balance_KF_MateInList receipts;
    opensRow(receipts, costed, [](DocumentWindow &w) {
        // Besides the type, the warehouse is checked, so a receipt window that opened without
        // loading its document would not pass.
        return dynamic_cast<Balance_KF_MateIn *>(&w) != nullptr && w.headerTag(CrFieldWarehouse) == u"W1";
    });
}

// Another workstation saves the costing receipt this window shows: this
// window's 修改 and 保存 is refused and the other's quantity stays; opened
// again it saves, and goes on saving its own later edits.
TEST_F(DbSettlementWindows, ACostingReceiptSavedOnAnotherWorkstationSinceItWasLoadedIsNotOverwritten)
{
    CostingReceiptDraft d;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}};
    // The save fills in the id and number of the draft, which the window, the queries and the
    // expected message use from here on.
    ASSERT_TRUE(CostingReceiptStore(conn(), context()).save(d));
    const auto quantity = [&] {
        return Decimal::fromVariant(
            value(QStringLiteral("SELECT FactReceiptQuan FROM Gy_InoutSub WHERE InOutMainID = ? AND InOutSubID = 1"), {d.id}));
    };
    const auto editAndSave = [&](Balance_KF_MateIn &w, const char *q) {
        w.runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        w.entry->setCell(w.entry->rowOfLine(1), u"005", QString::fromLatin1(q));
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        return ui->texts().isEmpty() ? QString() : ui->texts().last();
    };
    // The window must load the receipt before the other workstation saves, so that it holds a row
    // version that is then out of date.
    Balance_KF_MateIn &w = open(receipt_, fromList(d.id));

    // The other workstation's copy, as its window would have loaded it.
    auto other = openSecond();
    CostingReceiptDraft theirs = d;
    // The other copy carries the version as stored at this moment, so its save is accepted, raises
    // the quantity from 2 to 7 and moves the version on.
    theirs.rowVersion = readRowVersion(*other, QStringLiteral("Gy_InOutMain"), QStringLiteral("InOutMainID"), d.id);
    theirs.lines[0].quantity = QStringLiteral("7");
    ASSERT_TRUE(CostingReceiptStore(*other, context(other.get())).save(theirs));

    // The edit itself still opens, as the helper checks for status 3; the refusal comes at the
    // save, where the version read on loading no longer agrees with the stored one.
    EXPECT_EQ(editAndSave(w, "3"), QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(quantity(), Decimal(7));

    // Opening the receipt again reads the current version, and with it the other user's quantity.
    receipt_.reset();
    Balance_KF_MateIn &again = open(receipt_, fromList(d.id));
    const QString saved = QStringLiteral("单据存盘完毕! 单据号:") + d.number;
    EXPECT_EQ(editAndSave(again, "3"), saved);
    // The second save runs in the same window without loading again. It passes only if the window
    // took over the new version from its own first save; with the old one it would be refused as
    // another user's change.
    EXPECT_EQ(editAndSave(again, "4"), saved);
    EXPECT_EQ(quantity(), Decimal(4));
}
