/*
 * Drives the purchase invoice window the way an operator does, by toolbar codes and typed cells,
 * and checks both what the window shows and what the database holds. The fixture owns the session,
 * its scope and one window, and the tests reach stored rows directly through conn() and value() to
 * play other workstations or to verify results. A reply for a message is set with ui->answer
 * before the action that raises it, since the action does not return until the message is closed.
 * Operating status "2" is a new invoice in entry, "3" an edit of a stored one, "1" neither.
 */
#include "purchasing/invoices/PurchaseInvoiceFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "basedata/Gy_Material.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/invoices/PurchaseInvoiceWindow.h"
#include "print/DocumentPrintService.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "widgets/Help.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace ly;

// The invoice window on the invoice fixture with a logged-in session of 001.
class DbPurchaseInvoiceWindow : public PurchaseInvoiceDbTest {
protected:
    // The base fixture goes first because the session's connection is opened from its params().
    // The session is filled completely before the scope makes it the current one, so a window
    // opened afterwards finds the date, operator, period and decimals in place.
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
        // Number precisions are set through free functions and outlive this fixture, so the former
        // ones are kept here before being replaced and TearDown puts them back for later tests.
        saved_ = numberPrecisions();
        setNumberPrecisions({{16, 4}, {16, 2}, {16, 4}});
        scope_ = std::make_unique<SessionScope>(session_);
    }
    // Undoes SetUp from the top down: the window goes while its session is still current and
    // connected, and the connection closes only once nothing uses it. Resetting the scope before
    // the window would leave the window to be destroyed without its session.
    void TearDown() override
    {
        window_.reset();
        setNumberPrecisions(saved_);
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseInvoiceDbTest::TearDown();
    }

    // With the default `how` the window starts a new invoice of `kind`; tests that open a stored
    // one fill `how` with the list mode, the id and the query of the list. window_ holds one
    // window at a time, so a reference from an earlier call should not be used after the next one.
    Cg_InvoiceBill &open(int kind, const DocumentOpen &how = {})
    {
        return showNewWindow(window_, InvoiceBillParams{how, kind});
    }

    // A new invoice of the window's kind for S001 with the fixture's lines
    // (quantity 4 at 10.5, VAT at 17 %), as if typed.
    void enter(Cg_InvoiceBill &w, const QStringList &materials = {QStringLiteral("P001")})
    {
        // The name is the text shown and S001 the tag behind it, the same pair that picking an
        // order leaves in this field.
        w.setHeaderValue(IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
        showLines(w, invoice(w.InvoiceType(), materials).lines);
    }
    // Replaces whatever lines are shown. The empty filler rows are padded on after the real lines,
    // and the totals are worked out last, when every line stands in the grid.
    void showLines(Cg_InvoiceBill &w, const QVector<PurchaseInvoiceLine> &lines)
    {
        w.entry->clearRows();
        for (const PurchaseInvoiceLine &l : lines)
            w.showLine(w.entry->appendLine(), l);
        w.entry->PadGridRows();
        w.entry->UpdateAllTotals();
    }

    // Members are destroyed in reverse order, so the session is declared before the scope that
    // refers to it, and both before the window that works under them.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_InvoiceBill> window_;
    NumberPrecisions saved_;
};

