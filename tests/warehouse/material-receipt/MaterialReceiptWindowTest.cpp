/*
 * Drives the receipt window through its header values, grid cells and toolbar keys, and checks the
 * messages it shows, the state it ends in and the rows it writes. Tests prepare invoices or
 * receipts in the database first, then open the window empty or on a stored receipt. Message boxes
 * are answered in advance, so an answer has to be queued before the action that raises the
 * message. The session filled in SetUp supplies the operator, the business date and the decimals,
 * and has to outlive the window.
 */
#include "warehouse/material-receipt/MaterialReceiptWindow.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "widgets/EntryField.h"
#include "settlement/SettlementFixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace ly;

// The material receipt window, offscreen, on the settlement account set with
// a session of 001.
class DbMaterialReceiptWindow : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {QString(900, u'1')});
        // Periods 1 to 3 of 2024 get the flag; period 4, the session's own, stays as the fixture
        // made it.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        // The session has its own connection to the same database, beside the conn() with which
        // the tests prepare and read back their rows.
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        // The decimals shape the texts expected from the grid: 10 / 3 shows as 3.3333 with four
        // price decimals, and 3 x 1.5 as 4.50 with two amount decimals.
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        // Created once the session is filled. The window and sessionWarehouseContext() take no
        // session as an argument, so they depend on this scope being in place.
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the window goes while its session still
        // stands, and the connection closes after both.
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        SettlementDbTest::TearDown();
    }
    // Shows a new window with the given parameters and returns once it is exposed. The assignment
    // builds the new window before it destroys the old one, so tests that reopen a receipt reset
    // window_ first. A reference from an earlier call is dead from then on.
    KF_FrmMateIn &open(const DocumentOpen &how)
    {
        window_ = std::make_unique<KF_FrmMateIn>();
        window_->setWindowParams(how);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }
    // Lines count from 1 as on the receipt, and rowOfLine turns them into grid rows. The column
    // codes used here are 001 material, 005 quantity, 006 plan price, 007 unit cost, 008 plan
    // amount and 009 amount.
    static QString cell(const DocumentWindow &w, int line, const QString &code)
    {
        return w.entry->cell(w.entry->rowOfLine(line), code);
    }
    // Whether the invoice carries the April stamp; false when it carries none.
    bool stamped(long long invoice)
    {
        // A NULL year or period never equals a number, so a cleared invoice drops out of the
        // count.
        return count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE InvoiceMainID = ? AND BanlanPeriod = 4 "
                                    "AND BanlanKjYear = 2024 AND BanlanceDate IS NOT NULL"),
                     {invoice}) == 1;
    }

    // Members are destroyed in reverse order of declaration, so even without TearDown the window
    // goes first and the session last.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<KF_FrmMateIn> window_;
};

// One receipt is copied, saved, reopened, audited, unaudited and deleted. Between the two windows
// only its id is carried over, since `w` ends with the reset of window_.
TEST_F(DbMaterialReceiptWindow, CopiesAnInvoiceSavesAuditsAndDeletesTheReceipt)
{
    const long long inv = invoice({{QStringLiteral("P001"), "3", "10"}, {QStringLiteral("P002"), "2", "0"}});
    KF_FrmMateIn &w = open(DocumentOpen{});
    // Status "2" is a new receipt, "3" one being edited and "1" one that is only shown.
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("材料入库单"));

    // The copy fills the lines and the supplier; a line without amount gets
    // the unit cost 0.
    w.setHeaderValue(MrFieldInvoice, QStringLiteral("FP%1").arg(inv), QString::number(inv));
    ASSERT_TRUE(w.FillFromSource());
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("3.3333"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("2"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("007")), QStringLiteral("0"));
    EXPECT_EQ(w.headerTag(MrFieldSupplier), QStringLiteral("S001"));
    EXPECT_TRUE(w.isCopied());
    // A copied receipt holds its invoice's lines and no more.
    ui->answer(ResultOk);
    EXPECT_FALSE(w.entry->doubleClickOpens(w.entry->rowOfLine(2) + 1));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此单据为复制单据，不能再增加分录!"));
    EXPECT_EQ(ui->messages().last().icon, IconInformation);
    EXPECT_TRUE(w.entry->doubleClickOpens(w.entry->rowOfLine(1)));

    // Lines come before a warehouse; the warehouse previews the number.
    EXPECT_TRUE(w.headerText(MrFieldNumber).isEmpty());
    w.setHeaderValue(MrFieldWarehouse, QStringLiteral("仓库W1"), QStringLiteral("W1"));
    w.ApplyWarehouseSettings(MrFieldWarehouse);
    EXPECT_FALSE(w.headerText(MrFieldNumber).isEmpty());
    ui->answer(ResultOk);
    // The toolbar keys used in these tests: bc saves, xg edits, fq abandons the edit, shsh audits,
    // shqs unaudits and sc deletes.
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(MrFieldNumber));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(stamped(inv));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")), 0);

    // Opened again from the list, audited, it refuses the edit.
    window_.reset();
    // The list's own condition travels with the id; " WHERE 1 = 1" leaves the list unrestricted.
    KF_FrmMateIn &again = open({OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
    EXPECT_EQ(again.headerText(MrFieldInvoice), QStringLiteral("FP%1").arg(inv));
    EXPECT_EQ(again.entry->lineCount(), 2);
    // An edit keeps the invoice: its field is closed.
    again.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(again.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(again.LrText(MrFieldInvoice)->isEnabled());
    // The edit is dropped first, so the audit acts on a receipt that is merely shown.
    again.runToolbarAction(QStringLiteral("fq"));
    again.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(again.headerText(MrFieldChecker), QStringLiteral("张经理"));
    ui->answer(ResultOk);
    again.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核或记帐,不能修改或删除!"));
    again.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(again.headerText(MrFieldChecker), QString());

    // The delete clears the invoice's stamp.
    ui->answer(ResultOk);
    again.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}), 0);
    EXPECT_FALSE(stamped(inv));
    // stamped() already turns false when one of the columns is off, so this count makes sure that
    // all three are NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE InvoiceMainID = ? AND BanlanceDate IS NULL "
                                   "AND BanlanPeriod IS NULL AND BanlanKjYear IS NULL"),
                    {inv}),
              1);
}

