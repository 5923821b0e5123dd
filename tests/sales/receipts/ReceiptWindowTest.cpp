/*
 * Drives the receipt window offscreen with typed keys, toolbar actions and function keys, then
 * checks header fields, button states, message texts and stored rows. The fixture fills one
 * session and opens its connection before a window exists, and takes them down in the reverse
 * order. Tests get a window from open(), fill fields with type(), which also leaves the field, and
 * queue an answer in ui before an action that raises a message. The last text in ui then tells
 * which rule spoke, and the database tells what was really written.
 */
#include "sales/invoices/InvoiceFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/Session.h"
#include "sales/receipts/ReceiptStore.h"
#include "sales/receipts/ReceiptWindow.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "widgets/EntryField.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <algorithm>

using namespace ly;

// The receipt window offscreen, logged in as 001 张经理 on 2024-04-15.
class DbReceiptWindow : public InvoiceDbTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the update of C001 and the session's own connection
        // both work on the database it prepares.
        InvoiceDbTest::SetUp();
        // C001 gets a bank and an account so that the tests can see them filled in when this
        // customer is entered.
        conn().execute(QStringLiteral("UPDATE Gy_Customer SET Bank = '招商银行', BankAccount = '6225-01' WHERE CusCode = 'C001'"));
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_AmountWidth = 16;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_PriceWidth = 16;
        session_.params.Int_PriceDecimals = 4;
        // The scope is made last, when the connection, the operator and the decimals are already
        // in the session that a window will read.
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // The window goes before the scope and the connection it was opened under, and the base
        // fixture goes last.
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        InvoiceDbTest::TearDown();
    }
    // window_ holds the one window, so treat a returned reference as good only until the next
    // open() or TearDown.
    Xs_M_ReturnMoney &open(DocumentOpen params)
    {
        return showNewWindow(window_, params);
    }
    // Enters text as key strokes and then moves the focus on, because the checks after it rely on
    // what the window does when a field is left. So next must be another field than the one typed
    // in. Old text is cleared first, and the new text replaces it.
    static void type(Xs_M_ReturnMoney &w, int field, const QString &text, int next)
    {
        EntryField *f = w.LrText(field);
        f->setFocus();
        f->clear();
        QTest::keyClicks(f, text);
        w.LrText(next)->setFocus(Qt::MouseFocusReason);
    }
    // The button is used without a null check, so key must name one this window has; for "zh", for
    // instance, button() gives nullptr here.
    bool enabled(Xs_M_ReturnMoney &w, const char *key) { return w.button(QString::fromLatin1(key))->isEnabled(); }

    Session session_;
    // Declared after session_ and before window_, so that plain member destruction also takes the
    // window first, then the scope, then the session.
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Xs_M_ReturnMoney> window_;
};

TEST_F(DbReceiptWindow, AReceiptIsEnteredSavedAuditedAndViewedReadOnly)
{
    Xs_M_ReturnMoney &w = open({});
    // A new receipt: the business date, a previewed number, the maker and the standard currency.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FDate), QStringLiteral("2024-04-15"));
    EXPECT_FALSE(w.headerText(Xs_M_ReturnMoney::FNumber).isEmpty());
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FMaker), QStringLiteral("张经理"));
    // The tag carries the code behind a field, while headerText() gives what the field shows.
    EXPECT_EQ(w.headerTag(Xs_M_ReturnMoney::FCurrency), QStringLiteral("RMB"));
    EXPECT_EQ(w.button(QStringLiteral("zh")), nullptr); // no lines

    // The customer brings its bank; the amount is required.
    type(w, Xs_M_ReturnMoney::FCustomer, QStringLiteral("C001"), Xs_M_ReturnMoney::FSettlement);
    EXPECT_EQ(w.headerTag(Xs_M_ReturnMoney::FCustomer), QStringLiteral("C001"));
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FBank), QStringLiteral("招商银行"));
    // The answer is queued beforehand because the message comes up while the toolbar action is
    // still running.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("金额不能为零!"));
    // USD at 7 (flag 0 multiplies).
    type(w, Xs_M_ReturnMoney::FCurrency, QStringLiteral("USD"), Xs_M_ReturnMoney::FBillNo);
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FRate), QStringLiteral("7"));
    type(w, Xs_M_ReturnMoney::FAmount, QStringLiteral("100"), Xs_M_ReturnMoney::FSigner);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    // A positive id is the sign that the save went through. The rest of the test reopens the
    // receipt by it, hence the ASSERT, which prints the messages on failure.
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(Xs_M_ReturnMoney::FNumber));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // 100 USD at 7 is 100 × 7 = 700 in standard money, and all of it is still open because nothing
    // has been written off.
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT CapitalRemainMoney FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {id})),
              Decimal(700));
    EXPECT_TRUE(enabled(w, "shsh"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FChecker), QStringLiteral("张经理"));
    EXPECT_TRUE(enabled(w, "shqs"));
    // Audited: no edit.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    window_->close();

    // View mode "3": everything shown, nothing to change, no audit either way.
    Xs_M_ReturnMoney &v = open({OpenMode::View, id, {}});
    EXPECT_EQ(v.headerTag(Xs_M_ReturnMoney::FCustomer), QStringLiteral("C001"));
    // The amount shows in the receipt's own currency, 100 USD, and not as the 700 of standard
    // money.
    EXPECT_EQ(v.headerText(Xs_M_ReturnMoney::FAmount), QStringLiteral("100"));
    // The unaudit button "shqs" was enabled for this same audited receipt in the first window, so
    // here it is the view mode that turns it off.
    for (const char *key : {"xz", "xg", "sc", "bc", "shsh", "shqs", "first", "next"})
        EXPECT_FALSE(enabled(v, key)) << key;
    for (const char *key : {"dy", "yl", "fh"})
        EXPECT_TRUE(enabled(v, key)) << key;
}