TEST_F(DbPurchaseInvoiceWindow, ABuyerFillsFromAnOrderSavesAuditsUnauditsAndDeletes)
{
    // The order must be audited and stored before the window opens, as its number is typed into
    // the invoice below.
    const long long order = auditedOrder();
    const QString orderNumber =
        value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order}).toString();
    Cg_InvoiceBill &w = open(4);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("专用采购发票"));
    EXPECT_TRUE(w.headerText(IvFieldNumber).startsWith(u"CZF")) << w.headerText(IvFieldNumber).toStdString();
    EXPECT_EQ(w.headerText(IvFieldRate), QStringLiteral("1.0000"));
    EXPECT_EQ(helpContextOf(&w), 1107004);

    // Typing the number and moving on to the supplier field triggers the fill: the order's id
    // becomes the field's tag, the supplier comes along, and the rate turns from the starting
    // 1.0000 to the order's 7.0000.
    type(w, IvFieldOrder, orderNumber, IvFieldSupplier);
    EXPECT_EQ(w.headerTag(IvFieldOrder), QString::number(order));
    EXPECT_EQ(w.headerTag(IvFieldSupplier), QStringLiteral("S001"));
    EXPECT_EQ(w.headerText(IvFieldRate), QStringLiteral("7.0000"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("010")), QStringLiteral("113.00"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(IvFieldNumber));
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);

    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(IvFieldChecker), QStringLiteral("张经理"));
    // Auditing is what counts the invoice on its order, not saving: the order shows 10 invoiced
    // after the audit and, as the default Decimal is zero, nothing again after the unaudit.
    EXPECT_EQ(invoicedQuantity(order), Decimal(10));
    w.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(invoicedQuantity(order), Decimal());

    // Another operator's invoice becomes the editor's once edited.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Maker = '王强' WHERE InvoiceMainID = ?"), {id});
    // The row was changed behind the window's back, so it is loaded again before the edit;
    // otherwise the window would still hold the old maker and the check below would prove nothing.
    w.LoadBill();
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_EQ(w.headerText(IvFieldMaker), QStringLiteral("张经理"));
    // Gives up the edit, so that the deletion starts from a stored invoice and not from one in
    // entry.
    w.runToolbarAction(QStringLiteral("fq"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    // An invalid value means the query found no row at all, which is how the deletion is told from
    // an emptied record.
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
    // The list holds the red and the blue invoice but not the VAT one. Stepping with next and prev
    // therefore moves between these two, and the VAT invoice has to be loaded by its id further
    // down.
    how.Str_PassQueryCondi = {QStringLiteral(" where a.InvoiceMainID IN (?, ?)"), {redId, blueId}};
    // Kind 3 is asked for on purpose while the stored invoice is of kind 5: the stored kind wins,
    // and title, colour, rights and help follow it.
    Cg_InvoiceBill &w = open(3, how);
    EXPECT_EQ(w.InvoiceType(), 5);
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("普通采购发票(红字)"));
    EXPECT_EQ(w.Lab_Title->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w.description().rightEdit, QStringLiteral("Cg_hfpinput_edit"));
    EXPECT_EQ(w.description().rightCheck, QStringLiteral("Cg_hfpinput_check"));
    EXPECT_EQ(helpContextOf(&w), 1107002);
    // The red invoice shows its figures without a minus sign: 4 at 10.5 gives 42.
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("4"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("007")), QStringLiteral("42"));

    w.runToolbarAction(QStringLiteral("next"));
    EXPECT_EQ(w.billId(), blueId);
    EXPECT_EQ(w.InvoiceType(), 3);
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("普通采购发票"));
    EXPECT_EQ(w.Lab_Title->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(w.description().rightEdit, QStringLiteral("Cg_pfpinput_edit"));
    EXPECT_EQ(helpContextOf(&w), 1107001);

    // Gives the red invoice a pair of flags that matches no kind, written straight to the row
    // because it is meant to be met while stepping back to it.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET PeriodStarFlag = 1, InvoiceKind = 1 WHERE InvoiceMainID = ?"),
                   {redId});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("prev"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该发票的类型标志不正确,不能显示!"));
    // After the refusal the window is left empty, with no id and no number, but keeps the last
    // valid kind, 3, so its title and rights still belong together.
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(w.headerText(IvFieldNumber), QString());
    EXPECT_EQ(w.InvoiceType(), 3);

    ui->answer(ResultOk);
    // Kind 4 has another line layout than the kind 3 window, so loading it is refused and no lines
    // are put into a grid whose columns would not fit them.
    w.setBillId(vatId);
    w.LoadBill();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该发票与当前窗口的发票格式不同,请在相应的发票窗口中打开!"));
    EXPECT_EQ(w.entry->lineCount(), 0);
}