// An invoice that already gave a receipt, or none of the given number, copies
// nothing; the taken one is no longer named by the new receipt.
TEST_F(DbMaterialReceiptWindow, AnInvoiceTakenOrUnknownCopiesNothing)
{
    const long long inv = invoice({{QStringLiteral("P001"), "3", "10"}});
    // The first receipt goes in through the store, so the invoice is already taken when the window
    // opens.
    MaterialReceiptStore store(conn(), sessionWarehouseContext());
    MaterialReceiptCopy copy;
    ASSERT_TRUE(store.copyFromInvoice(inv, QStringLiteral("FP%1").arg(inv), copy));
    MaterialReceiptDraft d;
    d.invoiceId = inv;
    d.invoiceNum = copy.invoiceNum;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("3"), QStringLiteral("3.3333"), QStringLiteral("10")}};
    ASSERT_TRUE(store.save(d));

    KF_FrmMateIn &w = open(DocumentOpen{});
    // keepsInvoice is compared with isCopied(), which here follows the invoice named in the header
    // and not the lines: after the unknown number it stays true although nothing was copied.
    const struct {
        QString number;
        QString message;
        bool keepsInvoice;
    } cases[] = {
        {QStringLiteral("FP%1").arg(inv), QStringLiteral("此发票已生成材料入库单,不能重复入库!"), false},
        {QStringLiteral("FP-NONE"), QStringLiteral("此材料不属于本仓库!"), true},
    };
    for (const auto &c : cases) {
        // Both cases pass the id of the same invoice, so in the second one only the number is
        // wrong. Setting the field again also undoes what the first case removed.
        w.setHeaderValue(MrFieldInvoice, c.number, QString::number(inv));
        ui->answer(ResultOk);
        EXPECT_FALSE(w.FillFromSource());
        EXPECT_EQ(ui->texts().last(), c.message);
        EXPECT_EQ(w.entry->lineCount(), 0);
        EXPECT_EQ(w.isCopied(), c.keepsInvoice);
    }
}

// The invoice field tells an invoice another receipt carries as taken
// before its stored check would call it settled; one a settlement stamped
// without a receipt still fails that check.
TEST_F(DbMaterialReceiptWindow, TheInvoiceFieldTellsATakenInvoiceBeforeItsStoredCheck)
{
    const long long taken = invoice({{QStringLiteral("P001"), "3", "10"}});
    const long long settled = invoice({{QStringLiteral("P002"), "1", "5"}});
    MaterialReceiptStore store(conn(), sessionWarehouseContext());
    MaterialReceiptDraft d;
    d.invoiceId = taken;
    d.invoiceNum = QStringLiteral("FP%1").arg(taken);
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("3"), QStringLiteral("3.3333"), QStringLiteral("10")}};
    // This save stamps the invoice as well, so the stored check would refuse it too. The test
    // settles which of the two messages the user gets.
    ASSERT_TRUE(store.save(d));
    // No receipt names this invoice, so only the stored check can refuse it.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = ? WHERE InvoiceMainID = ?"),
                   {QDate(2024, 4, 10), settled});

    KF_FrmMateIn &w = open(DocumentOpen{});
    const struct {
        long long invoice;
        QString message;
    } cases[] = {
        {taken, QStringLiteral("此发票已生成材料入库单,不能重复入库!")},
        {settled, QStringLiteral("此发票不存在、未审核或已结算!")},
    };
    for (const auto &c : cases) {
        EntryField *f = w.LrText(MrFieldInvoice);
        f->setFocus();
        // insert() adds to the text already there, so the number of the case before has to go
        // first. Typing into the field, unlike setHeaderValue, passes no invoice id along.
        f->clear();
        f->insert(QStringLiteral("FP%1").arg(c.invoice));
        ui->answer(ResultOk);
        w.CheckHeaderField(MrFieldInvoice);
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), c.message);
        EXPECT_EQ(w.entry->lineCount(), 0);
    }
}