// From the list's condition: the receipts step by id; a delete moves to the
// neighbour, and one deleted meanwhile by another workstation is said so.
TEST_F(DbReceiptWindow, FromAListItStepsAndDeletes)
{
    // The receipts are saved through the store, without a window, so the test starts from a known
    // list of three.
    ReceiptStore store(conn(), {QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 2});
    QVector<qint64> ids;
    for (const char *amount : {"10", "20", "30"}) {
        ReceiptDraft d;
        d.date = QStringLiteral("2024-04-15");
        d.customerCode = QStringLiteral("C001");
        d.amount = QString::fromLatin1(amount);
        d.maker = QStringLiteral("张经理");
        ASSERT_TRUE(store.save(d));
        // save() has put the new id into the draft. The ids are kept in saving order, which is the
        // order the stepping is checked against.
        ids << d.id;
    }
    // Opening on the middle receipt, 20, leaves a neighbour on either side. The condition travels
    // as SQL text with its bound value apart.
    Xs_M_ReturnMoney &w = open({OpenMode::FromList, ids[1], {QStringLiteral(" WHERE a.cusCode = ?"), {QStringLiteral("C001")}}});
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FAmount), QStringLiteral("20"));
    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), ids[2]);
    w.runToolbarAction(QStringLiteral("first"));
    EXPECT_EQ(w.billId(), ids[0]);

    // Deleted: the next one shows.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(w.billId(), ids[1]);
    // Of the three receipts, the 20 and the 30 are left.
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 2);
    // Gone meanwhile: told, and the window moves on.
    conn().execute(QStringLiteral("DELETE FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {ids[1]});
    // This delete needs one answer more than the plain one above, since the message that the
    // receipt is gone comes on top.
    ui->answer(ResultOk, 2);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据可能被其他用户删除!"));
    EXPECT_EQ(w.billId(), ids[2]);
}

namespace {

// The texts laid out on a page, in the order they were placed.
QStringList pageTexts(const PageDocument &doc)
{
    // Pages are read in turn, so two documents with the same texts in the same order give equal
    // lists; the comparison of print and preview rests on that.
    QStringList out;
    for (const Page &p : doc.pages)
        for (const TextItem &t : test::itemsOf<TextItem>(p))
            out << t.text;
    return out;
}

} // namespace

// The function keys the document template gives (F5 new, F3 edit, F6 save)
// on a document without lines, and its header fields previewed and printed.
// The customer fills only what is still empty; emptying it empties the four fields.
TEST_F(DbReceiptWindow, TheCustomerFillsOnlyEmptyFieldsAndEmptiedEmptiesThem)
{
    Xs_M_ReturnMoney &w = open({});
    // The account is typed before the customer, so it is no longer empty when the customer's data
    // arrive: the bank is filled in, but 8888 stays and is not replaced by 6225-01.
    type(w, Xs_M_ReturnMoney::FBankAccount, QStringLiteral("8888"), Xs_M_ReturnMoney::FRemark);
    type(w, Xs_M_ReturnMoney::FCustomer, QStringLiteral("C001"), Xs_M_ReturnMoney::FSettlement);
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FBank), QStringLiteral("招商银行"));
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FBankAccount), QStringLiteral("8888"));
    EntryField *customer = w.LrText(Xs_M_ReturnMoney::FCustomer);
    customer->setFocus();
    customer->selectAll();
    // One Backspace on the selected text empties the field, and the change of focus below then
    // lets the window act on it.
    QTest::keyClick(customer, Qt::Key_Backspace);
    w.LrText(Xs_M_ReturnMoney::FSettlement)->setFocus(Qt::MouseFocusReason);
    // Text and tag must both go, and the account 8888 goes too although it was typed by hand.
    for (int f : {Xs_M_ReturnMoney::FDepartment, Xs_M_ReturnMoney::FPerson, Xs_M_ReturnMoney::FBank,
                  Xs_M_ReturnMoney::FBankAccount}) {
        EXPECT_EQ(w.headerText(f), QString()) << f;
        EXPECT_EQ(w.headerTag(f), QString()) << f;
    }
}

