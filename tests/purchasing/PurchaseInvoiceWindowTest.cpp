/*
 * Drives a real invoice window through typed fields and toolbar codes, then checks both what the
 * window shows and what the tables hold. The fixture builds a session by hand and makes it current
 * through a scope object before a window is created. Tests queue an answer on the scripted
 * responder before an action that shows a message, because the message is met while the action
 * runs. Rows changed by direct SQL show in the window only once an action or a load reads them
 * again.
 */
#include "purchasing/PurchaseInvoiceFixture.h"

#include "core/InputFilters.h"
#include "core/Session.h"
#include "purchasing/PurchaseInvoiceStore.h"
#include "purchasing/PurchaseInvoiceWindow.h"
#include "widgets/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

using namespace ly;

// The invoice window on the invoice fixture with a logged-in session of 001.
class DbPurchaseInvoiceWindow : public PurchaseInvoiceDbTest {
protected:
    // The base set-up comes first, then the session is filled, and only then does the scope take
    // it, so a window opened later finds the connection, period and decimals in place.
    void SetUp() override
    {
        PurchaseInvoiceDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Int_AccYear = 2024;
        session_.ctx.Int_AccPeriod = 4;
        session_.params.Int_PriceDecimals = 4;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 4;
        session_.params.Str_StdCurrencyCode = QStringLiteral("RMB");
        session_.params.Str_StdCurrencyName = QStringLiteral("人民币");
        // The precisions are set through free functions and so outlive this fixture object; the
        // old values are kept for TearDown to put back.
        saved_ = numberPrecisions();
        // The second figures, 4, 2 and 4, repeat the decimals given to the session parameters
        // above.
        setNumberPrecisions({{16, 4}, {16, 2}, {16, 4}});
        scope_ = std::make_unique<SessionScope>(session_);
    }
    // Undoes SetUp in reverse: the window goes while its session and connection still exist, and
    // the connection closes before the base clears up.
    void TearDown() override
    {
        window_.reset();
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseInvoiceDbTest::TearDown();
    }

    // The parameters go in before the window is shown. Waiting for exposure and making it the
    // active window lets the focus changes in type() take effect. The reference stays valid until
    // the next open() or TearDown, as window_ owns the window.
    Cg_InvoiceBill &open(int kind, const DocumentOpen &how = {})
    {
        window_ = std::make_unique<Cg_InvoiceBill>();
        window_->setWindowParams(InvoiceBillParams{how, kind});
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
        return *window_;
    }

    // Selecting all makes the keystrokes replace the old text. Moving the focus to `next` is what
    // ends the entry, so `next` must be another field than `index`.
    void type(Cg_InvoiceBill &w, int index, const QString &text, int next)
    {
        EntryField *f = w.LrText(index);
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }

    // `line` is a document line number, which rowOfLine turns into a grid row, so the tests don't
    // depend on the grid's layout.
    QString cell(const Cg_InvoiceBill &w, int line, const QString &code) const
    {
        return w.entry->cell(w.entry->rowOfLine(line), code);
    }

    // Declared ahead of scope_ and window_: members are destroyed in reverse order, so the session
    // outlives both even if TearDown did not run to its end.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_InvoiceBill> window_;
    NumberPrecisions saved_;
};

