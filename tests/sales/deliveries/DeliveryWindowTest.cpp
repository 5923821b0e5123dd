/*
 * Drives Xs_C_ConsignBill by typing into its header and grid and running toolbar actions, then
 * checks the window, the database rows and the exported workbooks. SetUp fills one Session and
 * puts it in force through a SessionScope, and open builds a window in the mode its DocumentOpen
 * names. A test sets the reply to a message with ui->answer before the action that raises it, then
 * reads the message back from ui->texts. The first test carries one delivery from order to
 * receipt; the others cover a refused order, a receipt from the list, opening deliveries and
 * duplicate materials.
 */
#include "sales/deliveries/DeliveryFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/Session.h"
#include "print/XlsxOpen.h"
#include "print/XlsxWorkbook.h"
#include "sales/deliveries/DeliveryWindow.h"
#include "sales/orders/SalesOrderActions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ly;

// The delivery window on the delivery fixture with a logged-in session of
// operator 002 李丽 (a staff member) or 001 张经理, the spreadsheet templates of
// the build and a temporary output folder.
class DbDeliveryWindow : public DeliveryDbTest {
protected:
    void SetUp() override
    {
        DeliveryDbTest::SetUp();
        // Connection, business date, decimals and operator are all set before the SessionScope is
        // made, so a window built later finds a complete session. The expectations rest on these
        // values: a new delivery is dated 2024-04-15, and an amount in the grid reads 46.80 with
        // two decimals.
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        login(QStringLiteral("002"));
        scope_ = std::make_unique<SessionScope>(session_);
        conn().execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES ('002', '李丽')"));
        // Records the path and reports success instead of starting a spreadsheet program, so a
        // test can count the exported files and read them back. The lambda captures this, so
        // TearDown has to replace it before the fixture is destroyed.
        installSpreadsheetOpener([this](const QString &file) {
            opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // The window goes first, while its session is still in force and connected. The scope and
        // the connection follow, and the base fixture is torn down last.
        window_.reset();
        installSpreadsheetOpener({});
        scope_.reset();
        session_.env.DataConnect().close();
        DeliveryDbTest::TearDown();
    }

    // Changes the operator in the session object itself, so it works in SetUp before the scope
    // exists and again in the middle of a test. Call it before open when the next window is to
    // belong to another operator.
    void login(const QString &op)
    {
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = context(op).operatorName;
    }

    // The new window is built before the assignment destroys the previous one, so for a moment
    // both exist. A reference returned by an earlier call is invalid afterwards.
    Xs_C_ConsignBill &open(const DocumentOpen &how)
    {
        window_ = std::make_unique<Xs_C_ConsignBill>();
        window_->printTemplateFolder = QStringLiteral(LANYUE_PROGRAM_DIR);
        window_->printOutputFolder = out_.path();
        return showWithParams(*window_, how);
    }

    // Members are destroyed in reverse order, so the session stays declared before the scope and
    // the window that depend on it.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Xs_C_ConsignBill> window_;
    QTemporaryDir out_;
    QStringList opened;
};

TEST_F(DbDeliveryWindow, ADeliveryIsFilledFromAnOrderSavedAuditedUnauditedReceiptedAndPrinted)
{
    // 002 delivers to his own customer: his new entry pages through his deliveries.
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M002")});
    Xs_C_ConsignBill &w = open({});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("发货单"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(DlvCode).startsWith(u"FHD"));
    EXPECT_EQ(w.headerText(DlvDate), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerTag(DlvPerson), QStringLiteral("002"));
    EXPECT_TRUE(w.Option1->isChecked());

    type(w, DlvOrder, orderCode(order), DlvSellType);
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(w.headerTag(DlvCustomer), QStringLiteral("C001"));
    EXPECT_FALSE(w.LrText(DlvCustomer)->isEnabled());
    EXPECT_EQ(cell(w, 2, QStringLiteral("005")), QStringLiteral("10"));
    // In a new delivery a figure typed in 005 is carried into 007, and 010 is worked out again: 4
    // at 11.70 gives 46.80.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("010")), QStringLiteral("46.80"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 发货单号:") + w.headerText(DlvCode));
    // The id is copied out because the next open destroys w; the later windows load the delivery
    // by it.
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(w.navigationSet(), QVector<qint64>{id});

    // Audit and unaudit by the manager, in a window of his own: the order's
    // lines follow.
    login(QStringLiteral("001"));
    Xs_C_ConsignBill &m = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    ui->answer(ResultOk);
    m.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(m.headerText(DlvChecker), QStringLiteral("张经理"));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("4"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("10"));
    ui->answer(ResultOk);
    m.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    ui->answer(ResultOk);
    m.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("弃审完毕!"));
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
    // Audited once more, because the receipt further down is refused for an unaudited delivery.
    ui->answer(ResultOk);
    m.runToolbarAction(QStringLiteral("shsh"));

    // The INVOICE and the packing list, read back.
    m.runToolbarAction(QStringLiteral("fp"));
    ASSERT_EQ(opened.size(), 1);
    {
        auto book = XlsxWorkbook::open(opened.last());
        XlsxSheet *s = book->sheet(QStringLiteral("Sheet1"));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->text(13, 4), QStringLiteral("Invoice No.: ") + m.headerText(DlvCode));
        EXPECT_EQ(s->text(18, 4), QStringLiteral("LM358DR"));
        EXPECT_EQ(s->text(19, 4), QStringLiteral("NE555DR"));
        EXPECT_EQ(s->text(16, 10), QStringLiteral("Unit Price (USD)"));
        // The total covers both lines: 4 at 11.70 is 46.80, 10 at 11.70 is 117.00, together
        // 163.80.
        EXPECT_EQ(s->text(23, 12), QStringLiteral("163.8"));
    }
    m.runToolbarAction(QStringLiteral("zx"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.last().endsWith(u"装箱单.xlsx"));
    // A print asks first; Cancel prints nothing.
    ui->answer(ResultCancel);
    m.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据?"));
    EXPECT_EQ(opened.size(), 2);

    // The receipt, from the receipt list.
    window_.reset();
    Xs_C_ConsignBill &r = open({.Str_CallParam = OpenMode::Process, .Lng_OpenBillID = id});
    EXPECT_EQ(r.windowTitle(), QStringLiteral("发货单回执"));
    EXPECT_TRUE(r.button(QStringLiteral("Disp"))->isVisible());
    EXPECT_FALSE(r.button(QStringLiteral("xz"))->isVisible());
    r.runToolbarAction(QStringLiteral("Disp"));
    EXPECT_EQ(r.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(r.LrText(DlvRemark)->isEnabled());
    // A double-click opens an editor on a line only, and only in the receipt's columns.
    r.entry->selectQuietly(r.entry->rowOfLine(3), r.entry->colOf(u"005"));
    emit r.WglrGrid->DblClick();
    EXPECT_FALSE(r.entry->editorVisible());
    r.entry->selectQuietly(r.entry->rowOfLine(1), r.entry->colOf(u"008"));
    emit r.WglrGrid->DblClick();
    EXPECT_FALSE(r.entry->editorVisible());
    r.entry->selectQuietly(r.entry->rowOfLine(1), r.entry->colOf(u"005"));
    emit r.WglrGrid->DblClick();
    EXPECT_TRUE(r.entry->editorVisible());
    r.entry->HideCellEditors();
    // In the receipt 007 is typed on its own and the amount follows it: 3 received of 4 delivered
    // gives 3 at 11.70, or 35.10. Saving passes that amount on to the order line, where it is read
    // back as 35.1 without the padding zero.
    typeCell(r, 1, QStringLiteral("007"), QStringLiteral("3"));
    EXPECT_EQ(cell(r, 1, QStringLiteral("010")), QStringLiteral("35.10"));
    ui->answer(ResultOk);
    r.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 发货单号:") + r.headerText(DlvCode));
    EXPECT_EQ(orderLine(order, 1, "ConsignMoney"), QStringLiteral("35.1"));
    EXPECT_EQ(value(QStringLiteral("SELECT Recquantity FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                   "AND ConsignBillSubID = 1"),
                    {id})
                  .toString()
                  .toDouble(),
              3.0);

    // The same window opened again for a new delivery has its whole toolbar back.
    r.close();
    // No new window is constructed here, so setWindowParams and show have to undo what the receipt
    // mode left behind, such as the hidden xz button.
    r.setWindowParams({});
    r.show();
    EXPECT_EQ(r.windowTitle(), QStringLiteral("发货单"));
    EXPECT_TRUE(r.button(QStringLiteral("xz"))->isVisible());
    EXPECT_TRUE(r.button(QStringLiteral("Disp"))->isVisible());
    EXPECT_TRUE(r.button(QStringLiteral("shsh"))->isVisible());
    EXPECT_EQ(r.operStatus(), QStringLiteral("2"));

    // Viewed from a report, it is neither audited nor unaudited.
    window_.reset();
    Xs_C_ConsignBill &v = open({.Str_CallParam = OpenMode::View, .Lng_OpenBillID = id});
    EXPECT_FALSE(v.button(QStringLiteral("shsh"))->isEnabled());
    EXPECT_FALSE(v.button(QStringLiteral("shqs"))->isEnabled());
    EXPECT_EQ(v.entry->lineCount(), 2);
}

TEST_F(DbDeliveryWindow, AnOrderThatCannotBeDeliveredStartsANewDelivery)
{
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    // This order is saved but not audited, which is enough for the window to refuse it.
    const long long unaudited = saveNew();
    Xs_C_ConsignBill &w = open({});
    ui->answer(ResultOk);
    type(w, DlvOrder, orderCode(unaudited), DlvSellType);
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此订单已经被关闭或未被审核!")});
    // The refusal also clears the order field and leaves no lines, and status 2 shows that the
    // window is still on a new entry.
    EXPECT_EQ(w.headerText(DlvOrder), QString());
    EXPECT_EQ(w.entry->lineCount(), 0);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
}

TEST_F(DbDeliveryWindow, TheReceiptIsEnteredFromADeliveryOpenedAnyOtherWayToo)
{
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    Xs_C_ConsignBill &w = open({.Str_CallParam = OpenMode::FromList, .Lng_OpenBillID = id});
    ASSERT_TRUE(w.button(QStringLiteral("Disp"))->isVisible());
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("Disp"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据未审核,不能进行回执!"));
    // A refused receipt must not half switch the window: the status is 1, not 3, and the price
    // column can still be edited.
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    const int price = w.entry->colOf(u"008");
    EXPECT_TRUE(w.entry->layout.col(price).Flags.Edit_Flag);

    // Audited by another workstation: the receipt reads the delivery afresh.
    ASSERT_TRUE(store().audit(id));
    w.runToolbarAction(QStringLiteral("Disp"));
    EXPECT_EQ(w.headerText(DlvChecker), QStringLiteral("张经理"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(w.LrText(DlvRemark)->isEnabled());
    EXPECT_FALSE(w.entry->layout.col(price).Flags.Edit_Flag);
    typeCell(w, 1, QStringLiteral("007"), QStringLiteral("5"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 发货单号:") + w.headerText(DlvCode));
    // A receipt changes the order's money but not its delivered quantity: 5 received of 10 leaves
    // 10 in ConsignQuantity and puts 5 at 11.70, or 58.5, in ConsignMoney.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
    EXPECT_EQ(orderLine(order, 1, "ConsignMoney"), QStringLiteral("58.5"));
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiveFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id}).toInt(), 1);
    // Saved, the window edits as before.
    EXPECT_TRUE(w.entry->layout.col(price).Flags.Edit_Flag);
}

TEST_F(DbDeliveryWindow, OpeningDeliveriesAreEnteredUnderTheirOwnTitleAndMarked)
{
    // 002 delivers to his own customer: his new entry pages through his deliveries.
    giveCustomer(QStringLiteral("C001"), QStringLiteral("002"));
    const long long order = auditedOrder();
    DeliveryDraft earlier = filled(order);
    saveDelivery(earlier); // not an opening delivery: not in this window's set
    Xs_C_ConsignBill &w = open({.Str_CallParam = OpenMode::Opening});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("发货单期初录入"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("发货单期初录入"));
    EXPECT_TRUE(w.navigationSet().isEmpty());
    type(w, DlvOrder, orderCode(order), DlvSellType);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT PreFlag FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {w.billId()})
                  .toInt(),
              1);
    // The set now holds the delivery just saved, and still not the earlier one saved without the
    // opening mark.
    EXPECT_EQ(w.navigationSet(), QVector<qint64>{w.billId()});
}

// A cell's check sees the other lines by their material alone: a figure
// typed leaves every other line as it stands, and a material on a line far
// above still refuses the one typed.
TEST_F(DbDeliveryWindow, AFigureLeavesTheOtherLinesAndAMaterialOnAnyOtherLineRefusesTheOneTyped)
{
    // No order is chosen here, so the materials are typed by hand.
    Xs_C_ConsignBill &w = open({});
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M001"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("4"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M002"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("3"));
    // Stops the test if any message has appeared so far, so the single message expected below can
    // only come from the repeated material.
    ASSERT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("M001"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("001")), QStringLiteral("M002"));
    EXPECT_EQ(cell(w, 2, QStringLiteral("007")), QStringLiteral("3"));
    ui->answer(ResultOk);
    typeCell(w, 3, QStringLiteral("001"), QStringLiteral("M001"));
    ASSERT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("不能重复录入货物!"));
}