// A receipt a settlement wrote opens from the list and shows; 修改 and 删除
// are refused, and it stays as it was.
TEST_F(DbMaterialReceiptWindow, ASettlementsReceiptOpensAndRefusesEditAndDelete)
{
    const long long inv = invoice({{QStringLiteral("P001"), "3", "10"}});
    MaterialReceiptStore store(conn(), sessionWarehouseContext());
    MaterialReceiptDraft d;
    d.invoiceId = inv;
    d.invoiceNum = QStringLiteral("FP%1").arg(inv);
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("3"), QStringLiteral("3.3333"), QStringLiteral("10")}};
    ASSERT_TRUE(store.save(d));
    // The mark is set after the save, because the store refuses to save a receipt that already
    // carries it.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET BanlanceId = 77 WHERE InOutMainID = ?"), {d.id});

    KF_FrmMateIn &w = open({OpenMode::FromList, d.id, {QStringLiteral(" WHERE 1 = 1"), {}}});
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(w.billId(), d.id);
    EXPECT_EQ(w.headerText(MrFieldNumber), d.number);
    EXPECT_EQ(w.entry->lineCount(), 1);
    // The delete asks its confirmation first.
    for (const auto &[key, messages] : {std::pair{"xg", 1}, std::pair{"sc", 2}}) {
        SCOPED_TRACE(key);
        // xg raises one message, the refusal; sc raises two, its question and then the refusal. An
        // answer left over afterwards would mean that one of them never appeared.
        ui->answer(ResultOk, messages);
        w.runToolbarAction(QString::fromLatin1(key));
        EXPECT_EQ(ui->pendingAnswers(), 0);
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据由结算单生成,不能修改或删除!"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    }
    // The delete was confirmed with its first answer, so the line still being there shows that the
    // refusal came before anything was removed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ?"), {d.id}), 1);
}