TEST_F(DbReceiptWindow, FunctionKeysEnterAndEditAndTheHeaderIsPreviewedAndPrinted)
{
    DocumentPrintService service;
    DocumentPrinting::install(&service);
    // Declared after service, so it is destroyed before it: the installed pointer is reset while
    // the service still exists, even when a failed ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() { DocumentPrinting::install(nullptr); }
    } uninstall;
    test::RecordingPrinters printers;
    Xs_M_ReturnMoney &w = open({});
    const auto key = [&](Qt::Key k) {
        // Keys go to the widget that has the focus, as they would for a user, so the shortcuts are
        // tried from inside an entry field; the window itself is only the fallback.
        QWidget *target = w.focusWidget() ? w.focusWidget() : static_cast<QWidget *>(&w);
        QTest::keyClick(target, k);
    };
    type(w, Xs_M_ReturnMoney::FCustomer, QStringLiteral("C001"), Xs_M_ReturnMoney::FSettlement);
    type(w, Xs_M_ReturnMoney::FAmount, QStringLiteral("250"), Xs_M_ReturnMoney::FRemark);
    type(w, Xs_M_ReturnMoney::FRemark, QStringLiteral("TT-0415"), Xs_M_ReturnMoney::FSigner);
    ui->answer(ResultOk);
    key(Qt::Key_F6);
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    const QString number = w.headerText(Xs_M_ReturnMoney::FNumber);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + number);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    key(Qt::Key_F3);
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    key(Qt::Key_F5); // no new document while one is edited
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    type(w, Xs_M_ReturnMoney::FAmount, QStringLiteral("300"), Xs_M_ReturnMoney::FRemark);
    ui->answer(ResultOk);
    key(Qt::Key_F6);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    // Read by the id of the first save, so the edit changed that same row. No foreign currency is
    // entered, and the standard amount equals the typed 300.
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT CapitalReturnMoney FROM Xs_ReturnMoney WHERE ReturnMoneyID = ?"), {id})),
              Decimal(300));

    PageDocument previewed;
    ui->onDialog([&](QDialog &dlg) {
        // The document is taken while the preview is open, and Rejected closes it without
        // printing. The cast to a reference throws if another kind of dialog turns up.
        previewed = dynamic_cast<DY_Tybbyldy &>(dlg).document();
        return int(QDialog::Rejected);
    });
    w.runToolbarAction(QStringLiteral("yl"));
    ASSERT_EQ(previewed.pageCount(), 1);
    const QStringList texts = pageTexts(previewed);
    const QString customer = w.headerText(Xs_M_ReturnMoney::FCustomer);
    ASSERT_FALSE(customer.isEmpty());
    // Labels and values are looked for as parts of the laid out texts, so a label may stand with
    // other characters in one item.
    for (const QString &t : {QStringLiteral("回款日期"), QStringLiteral("2024-04-15"), QStringLiteral("回款单号"), number,
                             QStringLiteral("客户"), customer, QStringLiteral("开户银行"), QStringLiteral("招商银行"),
                             QStringLiteral("金额"), QStringLiteral("300"), QStringLiteral("备注"), QStringLiteral("TT-0415"),
                             QStringLiteral("制单人"), QStringLiteral("张经理")})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &x) { return x.contains(t); }))
            << t.toStdString() << "\n" << texts.join(u'|').toStdString();
    EXPECT_TRUE(printers.jobs.isEmpty());

    // Refusing the question must leave the printers without a job; only the second round, answered
    // with OK, prints.
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据?"));
    EXPECT_TRUE(printers.jobs.isEmpty());
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(printers.jobs.size(), 1);
    // The printed pages carry the same texts in the same order as the preview.
    EXPECT_EQ(pageTexts(printers.documents[0]), texts);

    // F5 is accepted now because the edit has been saved; during the edit it left the status at
    // "3".
    key(Qt::Key_F5);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.headerText(Xs_M_ReturnMoney::FAmount), QString());
}