// One invoice goes through its whole life, and each step needs the state the one before left: the
// order fills it, saving gives it an id, and the audit must be undone before it is edited and
// deleted.
TEST_F(DbPurchaseInvoiceWindow, ABuyerFillsFromAnOrderSavesAuditsUnauditsAndDeletes)
{
    const long long order = auditedOrder();
    const QString orderNumber =
        value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order}).toString();
    Cg_InvoiceBill &w = open(4);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("专用采购发票"));
    EXPECT_TRUE(w.headerText(IvFieldNumber).startsWith(u"CZF")) << w.headerText(IvFieldNumber).toStdString();
    EXPECT_EQ(w.headerText(IvFieldRate), QStringLiteral("1.0000"));
    EXPECT_EQ(helpContextOf(&w), 1107004);

    // Leaving the order field turns the typed number into the order's id in the tag and brings its
    // supplier and rate, which moves from 1.0000 to 7.0000.
    type(w, IvFieldOrder, orderNumber, IvFieldSupplier);
    EXPECT_EQ(w.headerTag(IvFieldOrder), QString::number(order));
    EXPECT_EQ(w.headerTag(IvFieldSupplier), QStringLiteral("S001"));
    EXPECT_EQ(w.headerText(IvFieldRate), QStringLiteral("7.0000"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("010")), QStringLiteral("113"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(IvFieldNumber));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(IvFieldChecker), QStringLiteral("张经理"));
    // The audit posts the invoiced quantity of 10 to the order and the unaudit takes it back to
    // zero.
    EXPECT_EQ(invoicedQuantity(order), Decimal(10));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(invoicedQuantity(order), Decimal());

    // Another operator's invoice becomes the editor's once edited.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Maker = '王强' WHERE InvoiceMainID = ?"), {id});
    // The maker was changed behind the window's back, so the invoice is read again before editing.
    w.LoadBill();
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.headerText(IvFieldMaker), QStringLiteral("张经理"));
    // Leaves the edit state without saving, so the deletion starts from a stored invoice.
    w.runToolbarAction(QStringLiteral("fq"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    // An invalid value means that the query found no row.
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id}).isValid());
    EXPECT_TRUE(w.windowResult().changed);
}

// Opened from a list on a red invoice, the window takes the red kind; stepping
// to a blue one takes the blue kind's rights, title and help. Flags of no kind,
// or of the other layout, are refused with a message.
TEST_F(DbPurchaseInvoiceWindow, ALoadedInvoiceBringsItsKind)
{
    PurchaseInvoiceDraft red = invoice(5);
    const long long redId = saveInvoice(red);
    PurchaseInvoiceDraft blue = invoice(3);
    const long long blueId = saveInvoice(blue);
    PurchaseInvoiceDraft vat = invoice(4);
    const long long vatId = saveInvoice(vat);

    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = redId;
    // Only the red and the blue invoice are in the list that "next" and "prev" step through; the
    // third is loaded by its id further down.
    how.Str_PassQueryCondi = {QStringLiteral(" where a.InvoiceMainID IN (?, ?)"), {redId, blueId}};
    // The window is asked for kind 3 but the invoice is of kind 5, so the checks below show that
    // the stored invoice decides.
    Cg_InvoiceBill &w = open(3, how);
    EXPECT_EQ(w.InvoiceType(), 5);
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("普通采购发票(红字)"));
    EXPECT_EQ(w.Lab_Title->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.description().rightEdit, QStringLiteral("Cg_hfpinput_edit"));
    EXPECT_EQ(w.description().rightCheck, QStringLiteral("Cg_hfpinput_check"));
    EXPECT_EQ(helpContextOf(&w), 1107002);
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("42"));

    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), blueId);
    EXPECT_EQ(w.InvoiceType(), 3);
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("普通采购发票"));
    EXPECT_EQ(w.Lab_Title->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(w.description().rightEdit, QStringLiteral("Cg_pfpinput_edit"));
    EXPECT_EQ(helpContextOf(&w), 1107001);

    // The window stands on the blue invoice now, so the changed flags are met only when "prev"
    // reads the red one.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET PeriodStarFlag = 1, InvoiceKind = 1 WHERE InvoiceMainID = ?"),
                   {redId});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该发票的类型标志不正确,不能显示!"));
    // A refused invoice leaves the window empty, with id 0 and no number, while the kind stays at
    // the last one shown.
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(w.headerText(IvFieldNumber), QString());
    EXPECT_EQ(w.InvoiceType(), 3);

    ui->answer(ResultOk);
    w.setBillId(vatId);
    w.LoadBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该发票与当前窗口的发票格式不同,请在相应的发票窗口中打开!"));
    EXPECT_EQ(w.entry->lineCount(), 0);
}

// The flag is changed after the window opened, so the refusal shows that "xz" reads it afresh. The
// entry begun by opening is dropped first, and the refused start leaves the status at "1".
TEST_F(DbPurchaseInvoiceWindow, AnOpeningInvoiceStartsOnlyWhileTheOpeningIsOpen)
{
    Cg_InvoiceBill &w = open(2);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("(期初)专用采购发票"));
    EXPECT_EQ(helpContextOf(&w), 1102003);
    w.runToolbarAction(QStringLiteral("fq"));
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Cg_StartAccount'"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xz"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("期初发票已经结帐!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}