// A receipt has no colours and takes lines before its warehouse; the
// warehouse's price mode shows the plan columns, and a save while they are
// hidden writes no plan values whatever their cells hold.
TEST_F(DbMaterialReceiptWindow, LinesComeBeforeTheWarehouseWhosePriceModeShowsThePlanColumns)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = '计划价法' WHERE WhCode = 'W2'"));
    // The check of the material cell brings this 3 into the plan price, and 3 pieces then give a
    // plan amount of 9.00.
    conn().execute(QStringLiteral("UPDATE gy_material SET planprice = 3 WHERE MNumber = 'P001'"));
    KF_FrmMateIn &w = open(DocumentOpen{});
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_FALSE(w.OptRed->isVisibleTo(&w));
    EXPECT_FALSE(w.OptRed->isEnabled());
    EXPECT_FALSE(w.isRed());
    // The number of messages is kept because entering the grid without a warehouse has to be
    // allowed silently.
    const qsizetype told = ui->texts().size();
    EXPECT_TRUE(w.canEnterGrid());
    EXPECT_EQ(ui->texts().size(), told);

    w.entry->clearRows();
    const int row = w.entry->appendLine();
    w.entry->PadGridRows();
    // Quantity and price go in before the material, since checking the material cell is what
    // completes the row: the amount becomes 3 x 1.5 = 4.50 and the plan cells are filled.
    w.entry->setCell(row, u"005", QStringLiteral("3"));
    w.entry->setCell(row, u"007", QStringLiteral("1.5"));
    w.entry->setCell(row, u"001", QStringLiteral("P001"));
    ASSERT_TRUE(w.entry->checkCell(row, w.entry->colOf(u"001")).ok);
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("4.50"));
    EXPECT_EQ(Decimal::fromString(cell(w, 1, QStringLiteral("006"))), Decimal(3));
    EXPECT_EQ(cell(w, 1, QStringLiteral("008")), QStringLiteral("9.00"));
    // A changed amount gives the unit cost; a zero quantity divides nothing.
    w.entry->setCell(row, u"009", QStringLiteral("10"));
    // recalcRow is told which column changed, because that decides the direction: a new amount of
    // 10 gives the price 10 / 3 = 3.3333 instead of being replaced by quantity times price.
    w.entry->recalcRow(row, w.entry->colOf(u"009"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("3.3333"));
    // With the quantity blank, the new amount of 7 must leave the 3.3333 from the step before in
    // place.
    w.entry->setCell(row, u"005", QString());
    w.entry->setCell(row, u"009", QStringLiteral("7"));
    w.entry->recalcRow(row, w.entry->colOf(u"009"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("3.3333"));
    // Puts back the quantity and the amount that the stored line is checked for at the end.
    w.entry->setCell(row, u"005", QStringLiteral("3"));
    w.entry->setCell(row, u"009", QStringLiteral("10"));

    // The order matters. W2 shows the plan columns and W1 hides them again, so the save below runs
    // with them hidden although P001 has a plan price of 3.
    const struct {
        const char *warehouse;
        bool plan;
    } warehouses[] = {{"W2", true}, {"W1", false}};
    for (const auto &c : warehouses) {
        const QString code = QString::fromLatin1(c.warehouse);
        w.setHeaderValue(MrFieldWarehouse, QStringLiteral("仓库") + code, code);
        w.ApplyWarehouseSettings(MrFieldWarehouse);
        EXPECT_EQ(w.planColumnsShown(), c.plan) << c.warehouse;
        // Its only print layout, whatever the price mode.
        EXPECT_EQ(w.printLayoutCode(), QStringLiteral("default")) << c.warehouse;
    }
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = ? AND MNumber = 'P001' AND "
                                   "FactReceiptQuan = 3 AND EMoney = 10 AND PlanPrice = 0 AND PlanMoney = 0"),
                    {w.billId()}),
              1);
}

// Another workstation saves the receipt this window shows: this window's
// 修改 and 保存 is refused and the other's quantity stays; opened again it
// saves, and goes on saving its own later edits.
TEST_F(DbMaterialReceiptWindow, AReceiptSavedOnAnotherWorkstationSinceItWasLoadedIsNotOverwritten)
{
    // The draft names no invoice, so this receipt is a typed one and no invoice check can get in
    // the way of the conflict being tested.
    MaterialReceiptDraft d;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    d.lines = {{QStringLiteral("P001"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")}};
    ASSERT_TRUE(MaterialReceiptStore(conn(), sessionWarehouseContext()).save(d));
    // Reads the stored quantity afresh on every call, independent of what a window shows.
    const auto quantity = [&] {
        return Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT FactReceiptQuan FROM Gy_InoutSub WHERE "
                                                                 "InOutMainID = ? AND InOutSubID = 1"),
                                                  {d.id}));
    };
    const auto editAndSave = [&](KF_FrmMateIn &w, const char *q) {
        w.runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        w.entry->setCell(w.entry->rowOfLine(1), u"005", QString::fromLatin1(q));
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        return ui->texts().isEmpty() ? QString() : ui->texts().last();
    };
    // Opened before the other workstation saves, so this window holds the receipt with its
    // quantity of 2.
    KF_FrmMateIn &w = open({OpenMode::FromList, d.id, {QStringLiteral(" WHERE 1 = 1"), {}}});

    // The second connection plays the other workstation. It loads the receipt itself, so its own
    // save is up to date and goes through.
    auto other = openSecond();
    MaterialReceiptStore theirStore(*other, sessionWarehouseContext());
    std::optional<MaterialReceiptDraft> theirs = theirStore.load(d.id);
    ASSERT_TRUE(theirs);
    theirs->lines[0].quantity = QStringLiteral("7");
    ASSERT_TRUE(theirStore.save(*theirs));

    EXPECT_EQ(editAndSave(w, "3"), QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(quantity(), Decimal(7));

    // Reopening loads the receipt as the other workstation left it, and that is why writing 3 over
    // the stored 7 is accepted this time.
    window_.reset();
    KF_FrmMateIn &again = open({OpenMode::FromList, d.id, {QStringLiteral(" WHERE 1 = 1"), {}}});
    const QString saved = QStringLiteral("单据存盘完毕! 单据号:") + d.number;
    EXPECT_EQ(editAndSave(again, "3"), saved);
    // The same window saves again without being reopened. That works only if it takes over the
    // state its own first save wrote; otherwise that save would look like another user's change.
    EXPECT_EQ(editAndSave(again, "4"), saved);
    EXPECT_EQ(quantity(), Decimal(4));
}
