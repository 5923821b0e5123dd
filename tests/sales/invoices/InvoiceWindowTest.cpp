/*
 * Drives the sales invoice windows and their delivery picker with key strokes, clicks and toolbar
 * actions against a test database, then compares grid cells, message texts and table rows with
 * expected values. The fixture installs a session with its own connection for the windows, while
 * the tests prepare and check data through the inherited conn(). Modal boxes and dialogs are
 * answered through ui, so a reply or handler has to be queued before the action that raises them.
 * Most tests walk an invoice from picking or typing through save and audit.
 */
#include "sales/invoices/FaPiaoFixture.h"
#include "sales/invoices/InvoiceFixture.h"

#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrinterAccess.h"
#include "print/PrintTestSupport.h"
#include "sales/invoices/InvoicePickerDialog.h"
#include "sales/invoices/InvoiceWindow.h"
#include "templates/DocumentEntryGrid.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace ly;

// The invoice window and its picker offscreen, logged in as 001 张经理 on 2024-04-15.
class DbInvoiceWindow : public InvoiceDbTest {
protected:
    // The base fixture comes first because params() and the database belong to it. The session is
    // filled in completely before SessionScope installs it, so a window built by a test finds the
    // connection, operator, date and decimals in place.
    void SetUp() override
    {
        InvoiceDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // The expected texts rest on these two decimals: an amount of 117 shows as "117.00" and a
        // quantity of 10 as "10.00".
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        session_.params.Int_QuantityDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window goes while its session is still installed, and the
        // session's connection is closed before the base fixture takes its own part down.
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        InvoiceDbTest::TearDown();
    }

    template <class W>
    static void showNow(W &w)
    {
        // The tests work by focus changes and key events, and Qt gives keyboard focus to widgets
        // of the active window. So the helper waits until the window is exposed and then makes it
        // the active one, even when no window manager does so.
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QApplication::setActiveWindow(&w);
    }

    // Types into a cell of the entry grid and ends the edit with Enter.
    static void typeCell(Grid *grid, EntryGrid *entry, int row, QStringView code, const QString &text)
    {
        // The first character goes to the grid, which opens the editor with it, and the rest goes
        // to the editor itself: "2.5" is sent as "2" to the grid and ".5" to Ydtext. The text must
        // therefore hold at least one character, and that one must exist in Latin-1.
        grid->setFocus();
        entry->selectQuietly(row, entry->colOf(code));
        QTest::keyClick(grid, text.at(0).toLatin1());
        QTest::keyClicks(entry->Ydtext, text.mid(1));
        QTest::keyClick(entry->Ydtext, Qt::Key_Return);
    }

    // Fills the customer field directly, with the name as its text and the code as its tag, and
    // asks for the lines itself, because no focus change happens here that would load them. The
    // format and toolbar test further down goes the typed way instead.
    static void chooseCustomer(Xs_I_ChoiceConsign &p)
    {
        p.LrText(0)->setValue(QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
        p.LoadDeliveryLines();
    }

    // Members are destroyed from the last to the first, so the window goes before the scope and
    // the scope before the session it was made from. Keep this order when adding members.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    // Holds the ordinary invoice window of the tests that need one; it stays null in tests that
    // open just a picker or create a window of another kind.
    std::unique_ptr<Xs_I_InvoiceBill> window_;
};

// Works on three delivery lines of 10 each in two material groups, and goes through the refusals
// of the OK button, a typed quantity, select all, clear all and the final result.
TEST_F(DbInvoiceWindow, ThePickerGroupsBoundsAndRefusesAsTheOperatorSeesIt)
{
    auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    auditedDelivery({QStringLiteral("M001")});
    Xs_I_ChoiceConsign p(ordinaryInvoice());
    showNow(p);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("选择发货单"));
    // Before a customer is chosen the grid holds nothing but its fixed heading rows.
    EXPECT_EQ(p.WglrGrid->Rows(), p.WglrGrid->FixedRows());

    // Nothing picked yet.
    ui->answer(ResultOk);
    // OK with no line picked raises the message and leaves result() empty, so a caller can tell a
    // refused pick from a finished one.
    p.Command1->click();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请选定一个货物！"));
    EXPECT_FALSE(p.result());

    chooseCustomer(p);
    const int first = p.WglrGrid->FixedRows();
    // Three lines and two subtotals make five rows. The lines of both deliveries are grouped by
    // material: M001, M001 and their subtotal, then M002 and its subtotal.
    ASSERT_EQ(p.WglrGrid->Rows(), first + 5);
    // Addresses rows from the first one below the headings, so 2 is the subtotal of M001 and 4 the
    // subtotal of M002.
    const auto cell = [&](int i, QStringView code) { return p.entry->cell(first + i, code); };
    EXPECT_EQ((QStringList{cell(0, u"004"), cell(1, u"004"), cell(2, u"001"), cell(3, u"004"), cell(4, u"001")}),
              (QStringList{"M001", "M001", "小计", "M002", "小计"}));
    EXPECT_TRUE(p.WglrGrid->IsSubtotal(first + 2));
    EXPECT_NE(p.WglrGrid->RowBackColor(first + 2), p.WglrGrid->RowBackColor(first));

    // One unit beyond what is left is refused; within it the subtotal follows.
    ui->answer(ResultOk);
    // Each line has 10 left to invoice, so 11 is the smallest whole quantity that is refused.
    typeCell(p.WglrGrid, p.entry, first, u"010", QStringLiteral("11"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("开票数量不能大于 10  "));
    // Closed with Esc, the refused text stays in its cell; OK refuses it
    // again instead of picking nothing for that line.
    QTest::keyClick(p.entry->Ydtext, Qt::Key_Escape);
    ASSERT_EQ(cell(0, u"010"), QStringLiteral("11"));
    ui->answer(ResultOk);
    p.Command1->click();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("开票数量不能大于 10  "));
    EXPECT_FALSE(p.result());
    // The refusal also moves the selection to the line at fault, so the operator lands on the cell
    // to correct.
    EXPECT_EQ(p.WglrGrid->Row(), first);
    p.entry->Ydtext->setText(QStringLiteral("4"));
    QTest::keyClick(p.entry->Ydtext, Qt::Key_Return);
    // A valid quantity ticks its line without a click, and the group's subtotal follows: 4 from
    // the first line and nothing from the second.
    EXPECT_EQ(cell(0, u"001"), QStringLiteral("*"));
    EXPECT_EQ(cell(2, u"010"), QStringLiteral("4"));