TEST_F(DbPurchaseInvoiceWindow, AnOpeningInvoiceStartsOnlyWhileTheOpeningIsOpen)
{
    Cg_InvoiceBill &w = open(2);
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(w.Lab_Title->text(), QStringLiteral("(期初)专用采购发票"));
    EXPECT_EQ(helpContextOf(&w), 1102003);
    // Opening has already begun a new invoice, which must be given up before another can be asked
    // for. The closing flag is then set while the window is open, so the refusal shows that the
    // setting is looked up when the new invoice is requested, not remembered from the opening.
    w.runToolbarAction(QStringLiteral("fq"));
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE ItemCode = 'Cg_StartAccount'"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xz"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("期初发票已经结帐!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

// A new invoice is numbered under its kind's bill code and the saved window
// takes that code's design (caption and layouts); the title, its colour and
// the kind stay as they were.
TEST_F(DbPurchaseInvoiceWindow, ASavedInvoiceTakesTheDesignOfItsKindsBillCode)
{
    // The captions are plain UTF-8 literals, hence the fromUtf8 calls below. openCaption and
    // savedCaption are apart because the caption may change on saving, while title and colour must
    // hold both before and after.
    struct Case {
        int kind;
        const char *openCaption, *savedCaption, *title, *numberPrefix, *gridCode;
        Qt::GlobalColor colour;
    };
    // Kind 3 is the plain case where both captions agree. Kinds 5 and 6 open under the blue
    // caption and take the red one once saved; 5 shares its grid code with 3, while 6 has the VAT
    // grid.
    const Case cases[] = {
        {3, "普通采购发票", "普通采购发票", "普通采购发票", "CPF", "Cg_InvoiceBill_Pt", Qt::black},
        {5, "普通采购发票", "红字普通采购发票", "普通采购发票(红字)", "CHP", "Cg_InvoiceBill_Pt", Qt::red},
        {6, "专用采购发票", "红字专用采购发票", "专用采购发票(红字)", "CHZ", "Cg_InvoiceBill_Zy", Qt::red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Cg_InvoiceBill &w = open(c.kind);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.openCaption));
        enter(w);
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        // An ASSERT leaves the whole test, so the kinds after a failed save are not tried; the
        // collected messages are printed to tell why it failed.
        ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
        EXPECT_TRUE(w.headerText(IvFieldNumber).startsWith(QString::fromUtf8(c.numberPrefix)));
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.savedCaption));
        EXPECT_EQ(w.design.billName, QString::fromUtf8(c.savedCaption));
        EXPECT_EQ(w.design.gridCode, QString::fromUtf8(c.gridCode));
        EXPECT_EQ(w.Lab_Title->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(w.Lab_Title->palette().color(QPalette::WindowText), QColor(c.colour));
        EXPECT_EQ(w.InvoiceType(), c.kind);
        EXPECT_EQ(w.description().rightEdit, QStringView(purchaseInvoiceKind(c.kind)->editRight).toString());
    }
}