    p.Command3->click();
    // Select all replaces the typed 4 with the full 10, so the M001 group adds up to 10 + 10 = 20.
    EXPECT_EQ(cell(2, u"010"), QStringLiteral("20"));
    EXPECT_EQ(cell(4, u"010"), QStringLiteral("10"));
    p.Command4->click();
    EXPECT_EQ(cell(2, u"010"), QString());
    // On a subtotal row the column "001" holds the caption, while on a line it holds the tick.
    // Clearing the ticks must therefore leave that cell alone on subtotal rows.
    EXPECT_EQ(cell(2, u"001"), QStringLiteral("小计"));
    p.Command3->click();
    p.ChkTotal->setChecked(true);
    p.Command1->click();
    ASSERT_TRUE(p.result());
    EXPECT_TRUE(p.result()->merge);
    // Merging is passed on as a flag. The result still carries the three picked lines one by one,
    // although two of them share a material.
    EXPECT_EQ(p.result()->lines.size(), 3);
}

// The subtotal rows as the operator works the lines: ticks and totals follow
// each double click and typed quantity, a new query rebuilds them once, and
// leaving an unpicked line keeps every row.
TEST_F(DbInvoiceWindow, ThePickersSubtotalsFollowTicksAndANewQuery)
{
    auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    auditedDelivery({QStringLiteral("M001")});
    Xs_I_ChoiceConsign p(ordinaryInvoice());
    showNow(p);
    chooseCustomer(p);
    Grid &g = *p.WglrGrid;
    const int first = g.FixedRows();
    // Per row: column 1, "001", "004", "010", "011".
    const auto rows = [&] {
        // Turns each data row into one string, so a comparison also catches a missing, doubled or
        // misplaced subtotal row. A ticked line reads "*|*|M001|10|11.7"; a ticked subtotal has
        // its tick in column 1 and its caption in "001".
        QStringList out;
        for (int r = first; r < g.Rows(); ++r)
            out << QStringList{g.TextMatrix(r, 1), p.entry->cell(r, u"001"), p.entry->cell(r, u"004"),
                               p.entry->cell(r, u"010"), p.entry->cell(r, u"011")}
                       .join(u'|');
        return out;
    };
    // The price in "011" is not added up: the subtotal of two M001 lines shows 11.7 just as the
    // single M002 line's does.
    const QStringList loaded{"||M001||11.7", "||M001||11.7", "|小计|||11.7", "||M002||11.7", "|小计|||11.7"};
    ASSERT_EQ(rows(), loaded);
    EXPECT_EQ(p.pickerRow(first + 2), -1);
    EXPECT_EQ(p.gridRow(2), first + 3);
    EXPECT_EQ(p.pickerRow(first + 3), 2);

    // A double click ticks the line and its group; a second one clears both.
    p.entry->selectQuietly(first + 1, p.entry->colOf(u"005"));
    // The signal carries no position, so the double click acts on the cell selected just before
    // it. Select the row first, or another line is ticked.
    emit g.DblClick();
    EXPECT_EQ(rows().mid(0, 3), (QStringList{"||M001||11.7", "*|*|M001|10|11.7", "*|小计||10|11.7"}));
    typeCell(&g, p.entry, first, u"010", QStringLiteral("2.5"));
    // The group now holds the typed 2.5 and the 10 of the ticked second line, 12.5 in all.
    // Unticking the second line below leaves 2.5.
    EXPECT_EQ(rows().at(2), QStringLiteral("*|小计||12.5|11.7"));
    p.entry->selectQuietly(first + 1, p.entry->colOf(u"005"));
    emit g.DblClick();
    EXPECT_EQ(rows().at(2), QStringLiteral("*|小计||2.5|11.7"));
    // A typed 0 unpicks the line: its tick and quantity go, and with the group's last pick gone
    // the subtotal is blank again as after loading.
    typeCell(&g, p.entry, first, u"010", QStringLiteral("0"));
    EXPECT_EQ(rows(), loaded);
    // A double click on a subtotal row does nothing.
    p.entry->selectQuietly(first + 2, p.entry->colOf(u"005"));
    emit g.DblClick();
    EXPECT_EQ(rows(), loaded);

    // Leaving the last, unpicked line of a group keeps it.
    p.entry->selectQuietly(first + 1, p.entry->colOf(u"010"));
    g.setFocus();
    // Moves from the second M001 line straight to the M002 line, across the subtotal row that lies
    // between them.
    g.Select(first + 3, p.entry->colOf(u"010"));
    EXPECT_EQ(rows(), loaded);

    // The other settlement and back: one subtotal row per group, nothing ticked.
    p.Command3->click();
    // Everything is ticked before the settlement is switched, so the check after switching back
    // proves that old ticks are not carried into the new query.
    EXPECT_EQ(rows().at(4), QStringLiteral("*|小计||10|11.7"));
    p.Option2->click();
    // The deliveries are cash sales, so the credit option finds no line and no subtotal row may be
    // left behind either.
    EXPECT_EQ(g.Rows(), first);
    p.Option1->click();
    EXPECT_EQ(rows(), loaded);
    // The M002 line lies below a subtotal row. That the result holds M002 shows that the click on
    // its grid row reached the right picker line.
    p.entry->selectQuietly(first + 3, p.entry->colOf(u"005"));
    emit g.DblClick();
    p.Command1->click();
    ASSERT_TRUE(p.result());
    ASSERT_EQ(p.result()->lines.size(), 1);
    EXPECT_EQ(p.result()->lines.first().wareCode, QStringLiteral("M002"));
}

// Follows one invoice through its whole life in the window. The running totals are noted before it
// exists and compared again after the void.
TEST_F(DbInvoiceWindow, AnInvoiceIsPickedSavedAuditedAndVoidedFromItsWindow)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    const QStringList before = totals();
    window_ = std::make_unique<Xs_I_InvoiceBill>();
    window_->setWindowParams({});
    showNow(*window_);
    Xs_I_InvoiceBill &w = *window_;
    // The status texts used in these tests are "2" for a new invoice, "1" for one that is shown
    // and "3" for one being edited. A new invoice already shows a number before it is saved.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(1).startsWith(u"PTF"));

    // The handler has to be in place before "hd" runs, because the picker is modal and the action
    // does not return until it closes. The handler's return value is taken as the dialog's result,
    // so d.result() passes on what the OK button set.
    ui->onDialog([this](QDialog &d) {
        auto &p = static_cast<Xs_I_ChoiceConsign &>(d);
        p.Option2->click(); // credit: nothing for these cash deliveries
        EXPECT_TRUE(p.picker().rows().isEmpty());
        // The cash option has to be back on before the lines are loaded, since the credit option
        // shows none of these deliveries.
        p.Option1->click();
        chooseCustomer(p);
        p.Command3->click();
        p.Command1->click();
        return d.result();
    });
    w.runToolbarAction(QStringLiteral("hd"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    EXPECT_EQ(w.headerTag(2), QStringLiteral("C001"));
    EXPECT_FALSE(w.LrText(2)->isEnabled()) << "the picked lines' customer is the invoice's";
    EXPECT_EQ(w.headerText(10), QStringLiteral("美元"));
    // 10 pieces at 11.70 make 117.00 for each picked line.
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"007"), QStringLiteral("117.00"));
    // The settlement option of the invoice follows the deliveries picked, which are cash sales.
    EXPECT_TRUE(w.Option1->isChecked());

    // A picked quantity stays as picked.
    ui->answer(ResultOk);
    // The refused 3 stays in the open editor. Putting 10 back and pressing Enter ends the edit
    // with the picked quantity, so the save below meets no half-finished cell.
    typeCell(w.WglrGrid, w.entry, w.entry->rowOfLine(1), u"005", QStringLiteral("3"));
    EXPECT_EQ(ui->texts().last(), kInvoicePickedQuantityFixed);
    w.entry->Ydtext->setText(QStringLiteral("10"));
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 发票单号:") + w.headerText(1));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign"), QStringLiteral("InvoiceBillMainID = ?"), {id}), 2);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_EQ(w.headerText(14), QStringLiteral("张经理"));
    // The audit of this cash invoice books the line's full 117 as money received on the delivery
    // line, and the void has to take it back along with the quantities.
    EXPECT_EQ(deliveryLine(a, 1, "ReturnMoney"), QStringLiteral("117"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("zf"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据已被作废!"));
    // Compares the totals as a whole, so anything the audit moved and the void did not restore
    // shows up here.
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT InvalideMaker FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"), {id})
                  .toString(),
              QStringLiteral("张经理"));

    // 新增 from the toolbar goes on to the picker; cancelled, the new invoice stays empty.
    ui->onDialog([](QDialog &) { return int(QDialog::Rejected); });
    // Triggers the toolbar's own action, which leads on to the picker. Opening the window with
    // empty parameters, as above, gave a new invoice without asking for a pick.
    w.button(QStringLiteral("xz"))->trigger();
    EXPECT_EQ(ui->dialogs().last().objectName, QStringLiteral("Xs_I_ChoiceConsign"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.entry->lineCount(), 0);
    // The customer was locked by the earlier pick. With the pick cancelled, the new invoice has no
    // picked lines and the field must be free again.
    EXPECT_TRUE(w.LrText(2)->isEnabled());
}

// Shows the way without a picker: the customer's data and the material's data fill in as each
// field or cell is left, and neither the save nor the audit touches a delivery.
TEST_F(DbInvoiceWindow, AnInvoiceTypedByHandTakesTheCustomersDataAndHasNoLinks)
{
    auditedDelivery({QStringLiteral("M001")});
    const QStringList before = totals();
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET DesAddress = '深圳福田区', Bank = '招商银行' WHERE CusCode = 'C001'"));
    window_ = std::make_unique<Xs_I_InvoiceBill>();
    window_->setWindowParams({});
    showNow(*window_);
    Xs_I_InvoiceBill &w = *window_;
    EntryField *customer = w.LrText(2);
    customer->setFocus();
    QTest::keyClicks(customer, QStringLiteral("C001"));
    // The typed code is looked up when the field loses focus, so the focus moves to another field
    // before the tag, address and bank are read.
    w.LrText(4)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(w.headerTag(2), QStringLiteral("C001"));
    EXPECT_EQ(w.headerText(3), QStringLiteral("深圳福田区"));
    EXPECT_EQ(w.headerText(7), QStringLiteral("招商银行"));

    const int row = w.WglrGrid->FixedRows();
    typeCell(w.WglrGrid, w.entry, row, u"001", QStringLiteral("M001"));
    EXPECT_EQ(w.entry->cell(row, u"002"), QStringLiteral("LM358DR"));
    EXPECT_EQ(w.entry->cell(row, u"011"), QStringLiteral("0.17"));
    typeCell(w.WglrGrid, w.entry, row, u"005", QStringLiteral("3"));
    typeCell(w.WglrGrid, w.entry, row, u"006", QStringLiteral("10"));
    // The total with tax is 3 x 10 = 30.00. The price without tax is 10 / 1.17, rounded to 8.55,
    // and the net amount is 3 x 8.55 = 25.65, not 30 / 1.17 = 25.64. The tax is what remains:
    // 30.00 - 25.65 = 4.35.
    EXPECT_EQ(w.entry->cell(row, u"007"), QStringLiteral("30.00"));
    EXPECT_EQ(w.entry->cell(row, u"012"), QStringLiteral("8.55"));
    EXPECT_EQ(w.entry->cell(row, u"010"), QStringLiteral("25.65"));
    EXPECT_EQ(w.entry->cell(row, u"008"), QStringLiteral("4.35"));

    // Makes the invoice a credit sale, the other settlement from the picked invoice of the test
    // above.
    w.Option2->setChecked(true);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("Xs_Invoice_Consign")), 0);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    // Nothing of a delivery is touched by lines typed by hand.
    EXPECT_EQ(totals(), before);
}