// A line figure beyond what its cell takes (and its column holds) fails the
// whole save with the line's number and puts the cursor on that figure;
// nothing is stored, the window stays in entry and the corrected invoice
// saves.
TEST_F(DbPurchaseInvoiceWindow, ALineOutOfRangeIsNamedAndTheCursorGoesToIt)
{
    Cg_InvoiceBill &w = open(3);
    QVector<PurchaseInvoiceLine> lines = invoice(3, {QStringLiteral("P001"), QStringLiteral("P002")}).lines;
    const InvoiceLineKeys k = invoiceLineKeys(3);
    lines[1].setCell(k.quantity, QStringLiteral("12345678901234")); // past the quantity column's 13 digits
    lines[1].setCell(k.price, QStringLiteral("1"));
    // The amount equals quantity times price, so the line agrees with itself and its size is the
    // only thing to refuse.
    lines[1].setCell(k.amount, QStringLiteral("12345678901234.00"));
    w.setHeaderValue(IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    showLines(w, lines);
    w.WglrGrid->setFocus();

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据中第  2 条分录录入数据超出允许范围!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    // Lines count from 1 and grid rows do not, so the row is asked of rowOfLine. The cursor stands
    // on the quantity although the amount is just as large.
    EXPECT_EQ(w.WglrGrid->Row(), w.entry->rowOfLine(2));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(k.quantity));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceSub")).toInt(), 0);

    // Quantity and amount are both put right by hand, 4 at a price of 1 making 4.00.
    w.entry->setCell(w.entry->rowOfLine(2), k.quantity, QStringLiteral("4"));
    w.entry->setCell(w.entry->rowOfLine(2), k.amount, QStringLiteral("4.00"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceSub")).toInt(), 2);
}

// A latest receipt cost typed in the material window comes back when the
// invoice that set another is deleted in the invoice window, and the
// material window shows it again.
TEST_F(DbPurchaseInvoiceWindow, ACostTypedInTheMaterialWindowComesBackWhenTheInvoiceIsDeleted)
{
    // The registry is declared before its scope and the material window after both, so that on
    // leaving the test the window goes first and the registry last.
    WindowRegistry registry;
    const WindowRegistryScope registryScope(registry);
    registerMaterialWindows(registry);
    Gy_Material material;
    material.show();
    ASSERT_TRUE(material.isLoaded());
    // Loads the list afresh, selects the row whose code is P001 and opens it for editing. When the
    // row is missing nothing is selected and the final check reports it; being inside a lambda,
    // that ASSERT leaves only the lambda, not the test.
    const auto showP001 = [&material] {
        material.LoadRecords();
        const Grid &g = *material.CzxsGrid;
        const int col = material.gridLayout().ColOf(u"001");
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            if (g.TextMatrix(r, col) == u"P001")
                material.CzxsGrid->setRow(r);
        material.EditRecord();
        ASSERT_EQ(material.LrText[0]->text(), QStringLiteral("P001"));
    };
    showP001();
    EntryField *cost = material.LrText[21];
    cost->setFocus();
    // The field already holds a value, so it is selected for the typed figure to replace it and
    // not be added to it.
    cost->selectAll();
    QTest::keyClicks(cost, QStringLiteral("0.0075"));
    ui->answer(ResultOk);
    QTest::mouseClick(material.BcCommand, Qt::LeftButton);
    // Reads the cost from the table each time it is called, so the steps below follow the stored
    // value and not what either window shows: 0.0075 as typed, 0.012 after the invoice, 0.0075
    // after its deletion.
    const auto stored = [this] {
        return Decimal::fromVariant(value(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = 'P001'")))
            .toString();
    };
    ASSERT_EQ(stored(), QStringLiteral("0.0075")) << ui->texts().join(u'|').toStdString();

    Cg_InvoiceBill &w = open(3);
    enter(w);
    // In the layout of kind 3 column 006 is the price. The cost stored from 12 is 0.012, a
    // thousandth of it, so it is kept per a smaller unit than the one invoiced.
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("12"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("0.012"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(stored(), QStringLiteral("0.0075"));
    // The material window is taken out of its edit first, so that showP001 reads the record again;
    // `cost` stays valid because the field belongs to the window and is merely refilled.
    material.CancelEdit();
    showP001();
    EXPECT_EQ(cost->text(), QStringLiteral("0.0075"));
}

namespace {

// The program's document printer for one test.
struct PrintServiceScope {
    // The member initialiser runs before the constructor's body, so this catches the printer
    // installed earlier, and the destructor can put it back even when an ASSERT ends the test
    // early.
    DocumentPrinting *before = DocumentPrinting::installed();
    PrintServiceScope() { installDocumentPrintService(); }
    ~PrintServiceScope() { DocumentPrinting::install(before); }
};

// Writes all pages to a temporary PDF and lets the external pdftotext tool print its text to
// standard output, which "-" stands for. A failed write, a tool that cannot be started or one that
// takes over 60 seconds gives an empty string, so the text checks of the caller then fail.
QString pdfText(const PageDocument &doc)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("发票.pdf"));
    if (!writePdf(doc, pdf, 1, doc.pageCount()))
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// 预览 and 打印 lay a saved red VAT invoice out from its print layouts: the
// kind's title, the header fields with their captions, every line and the
// page's subtotals.
TEST_F(DbPurchaseInvoiceWindow, PreviewAndPrintShowTheInvoiceFromItsPrintLayouts)
{
    PrintServiceScope service;
    test::RecordingPrinters printers;
    Cg_InvoiceBill &w = open(6);
    enter(w, {QStringLiteral("P001"), QStringLiteral("P002")});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    const QString number = w.headerText(IvFieldNumber);

    QString caption;
    PageDocument previewed;
    // The preview is modal and exists only while this callback runs, so the caption and the
    // document are copied out for the checks below. The cast to a reference throws if another
    // dialog turns up. Rejected closes the preview without printing, which the empty job list
    // confirms.
    ui->onDialog([&](QDialog &d) {
        auto &preview = dynamic_cast<DY_Tybbyldy &>(d);
        caption = preview.windowTitle();
        previewed = preview.document();
        return int(QDialog::Rejected);
    });
    w.runToolbarAction(QStringLiteral("yl"));
    EXPECT_EQ(caption, QStringLiteral("报表预览_专用采购发票"));
    ASSERT_EQ(previewed.pageCount(), 1);
    EXPECT_NE(test::findText(previewed.pages.first(), QStringLiteral("专用采购发票(红字)")), nullptr);
    EXPECT_TRUE(printers.jobs.isEmpty());

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("dy"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请确认是否打印当前单据?"));
    ASSERT_EQ(printers.documents.size(), 1);
    const QString text = pdfText(printers.documents.first());
    // The figures follow from the entered lines: 4 at 10.5 is 42, with 17 % VAT of 7.14 makes
    // 49.14 a line, and the two lines give the subtotal 98.28.
    for (const QString &t : {QStringLiteral("专用采购发票(红字)"), QStringLiteral("发票号:"), number, QStringLiteral("供应商:"),
                             QStringLiteral("艾睿电子"), QStringLiteral("制单人:"), QStringLiteral("张经理"),
                             QStringLiteral("物料编码"), QStringLiteral("价税合计"), QStringLiteral("P001"),
                             QStringLiteral("P002"), QStringLiteral("10.5"), QStringLiteral("49.14"),
                             QStringLiteral("小计:"), QStringLiteral("98.28")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("采购类型"))) << text.toStdString();
}

// The audit buttons follow the marks other documents leave: a settlement
// date, a posting or a settlement naming the invoice keeps 审核 and 弃审 off;
// an invoice filled from an order shows the order's quantities with the
// account set's quantity decimals, and another material typed over a filled
// line makes it a line typed by hand.
TEST_F(DbPurchaseInvoiceWindow, MarksOfOtherDocumentsKeepTheAuditButtonsOff)
{
    // Each mark is a statement whose single parameter is the invoice's id; nullptr leaves the
    // invoice unmarked, and then no refusal is expected either.
    const struct {
        const char *name;
        const char *mark;
        const char *editRefused; // what 修改 tells the unaudited invoice
    } cases[] = {
        {"none", nullptr, nullptr},
        {"settlement date", "UPDATE Cg_InvoiceMain SET BanlanceDate = '2024-04-20' WHERE InvoiceMainID = ?",
         "该单据已结算,不能修改或删除!"},
        {"posted", "UPDATE Cg_InvoiceMain SET ChalkitupMan = '王会计' WHERE InvoiceMainID = ?",
         "该单据已结账,不能修改或删除!"},
        {"named by a settlement",
         "INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, InOutSubId) VALUES (900, ?, 0, 0)",
         "该单据已结算,不能修改或删除!"},
    };
    // The settlement is stored once, ahead of the loop, because the relation rows of the last case
    // name it by its id 900.
    conn().execute(QStringLiteral("INSERT INTO Kf_BalanceMain (BalanceMainId, BillNum, BillCode, OperType, Maker, "
                                  "Checker, BillDate, KjYear, Period) VALUES (900, 'JS900', '1210', '库房结算', "
                                  "'张经理', '', '2024-04-20', 2024, 4)"));
    for (const auto &c : cases) {
        for (const bool audited : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (audited ? " audited" : ""));
            // Every one of the eight runs gets an invoice of its own, so no mark or audit carries
            // over. Checker is written directly to the row, and all marks are in place before the
            // window opens and sets its buttons.
            PurchaseInvoiceDraft d = invoice(3);
            const long long id = saveInvoice(d);
            if (audited)
                conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET Checker = '张经理' WHERE InvoiceMainID = ?"),
                               {id});
            if (c.mark)
                conn().execute(QString::fromUtf8(c.mark), {id});
            DocumentOpen how;
            how.Str_CallParam = OpenMode::FromList;
            how.Lng_OpenBillID = id;
            how.Str_PassQueryCondi = {QStringLiteral(" where a.InvoiceMainID = ?"), {id}};
            Cg_InvoiceBill &w = open(3, how);
            ASSERT_EQ(w.billId(), id);
            // Without a mark exactly one of the two buttons is on, depending on the audit; with a
            // mark both are off. A posted, unaudited invoice thus offers neither, and asking to
            // edit it brings the message and leaves the status at "1".
            EXPECT_EQ(w.button(QStringLiteral("shsh"))->isEnabled(), !c.mark && !audited);
            EXPECT_EQ(w.button(QStringLiteral("shqs"))->isEnabled(), !c.mark && audited);
            if (c.editRefused && !audited) {
                ui->answer(ResultOk);
                w.runToolbarAction(QStringLiteral("xg"));
                ASSERT_FALSE(ui->texts().isEmpty());
                EXPECT_EQ(ui->texts().last().toStdString(), c.editRefused);
                EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
            }
        }
    }

    const long long order = auditedOrder();
    const QString orderNumber =
        value(QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain WHERE OrderFormMainID = ?"), {order}).toString();
    Cg_InvoiceBill &w = open(3);
    type(w, IvFieldOrder, orderNumber, IvFieldSupplier);
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("10.0000"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(1)).orderSubId, 1);
    // Typing another material cuts the line's tie to the order: orderSubId falls from 1 to 0 and
    // is stored as NULL. The audit further down therefore leaves the order's invoiced quantity at
    // zero, although the invoice was begun from that order.
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P002"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P002"));
    EXPECT_EQ(w.lineOfRow(w.entry->rowOfLine(1)).orderSubId, 0);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_GT(w.billId(), 0);
    EXPECT_FALSE(value(QStringLiteral("SELECT 1 FROM Cg_InvoiceSub WHERE InvoiceMainID = ? AND OrderFormSubID IS NOT NULL"),
                       {w.billId()})
                     .isValid());
    w.runToolbarAction(QStringLiteral("shsh"));
    EXPECT_EQ(w.headerText(IvFieldChecker), QStringLiteral("张经理"));
    EXPECT_EQ(invoicedQuantity(order), Decimal());
}

// An invoice saved from an order, the order closed since on another
// workstation: reopened from the list, 修改 and a quantity changed, 保存
// saves it, still naming the order (a new invoice of a closed order is
// refused, as the source tests show).
TEST_F(DbPurchaseInvoiceWindow, AnEditedInvoiceWhoseOrderWasClosedSinceKeepsIt)
{
    const long long order = auditedOrder();
    PurchaseInvoiceDraft d = invoiceFromOrder(4, order);
    const long long id = saveInvoice(d);
    // The order is closed only after the invoice was stored, since the case is about keeping an
    // existing tie and not about making a new one.
    conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET CloseMan = '王经理' WHERE OrderFormMainID = ?"), {order});
    DocumentOpen how;
    how.Str_CallParam = OpenMode::FromList;
    how.Lng_OpenBillID = id;
    how.Str_PassQueryCondi = {QStringLiteral(" where a.InvoiceMainID = ?"), {id}};
    Cg_InvoiceBill &w = open(4, how);
    ASSERT_EQ(w.billId(), id);
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    // In the layout of kind 4 column 006 is the quantity, unlike kind 3 where it is the price; the
    // stored quantity of 8 below depends on that.
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("8"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT OrderFormMainID FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {id})
                  .toLongLong(),
              order);
    EXPECT_EQ(Decimal::fromVariant(
                  value(QStringLiteral("SELECT Quantity FROM Cg_InvoiceSub WHERE InvoiceMainID = ?"), {id})),
              Decimal(8));
}