namespace {

// The program's own document printer while it lives.
struct InstalledPrintService {
    // The installed pointer refers to this member. It is constructed before the constructor body
    // installs it, and the destructor body uninstalls it before the member is destroyed, so no
    // dangling pointer stays behind.
    DocumentPrintService service;
    InstalledPrintService() { DocumentPrinting::install(&service); }
    ~InstalledPrintService() { DocumentPrinting::install(nullptr); }
};

// The text of a laid-out document as poppler reads it back from its PDF.
QString pdfText(const PageDocument &doc)
{
    // The directory and the PDF in it are removed on return; what is handed back is the text
    // already read from the process.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("发票.pdf"));
    // A failed write, like a tool that does not start or finish within 60 seconds, gives an empty
    // text, and the callers' searches for expected words then fail.
    if (!writePdf(doc, pdf, 1, doc.pageCount()))
        return {};
    QProcess p;
    // The last "-" makes pdftotext write to its standard output, and -layout keeps words of one
    // printed row on one line of text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Previews and prints one stored invoice of 4 and 10 pieces at 11.70, which gives the 46.80 and
// 117.00 looked for in the text. Printing goes to recording printers, so the jobs can be counted.
TEST_F(DbInvoiceWindow, PreviewAndPrintCarryTheInvoicesHeaderLinesAndSubtotal)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    InvoiceDraft d = picked({{a, 1, "4"}, {a, 2, "10"}});
    const long long id = saveInvoice(d);
    InstalledPrintService printing;
    test::RecordingPrinters printers;
    window_ = std::make_unique<Xs_I_InvoiceBill>();
    window_->setWindowParams({});
    showNow(*window_);
    Xs_I_InvoiceBill &w = *window_;
    w.runToolbarAction(QStringLiteral("fq")); // the day's invoice
    ASSERT_EQ(w.billId(), id);

    PageDocument previewed;
    QString caption;
    ui->onDialog([&](QDialog &dlg) {
        // The cast to a reference throws if another dialog than the preview opens, so the handler
        // cannot read a wrong window by mistake.
        auto &preview = dynamic_cast<DY_Tybbyldy &>(dlg);
        caption = preview.windowTitle();
        // The document is copied out because the checks run after the preview has been closed.
        previewed = preview.document();
        return int(QDialog::Rejected);
    });
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(caption, QStringLiteral("报表预览_普通销售发票"));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    ASSERT_EQ(previewed.pageCount(), 1);
    const QString text = pdfText(previewed);
    for (const QString &t : {QStringLiteral("销售普通发票"), QStringLiteral("发票号:"), w.headerText(1),
                             QStringLiteral("客户:"), QStringLiteral("深圳华强电子"), QStringLiteral("币种:"),
                             QStringLiteral("美元"), QStringLiteral("制单人:"), QStringLiteral("张经理"),
                             QStringLiteral("货物编码"), QStringLiteral("开票数量"), QStringLiteral("价税合计"),
                             QStringLiteral("M001"), QStringLiteral("LM358DR"), QStringLiteral("M002"),
                             QStringLiteral("46.80"), QStringLiteral("117.00"), QStringLiteral("小计:")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // Looking at the preview and closing it must not send a print job.
    EXPECT_TRUE(printers.jobs.isEmpty());

    // 打印 asks first; Cancel prints nothing and leaves the window usable.
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据?"));
    EXPECT_TRUE(printers.jobs.isEmpty());
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("dy"));
    ASSERT_EQ(printers.jobs.size(), 1);
    EXPECT_EQ(printers.jobs[0], (test::RecordingPrinters::Job{QStringLiteral("HP LaserJet"), 1, 1, 1, 1}));
    // The printed document has to carry the same text as the preview. The word checks above
    // already failed if that text was empty, so two empty texts cannot pass unnoticed.
    EXPECT_EQ(pdfText(printers.documents[0]), text);
    // After printing, the window still shows the stored invoice, and its edit button can be used.
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_TRUE(w.button(QStringLiteral("xg"))->isEnabled());
}

TEST_F(DbInvoiceWindow, ThePickersFormatToolbarAndHeaderFieldsAsTheOperatorUsesThem)
{
    auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    Xs_I_ChoiceConsign p(ordinaryInvoice());
    showNow(p);
    QStringList keys;
    // Joins each action's object name and caption in toolbar order, so a renamed, added or moved
    // button changes the list.
    for (QAction *a : p.GsToolbar->actions())
        keys << a->objectName() + u'=' + a->text();
    EXPECT_EQ(keys, (QStringList{"bcgs=保存格式", "hfmrgs=默认列宽", "szxsxm=显示项目"}));

    // The customer typed and left: the lines come, each group closed by its grey subtotal.
    EntryField *customer = p.LrText(0);
    customer->setFocus();
    QTest::keyClicks(customer, QStringLiteral("C001"));
    // Leaving the field looks the code up, replaces it by the customer's name, keeps the code in
    // the tag and loads the lines.
    p.LrText(1)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(customer->text(), QStringLiteral("深圳华强电子"));
    EXPECT_EQ(customer->tag(), QStringLiteral("C001"));
    const int first = p.WglrGrid->FixedRows();
    // One delivery with two materials gives two groups of one line, each followed by its subtotal:
    // four rows.
    ASSERT_EQ(p.WglrGrid->Rows(), first + 4);
    EXPECT_EQ(p.WglrGrid->RowBackColor(first + 1), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(p.WglrGrid->RowBackColor(first + 3), QColor(0xE0, 0xE0, 0xE0));
    // An invalid colour means that no colour of its own was set on this ordinary line.
    EXPECT_FALSE(p.WglrGrid->RowBackColor(first + 2).isValid());

    // A stored width comes back with the next picker; 默认列宽 puts the designed one back.
    const int qty = p.entry->colOf(u"010");
    const int designed = p.WglrGrid->ColWidth(qty);
    p.WglrGrid->setColWidth(qty, 2222);
    ui->answer(ResultOk);
    p.GsToolbar->findChild<QAction *>(QStringLiteral("bcgs"))->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("表格格式保存完毕!"));
    {
        // The second picker lives in its own block and shows that the width is read back when a
        // picker is built, not kept by the first one.
        Xs_I_ChoiceConsign next(ordinaryInvoice());
        EXPECT_EQ(next.WglrGrid->ColWidth(next.entry->colOf(u"010")), 2222);
    }
    p.GsToolbar->findChild<QAction *>(QStringLiteral("hfmrgs"))->trigger();
    EXPECT_EQ(p.WglrGrid->ColWidth(qty), designed);
    ui->onDialog([](QDialog &) { return int(QDialog::Rejected); });
    p.GsToolbar->findChild<QAction *>(QStringLiteral("szxsxm"))->trigger();
    // This one dialog is the base for the last check of the test, where the count must still be 1
    // because the calendar did not open.
    ASSERT_EQ(ui->dialogs().size(), 1);

    // Emptied and left, the customer field forgets its code and the lines stay.
    p.Command3->click();
    customer->setFocus();
    customer->selectAll();
    QTest::keyClick(customer, Qt::Key_Backspace);
    p.LrText(1)->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(customer->tag(), QString());
    ASSERT_EQ(p.WglrGrid->Rows(), first + 4);
    EXPECT_EQ(p.entry->cell(first, u"001"), QStringLiteral("*"));

    // A name still being typed is checked before the calendar opens; refused, it does not open.
    customer->setFocus();
    QTest::keyClicks(customer, QStringLiteral("C999"));
    ui->answer(ResultOk);
    // The lookup is asked of the date field while the customer field still holds an unchecked
    // code. The refusal comes from the customer, and the lines already shown stay.
    p.LrText(1)->requestLookup();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此客户不存在!"));
    EXPECT_EQ(ui->dialogs().size(), 1);
    EXPECT_EQ(p.WglrGrid->Rows(), first + 4);
}

// Both red windows pick returns (the picker in its return mode), show them
// positive, store them negative and audit them; 新增 without the edit right
// opens no picker.
TEST_F(DbInvoiceWindow, TheRedWindowsPickReturnsShowThemPositiveAndAuditThem)
{
    for (const InvoiceKind *kind : {&redOrdinaryInvoice(), &redSpecialInvoice()}) {
        SCOPED_TRACE(kind->billCode.toStdString());
        long long order = 0;
        // Makes a return out of an ordinary delivery: the bill type is set to 1 and the received
        // quantity is negated, so its 10 pieces become -10.
        const long long ret = auditedDelivery({QStringLiteral("M001")}, &order);
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillMain SET BillType = 1 WHERE ConsignBillMainID = ?"), {ret});
        conn().execute(QStringLiteral("UPDATE Xs_ConsignBillSub SET Recquantity = -Recquantity WHERE ConsignBillMainID = ?"),
                       {ret});
        // What the red invoice credits was invoiced on the order first.
        conn().execute(QStringLiteral("UPDATE XS_OrderBillSub SET InvoiceQuantity = 10 WHERE OrderBillMainId = ?"),
                       {order});
        // newInvoiceWindow hands out a bare pointer, which the test takes over; the window is
        // closed and destroyed before the next kind is tried.
        std::unique_ptr<SalesInvoiceWindow> w(newInvoiceWindow(*kind));
        EXPECT_EQ(w->objectName(), kind->formName);
        w->setWindowParams({});
        showNow(*w);
        ui->onDialog([](QDialog &d) {
            auto &p = static_cast<Xs_I_ChoiceConsign &>(d);
            EXPECT_EQ(p.windowTitle(), QStringLiteral("选择退货单"));
            chooseCustomer(p);
            p.Command3->click();
            p.Command1->click();
            return d.result();
        });
        w->runToolbarAction(QStringLiteral("hd"));
        ASSERT_EQ(w->entry->lineCount(), 1);
        const int row = w->entry->rowOfLine(1);
        // The column codes differ between the ordinary and the special window, so they are taken
        // from the kind instead of being written out as elsewhere.
        EXPECT_EQ(w->entry->cell(row, kind->columns.code(InvoiceColumn::Quantity)), QStringLiteral("10.00"));
        EXPECT_EQ(w->entry->cell(row, kind->columns.code(InvoiceColumn::Whole)), QStringLiteral("117.00"));
        if (kind->importsIssued)
            w->setHeaderValue(kind->fields.specialNumber, QStringLiteral("R-0001"));
        ui->answer(ResultOk);
        w->runToolbarAction(QStringLiteral("bc"));
        ASSERT_GT(w->billId(), 0) << ui->texts().join(u'|').toStdString();
        EXPECT_EQ(ui->texts().last(), kind->savedText + w->headerText(1));
        // The grid shows 117.00, while the row holds -117: the sign is applied on the way to the
        // table and not in the window.
        EXPECT_EQ(value(QStringLiteral("SELECT NowValueFor FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                        {w->billId()})
                      .toDouble(),
                  -117.0);
        ui->answer(ResultOk);
        w->runToolbarAction(QStringLiteral("shsh"));
        EXPECT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
        // The return line has -10 pieces, and its invoiced quantity ends at -10 as well, so the
        // return counts as fully invoiced.
        EXPECT_EQ(deliveryLine(ret, 1, "InvQuantity"), QStringLiteral("-10"));
        // An audited invoice is not edited.
        ui->answer(ResultOk);
        w->runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核,不能修改或删除!"));
        EXPECT_EQ(w->operStatus(), QStringLiteral("1"));
        w->close();
    }

    // Without the red window's edit right 新增 asks for no pick.
    const int right = value(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnsy = 'Xs_I_RedInvoiceEdit'")).toInt();
    QString rights = value(QStringLiteral("SELECT AuthorityID FROM Gy_Czygl WHERE czybm = '001'")).toString();
    rights[right - 1] = u'0';
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"), {rights});
    std::unique_ptr<SalesInvoiceWindow> w(newInvoiceWindow(redOrdinaryInvoice()));
    // The list condition matches nothing, so the window opens without an invoice and not in the
    // new state. A status of "2" at the end could then come from the button alone.
    w->setWindowParams({OpenMode::FromList, 0, {QStringLiteral(" WHERE 1=2"), {}}});
    showNow(*w);
    // The pickers of the loop above are already in this list, so the check compares with the
    // number before the click and not with zero.
    const int dialogs = int(ui->dialogs().size());
    ui->answer(ResultOk);
    w->button(QStringLiteral("xz"))->trigger();
    EXPECT_EQ(int(ui->dialogs().size()), dialogs);
    EXPECT_NE(w->operStatus(), QStringLiteral("2"));
}

// The red special invoice previews its own layout: its title, its VAT number
// and its lines as typed (positive).
TEST_F(DbInvoiceWindow, TheRedSpecialInvoicePreviewsItsOwnLayout)
{
    // Stored directly through the store, without a window or a pick, because the subject here is
    // how a stored red invoice is shown and printed.
    InvoiceDraft d = typedInvoice(QStringLiteral("4400123456"));
    ASSERT_TRUE(InvoiceStore(conn(), redSpecialInvoice(), deliveryContext()).save(d));
    InstalledPrintService printing;
    test::RecordingPrinters printers;
    std::unique_ptr<SalesInvoiceWindow> w(newInvoiceWindow(redSpecialInvoice()));
    w->setWindowParams({});
    showNow(*w);
    w->runToolbarAction(QStringLiteral("fq")); // the day's invoice
    ASSERT_EQ(w->billId(), d.id);
    // The special window keeps the quantity in "004", where the ordinary one uses "005". The store
    // saved it as negative and the window turns it back to 5.00.
    EXPECT_EQ(w->entry->cell(w->entry->rowOfLine(1), u"004"), QStringLiteral("5.00"));

    PageDocument previewed;
    ui->onDialog([&](QDialog &dlg) {
        previewed = dynamic_cast<DY_Tybbyldy &>(dlg).document();
        return int(QDialog::Rejected);
    });
    w->runToolbarAction(QStringLiteral("yl"));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    const QString text = pdfText(previewed);
    for (const QString &t : {QStringLiteral("红字专用销售发票"), QStringLiteral("增值税发票号:"), QStringLiteral("4400123456"),
                             QStringLiteral("税号:"), QStringLiteral("LM358DR"), QStringLiteral("117.00")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    // Needed beside the search for "117.00", which would also be found inside "-117.00" and so
    // cannot tell the sign.
    EXPECT_FALSE(text.contains(QStringLiteral("-117"))) << text.toStdString();
}

// Opened to be viewed (mode 3), an invoice of any kind offers no audit,
// unaudit or void.
TEST_F(DbInvoiceWindow, AViewedInvoiceOffersNoStateAction)
{
    // Each of the four kinds is viewed twice, before and after its audit. One state would not be
    // enough: a plain window offers the audit on an unaudited invoice, but unaudit and void on an
    // audited one.
    for (const InvoiceKind *kind : {&ordinaryInvoice(), &redOrdinaryInvoice(), &specialInvoice(), &redSpecialInvoice()}) {
        SCOPED_TRACE(kind->billCode.toStdString());
        InvoiceDraft d;
        d.header.date = QDate(2024, 4, 15);
        d.header.customerCode = QStringLiteral("C001");
        d.header.maker = QStringLiteral("张经理");
        InvoiceLine l;
        l.wareCode = QStringLiteral("M001");
        l.quantity = Decimal(1);
        l.taxUnitPrice = Decimal(1);
        l.wholeMoney = Decimal(1);
        d.lines = {l};
        ASSERT_TRUE(InvoiceStore(conn(), *kind, deliveryContext()).save(d));
        for (const bool audited : {false, true}) {
            if (audited) {
                // Audits the same stored invoice between the two rounds, so the second window
                // opens on it in its audited state.
                ASSERT_TRUE(InvoicePosting(conn(), *kind, deliveryContext()).audit(d.id));
            }
            std::unique_ptr<SalesInvoiceWindow> w(newInvoiceWindow(*kind));
            w->setWindowParams({OpenMode::View, d.id, {}});
            showNow(*w);
            ASSERT_EQ(w->billId(), d.id);
            for (const char *key : {"shsh", "shqs", "zf"})
                EXPECT_FALSE(w->button(QString::fromLatin1(key))->isEnabled()) << key << " audited " << audited;
            w->close();
        }
    }
}

// A material typed over a picked line makes it a line typed by hand: it
// keeps no link and its quantity is free; the pick's quantities show with
// the account set's decimals, and 作废 waits for the audit as 弃审 does.
TEST_F(DbInvoiceWindow, AMaterialTypedOverAPickedLineDropsItsLinkAndVoidWaitsForTheAudit)
{
    const long long a = auditedDelivery({QStringLiteral("M001"), QStringLiteral("M002")});
    window_ = std::make_unique<Xs_I_InvoiceBill>();
    window_->setWindowParams({});
    showNow(*window_);
    Xs_I_InvoiceBill &w = *window_;
    ui->onDialog([](QDialog &d) {
        auto &p = static_cast<Xs_I_ChoiceConsign &>(d);
        chooseCustomer(p);
        p.Command3->click();
        p.Command1->click();
        return d.result();
    });
    w.runToolbarAction(QStringLiteral("hd"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    const int first = w.entry->rowOfLine(1);
    EXPECT_EQ(w.entry->cell(first, u"005"), QStringLiteral("10.00"));
    // M003 is not on the delivery, so the line can no longer stand for the delivery line it was
    // picked from. The next entry proves it: a quantity of 4 is accepted where a picked line would
    // refuse it.
    typeCell(w.WglrGrid, w.entry, first, u"001", QStringLiteral("M003"));
    EXPECT_EQ(w.entry->cell(first, u"002"), QStringLiteral("AMS1117-3.3"));
    typeCell(w.WglrGrid, w.entry, first, u"005", QStringLiteral("4"));
    // The price of the pick stays on the line: 4 x 11.70 = 46.80.
    EXPECT_EQ(w.entry->cell(first, u"007"), QStringLiteral("46.80"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0) << ui->texts().join(u'|').toStdString();
    ly::RecordSet links = conn().query(QStringLiteral("SELECT InvoiceBillSubid, ConsignBillSubID, warecode "
                                                      "FROM Xs_Invoice_Consign WHERE InvoiceBillMainID = ?"),
                                       {id});
    ASSERT_EQ(links.recordCount(), 1);
    EXPECT_EQ(links.toInt(u"InvoiceBillSubid"), 2);
    EXPECT_EQ(links.trimmed(u"warecode"), QStringLiteral("M002"));

    const auto enabled = [&w](const char *key) { return w.button(QString::fromLatin1(key))->isEnabled(); };
    // A saved, unaudited invoice can be audited but not unaudited or voided; after the audit both
    // of these become available, and after the unaudit the void is closed again.
    EXPECT_TRUE(enabled("shsh"));
    EXPECT_FALSE(enabled("zf"));
    EXPECT_FALSE(enabled("shqs"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    ASSERT_EQ(ui->texts().last(), QStringLiteral("审核完毕!"));
    EXPECT_TRUE(enabled("zf"));
    EXPECT_TRUE(enabled("shqs"));
    // The audit reaches a delivery through the links, so the overtyped first line leaves its
    // delivery line at 0 while the second is invoiced in full.
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("0"));
    EXPECT_EQ(deliveryLine(a, 2, "InvQuantity"), QStringLiteral("10"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shqs"));
    ASSERT_EQ(ui->texts().last(), QStringLiteral("弃审完毕!"));
    EXPECT_FALSE(enabled("zf"));
    // Editing an unaudited invoice, then back: still no void.
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_FALSE(enabled("zf"));
    // Leaves the edit and shows the stored invoice again; the buttons must match its unaudited
    // state and not keep anything from the edit.
    w.runToolbarAction(QStringLiteral("fq"));
    EXPECT_FALSE(enabled("zf"));
    EXPECT_TRUE(enabled("shsh"));
}

// A number the invoice cannot read exactly is refused at its cell or field
// with its caption, and nothing is stored in its place.
TEST_F(DbInvoiceWindow, ANumberTextThatIsNoExactNumberIsRefusedAtTheSave)
{
    window_ = std::make_unique<Xs_I_InvoiceBill>();
    window_->setWindowParams({});
    showNow(*window_);
    Xs_I_InvoiceBill &w = *window_;
    w.setHeaderValue(2, QStringLiteral("深圳华强电子"), QStringLiteral("C001"));
    const int row = w.WglrGrid->FixedRows();
    // Starts from a complete invoice of 3 pieces at 10, so that in each case below the spoilt
    // value is the one thing the save can object to.
    typeCell(w.WglrGrid, w.entry, row, u"001", QStringLiteral("M001"));
    typeCell(w.WglrGrid, w.entry, row, u"005", QStringLiteral("3"));
    typeCell(w.WglrGrid, w.entry, row, u"006", QStringLiteral("10"));
    // The texts cover different ways to fail: "1e2" would be 100 but exponents are not accepted,
    // "12abc" starts with digits but does not end with them, and forty nines are all digits but
    // too many to hold.
    const struct {
        const char *code; // a line's cell, or "rate"
        QString text;
        const char *message;
    } cases[] = {
        {"005", QStringLiteral("1e15"), "(第 1 条单据分录)-开票数量必须为数字!"},
        {"005", QString(40, u'9'), "(第 1 条单据分录)-开票数量必须为数字!"},
        {"005", QStringLiteral("abc"), "(第 1 条单据分录)-开票数量必须为数字!"},
        {"011", QStringLiteral("12abc"), "(第 1 条单据分录)-税率必须为数字!"},
        {"013", QStringLiteral("abc"), "(第 1 条单据分录)-折扣额必须为数字!"},
        {"013", QStringLiteral("1e2"), "(第 1 条单据分录)-折扣额必须为数字!"},
        {"rate", QStringLiteral("1e400"), "汇率必须为数字!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text.toStdString());
        const bool rate = QString::fromLatin1(c.code) == u"rate";
        // Remembers the good text so the case can be undone. The bad one is set directly and not
        // typed, which leaves the check to the save and not to the cell editor.
        const QString kept = rate ? w.headerText(11) : w.entry->cell(row, QString::fromLatin1(c.code));
        if (rate)
            w.setHeaderValue(11, c.text, w.headerTag(11));
        else
            w.entry->setCell(row, QString::fromLatin1(c.code), c.text);
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(count(QStringLiteral("Xs_InvoiceBillMain")), 0);
        // Cell editors are closed first, so the kept text goes back with no edit pending and the
        // next case starts from the valid invoice.
        w.entry->HideCellEditors();
        if (rate)
            w.setHeaderValue(11, kept, w.headerTag(11));
        else
            w.entry->setCell(row, QString::fromLatin1(c.code), kept);
    }
    ui->answer(ResultOk);
    // With all texts restored the same window saves, which shows that the refusals left nothing
    // behind that blocks it, and the stored quantity is the original 3.
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(Decimal::fromVariant(value(QStringLiteral("SELECT quantity FROM Xs_InvoiceBillSub"))).toString(),
              QStringLiteral("3"));
}

// The special invoice window reading its issued invoices from the test's table.
class DbSpecialInvoiceWindow : public DbInvoiceWindow {
protected:
    // The base fixture has to run first, since the issued invoices are prepared through its
    // connection. A temporary folder that could not be made stops the test here.
    void SetUp() override
    {
        DbInvoiceWindow::SetUp();
        ASSERT_TRUE(dir_.isValid());
        prepareIssuedInvoices(conn(), dir_.path());
    }
    void TearDown() override
    {
        // This window is not the base's window_, so it must be dropped here, before the base ends
        // the session it was opened under.
        special_.reset();
        DbInvoiceWindow::TearDown();
    }
    void typeCell(int row, QStringView code, const QString &text)
    {
        // The shorter typeCell hides the inherited one of the same name, so the call has to name
        // the base class.
        DbInvoiceWindow::typeCell(special_->WglrGrid, special_->entry, row, code, text);
    }
    // Types into a header field and leaves it.
    void typeField(int index, const QString &text)
    {
        SalesInvoiceWindow &w = *special_;
        w.LrText(index)->setFocus();
        w.LrText(index)->clear();
        QTest::keyClicks(w.LrText(index), text);
        // A field is checked when it is left. The focus goes to field 14, or to field 10 when 14
        // is the one being typed into, because it would otherwise not move.
        w.LrText(index == 14 ? 10 : 14)->setFocus(Qt::MouseFocusReason);
    }

    // Declared before the window and so destroyed after it: the folder the window was pointed at
    // exists as long as the window does.
    QTemporaryDir dir_;
    std::unique_ptr<SalesInvoiceWindow> special_;
};

// Typing a VAT number brings in the customer, header texts and lines of an issued invoice. The
// operator adds quantities and saves, and a later edit leaves the fields tied to that number
// locked.
TEST_F(DbSpecialInvoiceWindow, TheVatNumberImportsTheIssuedInvoiceWhichIsCompletedSavedAndKeepsItsNumber)
{
    special_ = std::make_unique<Xs_I_UseInvoice>();
    special_->setWindowParams({});
    showNow(*special_);
    SalesInvoiceWindow &w = *special_;
    // The folder has to be set before the VAT number is typed, as leaving that field starts the
    // import.
    w.setVatInvoiceFolder(dir_.path());
    ASSERT_EQ(w.operStatus(), QStringLiteral("2"));

    // The special window words its date refusal without the exclamation mark.
    ui->answer(ResultOk);
    typeField(0, QStringLiteral("2024-13-45"));
    // The message gives today's date as its format example, so the expected text is built at run
    // time. value(0) yields an empty string if no message came, which fails the comparison without
    // stopping the program.
    EXPECT_EQ(ui->texts().value(0),
              QStringLiteral("非法公历日期(格式:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + u')');
    w.LrText(0)->setValue(QStringLiteral("2024-04-15"));

    typeField(2, QStringLiteral("11000001234"));
    // The one message is still the refused date from above, so the import itself asked and
    // reported nothing.
    EXPECT_EQ(ui->texts().size(), 1) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(w.headerTag(3), QStringLiteral("C001"));
    EXPECT_EQ((QStringList{w.headerText(4), w.headerText(8), w.headerText(9), w.headerText(13), w.headerText(14)}),
              (QStringList{"深圳福田", "工行", "4000", "44030", "首批"}));
    EXPECT_FALSE(w.LrText(2)->isEnabled());
    const int row = w.WglrGrid->FixedRows();
    EXPECT_EQ((QStringList{w.entry->cell(row, u"013"), w.entry->cell(row, u"003"), w.entry->cell(row, u"006"),
                           w.entry->cell(row, u"007"), w.entry->cell(row, u"012"), w.entry->cell(row, u"010")}),
              (QStringList{"M001", "PCS", "100.00", "17.00", "3.00", "0.17"}));
    EXPECT_EQ(w.entry->cell(row + 1, u"013"), QStringLiteral("M002"));
    EXPECT_EQ(w.entry->cell(row, u"005"), QString()); // no quantity yet

    // A quantity prices the imported line from its amount.
    typeCell(row, u"004", QStringLiteral("4"));
    // The imported amount of 100.00 is divided by the quantity: 100 / 4 = 25.00 without tax, 25 x
    // 1.17 = 29.25 with it. The total is the imported 100.00 + 17.00 = 117.00.
    EXPECT_EQ((QStringList{w.entry->cell(row, u"005"), w.entry->cell(row, u"011"), w.entry->cell(row, u"009")}),
              (QStringList{"25.00", "29.25", "117.00"}));
    typeCell(row + 1, u"004", QStringLiteral("5"));
    EXPECT_EQ(w.entry->cell(row + 1, u"009"), QStringLiteral("58.50"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0) << ui->texts().join(u'|').toStdString();
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕 发票单号:ZYF")));
    EXPECT_EQ(value(QStringLiteral("SELECT InvoiceCodeZy FROM Xs_InvoiceBillMain WHERE InvoiceBillMainID = ?"),
                    {w.billId()})
                  .toString(),
              QStringLiteral("11000001234"));

    // Editing keeps the number, the printed VAT number and, with it, the
    // customer and address; F3 locks as 修改 does.
    for (const bool f3 : {false, true}) {
        SCOPED_TRACE(f3 ? "F3" : "xg");
        if (f3) {
            // The first round leaves the window in its edit state, so the second goes back to the
            // shown invoice before F3 can enter the edit anew.
            w.runToolbarAction(QStringLiteral("fq"));
            ASSERT_EQ(w.operStatus(), QStringLiteral("1"));
            QTest::keyClick(w.WglrGrid, Qt::Key_F3);
        } else {
            w.runToolbarAction(QStringLiteral("xg"));
        }
        ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
        // Fields 1 to 4 are the invoice number, the VAT number, the customer and the address.
        // Fields 5 and 14, checked below, stay open for changes.
        for (int i : {1, 2, 3, 4})
            EXPECT_FALSE(w.LrText(i)->isEnabled()) << i;
        EXPECT_TRUE(w.LrText(5)->isEnabled());
        EXPECT_TRUE(w.LrText(14)->isEnabled());
    }
}

// The customer an import finds by the name the tax program printed, deleted
// on another workstation before 保存: nothing holds it, so the save asks it
// again and refuses it in the field's words, storing nothing.
TEST_F(DbSpecialInvoiceWindow, ACustomerAnImportFoundByNameAndGoneIsRefusedInTheFieldsWords)
{
    // C001 gives up its name and a new C099 takes it over, so the search by the printed name ends
    // at C099, a customer without documents that can be deleted.
    conn().execute(QStringLiteral("UPDATE Gy_Customer SET CusName = '华强旧名' WHERE CusCode = 'C001'"));
    conn().insertRow(QStringLiteral("Gy_Customer"), {{QStringLiteral("CusCode"), QStringLiteral("C099")},
                                                     {QStringLiteral("CusName"), QStringLiteral("深圳华强电子")}});
    special_ = std::make_unique<Xs_I_UseInvoice>();
    special_->setWindowParams({});
    showNow(*special_);
    SalesInvoiceWindow &w = *special_;
    w.setVatInvoiceFolder(dir_.path());
    w.LrText(0)->setValue(QStringLiteral("2024-04-15"));
    typeField(2, QStringLiteral("11000001234"));
    ASSERT_EQ(w.headerTag(3), QStringLiteral("C099"));
    const int row = w.WglrGrid->FixedRows();
    // Both lines get their quantity, so the missing customer is the one thing left for the save to
    // refuse.
    typeCell(row, u"004", QStringLiteral("4"));
    typeCell(row + 1, u"004", QStringLiteral("5"));
    conn().execute(QStringLiteral("DELETE FROM Gy_Customer WHERE CusCode = 'C099'"));
    // Messages from before the save are cut off by this count; comparing the whole rest with a
    // list of one also proves that no second message follows.
    const qsizetype told = ui->texts().size();
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().mid(told), QStringList{QStringLiteral("此客户不存在!")});
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain")).toInt(), 0);
}

// A stored invoice opens in as many statements with six lines as with one:
// its lines' materials are read together, not line by line.
TEST_F(DbInvoiceWindow, AStoredInvoiceOpensInAsManyStatementsForManyLinesAsForOne)
{
    // Counts on the session's connection, which the window uses. The invoices are saved through
    // the fixture, and their statements fall before the count starts.
    Connection &c = Session::current().DataConnect();
    const auto opened = [&](int lines) {
        InvoiceDraft d = typedInvoice();
        while (d.lines.size() < lines)
            d.lines.append(typedLine());
        const long long id = saveInvoice(d);
        window_ = std::make_unique<Xs_I_InvoiceBill>();
        DocumentOpen how;
        how.Str_CallParam = OpenMode::View;
        how.Lng_OpenBillID = id;
        // Taken after the window is built, so the difference covers opening and showing the
        // invoice and not the construction.
        const unsigned long long before = c.statementCount();
        window_->setWindowParams(how);
        showNow(*window_);
        const unsigned long long sent = c.statementCount() - before;
        EXPECT_EQ(window_->entry->lineCount(), lines);
        // Reading the material name in the last line makes sure the lines were really filled; a
        // window that skipped them would also send few statements.
        EXPECT_EQ(window_->entry->cell(window_->entry->rowOfLine(lines), u"002"), QStringLiteral("LM358DR"));
        window_.reset();
        return sent;
    };
    opened(1); // what a session reads once is read
    const unsigned long long one = opened(1);
    // The numbers must be equal, with no allowance: one extra statement per line would make a
    // difference of five between one line and six.
    EXPECT_EQ(opened(6), one);
}
