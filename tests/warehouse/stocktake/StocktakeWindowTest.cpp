/*
 * Database-backed tests drive the stocktake window through its toolbar keys and grid cells, then
 * check enabled keys, cell texts, messages and stored rows. The fixture receives stock and sets
 * the period, freeze option and accounting year; its helpers save a stocktake through the store,
 * open it in a window and read the window back as short strings. Answers to message boxes are
 * prepared before the action that raises them, because the action runs to its end inside the call.
 * Stocktakes made in one test share warehouse 01, its stock and its freeze flag, so the order in
 * which they are activated, posted and opened matters.
 */
#include "core/AccountOptions.h"
#include "core/DocumentOpen.h"
#include "warehouse/stocktake/MaterialPicker.h"
#include "warehouse/sell-out/SellOutFixture.h"
#include "warehouse/stocktake/StocktakeWindow.h"
#include "warehouse/WarehouseWindowFixture.h"

#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "print/PrinterAccess.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace ly;

namespace {

// The issue fixture (warehouse 01 with areas A1 and A2, 02 without; M1
// plain, M2 batch-managed), 100 of M1 in 01/A1 and 50 of M2 batch B1 there,
// 20 of M1 in 02; the stock periods up to March 2024 closed, activation
// freezing the warehouse (KF_Forbid 1).
class DbStocktakeWindow : public WarehouseWindowTest<SellOutDbTest, KF_FrmPDD> {
protected:
    void SetUp() override
    {
        WarehouseWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
        receipt({{"M1", "100", "A1"}, {"M2", "50", "A1", "B1"}});
        receipt({{"M1", "20"}}, QStringLiteral("02"));
        // Periods 1 to 3 are closed, so the business date used below, 15 April 2024, falls in the
        // first period that is still open.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        setOption("KF_Forbid", 1);
        // The freeze option is set twice, once through setOption and once in the session's own
        // parameters, which this file also hands to stocktakeBrowseKeys directly. Change both
        // together, or the two will disagree.
        session_.params.StockOptions[KF_Forbid] = 1;
        session_.ctx.Int_AccYear = 2024;
    }

    // Builds a new store on each call, so nothing carries over between calls except what is in the
    // database. Date and year have to be set again each time, and the year must match the one
    // SetUp gives the session.
    StocktakeStore st()
    {
        WarehouseContext ctx = sessionWarehouseContext();
        StocktakeStore s(conn(), ctx);
        s.setBusinessDate(QDate(2024, 4, 15));
        s.setAccountingYear(2024);
        return s;
    }
    // 01/A1: M1 counted 90 of 100, M2 batch B1 counted 55 of 50.
    long long saved()
    {
        // Saves one loss and one gain: M1 is 90 - 100 = -10 and M2 is 55 - 50 = 5. Calling it
        // again stores another stocktake of the same warehouse.
        StocktakeDraft d;
        d.warehouse = QStringLiteral("01");
        d.date = QDate(2024, 4, 15);
        for (const auto &[m, b, q] : {std::tuple{"M1", "", "90"}, std::tuple{"M2", "B1", "55"}}) {
            StocktakeLine l;
            l.material = QString::fromLatin1(m);
            l.area = QStringLiteral("A1");
            l.batch = QString::fromLatin1(b);
            l.countedQuantity = *Decimal::parse(QString::fromLatin1(q));
            d.lines.append(l);
        }
        // The book quantities are read before saving, so they reflect the stock at this moment. A
        // stocktake saved after another one was posted therefore starts from the changed stock.
        st().refreshBookQuantities(d.warehouse, d.lines);
        const BillOutcome o = st().save(d);
        // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value. After a failed save the caller still gets an id and has to notice by
        // its own checks.
        EXPECT_TRUE(o) << o.message.toStdString();
        return d.id;
    }
    KF_FrmPDD &openStocktake(long long id)
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = id;
        // The condition limits the navigation set to this one stocktake, with the id passed as a
        // parameter. A test that wants to move between stocktakes has to build its own
        // DocumentOpen.
        how.Str_PassQueryCondi = {QStringLiteral(" WHERE a.InventoryMainId = ?"), {id}};
        return open(how);
    }
    // "jh jz re zb" as on/off marks, and "激活" when Label1 shows.
    static QString keys(KF_FrmPDD &w)
    {
        // The list order fixes the order of the result, so expected strings must name the keys in
        // this sequence with the label mark last. Every name here must exist on the toolbar,
        // because the pointer from button() is used without a check.
        QStringList out;
        for (const char *k : {"jh", "jz", "re", "zb", "pk", "choice", "sx"})
            if (w.button(QString::fromLatin1(k))->isEnabled())
                out << QString::fromLatin1(k);
        // Qt reports a widget as visible only when its parents are shown too, so the mark depends
        // on the window being on screen.
        if (w.Label1->isVisible())
            out << QStringLiteral("激活");
        return out.join(QLatin1Char(' '));
    }
    QString cell(KF_FrmPDD &w, int line, const char *key)
    {
        // Takes the line number counted from 1, as the tests do, and leaves the step to the grid
        // row to rowOfLine.
        return w.entry->cell(w.entry->rowOfLine(line), QString::fromLatin1(key));
    }
};

} // namespace

// Prepares one stocktake for each state before opening any window, then compares the enabled keys
// with the expected string. All four belong to warehouse 01 and so share one freeze flag.
TEST_F(DbStocktakeWindow, TheKeysFollowTheShownStocktakesState)
{
    const long long plain = saved();
    const long long active = saved();
    ASSERT_TRUE(st().activate(active));
    const long long posted = saved();
    ASSERT_TRUE(st().activate(posted));
    ASSERT_TRUE(st().post(posted));
    const long long lifted = saved();
    ASSERT_TRUE(st().activate(lifted));

    // One state to show: unfreeze clears the warehouse flag just before the window opens, and keys
    // is the exact text the keys() helper must return.
    struct Case {
        const char *state;
        long long id;
        bool unfreeze;
        const char *keys;
    };
    // The order counts. The lifted case clears the flag for the whole warehouse, so the frozen
    // case has to run before it; run afterwards, it would show "jh zb" as well.
    const Case cases[] = {
        {"saved", plain, false, "jh zb"},
        {"activated, the warehouse frozen", active, false, "jz zb 激活"},
        {"activated, the freeze lifted since", lifted, true, "jh zb"},
        {"posted", posted, false, "re zb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        if (c.unfreeze)
            conn().execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 0 WHERE WhCode = '01'"));
        KF_FrmPDD &w = openStocktake(c.id);
        EXPECT_EQ(keys(w), QString::fromUtf8(c.keys));
    }

    // The toolbar has no paging keys; moving through the navigation set (as
    // a delete does), the keys follow each stocktake shown.
    {
        DocumentOpen how;
        how.Str_CallParam = OpenMode::FromList;
        how.Lng_OpenBillID = plain;
        // Both ids are in the navigation set, and the window starts on the plain one. Next
        // therefore reaches the posted one and previous comes back.
        how.Str_PassQueryCondi = {QStringLiteral(" WHERE a.InventoryMainId IN (?, ?)"), {plain, posted}};
        KF_FrmPDD &w = open(how);
        for (const char *key : {"first", "prev", "next", "last"})
            EXPECT_EQ(w.button(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_EQ(keys(w), QStringLiteral("jh zb"));
        w.MoveNextBill();
        EXPECT_EQ(w.billId(), posted);
        EXPECT_EQ(keys(w), QStringLiteral("re zb"));
        w.MovePrevBill();
        EXPECT_EQ(keys(w), QStringLiteral("jh zb"));
    }

    // Editing offers book stock and the picker, and 刷新 for a stored one;
    // a new stocktake has no 刷新 and nothing of the states.
    KF_FrmPDD &w = openStocktake(plain);
    // While editing, the state keys go off and the line-filling keys come on, so a document cannot
    // change state with unsaved input in it.
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(keys(w), QStringLiteral("pk choice sx"));
    EXPECT_FALSE(w.LrText(1)->isEnabled()) << "a stored stocktake keeps its warehouse";
    // An empty DocumentOpen starts a new stocktake, which reports status "2"; a stored one being
    // browsed reports "1".
    KF_FrmPDD &fresh = open({});
    EXPECT_EQ(fresh.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(keys(fresh), QStringLiteral("pk choice"));
    // Checks the rule without a window: with no stocktake state at all, each state key stays at
    // its default.
    EXPECT_EQ(stocktakeBrowseKeys(std::nullopt, session_.params.StockOptions), StocktakeKeys{});
}

// Walks one stocktake from saved to activated to posted and back, checking keys, header and stock
// after the steps.
TEST_F(DbStocktakeWindow, ActivatePostAndUndoRunThroughTheKeysWithTheirOwnTitle)
{
    KF_FrmPDD &w = openStocktake(saved());
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("100"));
    EXPECT_EQ(cell(w, 1, "009"), QStringLiteral("-10"));
    EXPECT_EQ(cell(w, 2, "009"), QStringLiteral("5"));

    w.runToolbarAction(QStringLiteral("jh"));
    EXPECT_EQ(keys(w), QStringLiteral("jz zb 激活"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("jz"));
    ASSERT_FALSE(ui->messages().isEmpty());
    EXPECT_EQ(ui->messages().last().text, kStocktakePostDone);
    EXPECT_EQ(ui->messages().last().title, kStocktakeTitle);
    EXPECT_EQ(keys(w), QStringLiteral("re zb"));
    // Header field 8 is filled by posting and must be empty again after the undo below.
    EXPECT_EQ(w.headerText(8), QStringLiteral("张仓管"));
    // Posting applies the difference: 100 - 10 = 90. The 20 of M1 in warehouse 02 are not part of
    // this figure.
    EXPECT_EQ(stock("M1"), QStringLiteral("90"));

    // Posted, it can neither be edited nor deleted.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), kStocktakePostedMessage);
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("re"));
    EXPECT_EQ(ui->messages().last().text, kStocktakeUndoDone);
    // The undo goes back past the activation: the keys are those of a merely saved stocktake, so
    // it has to be activated again before another posting.
    EXPECT_EQ(keys(w), QStringLiteral("jh zb"));
    EXPECT_EQ(w.headerText(8), QString());
    EXPECT_EQ(stock("M1"), QStringLiteral("100"));
    EXPECT_FALSE(w.windowResult().changed) << "state actions are no change of the document";
}

// Filling needs a warehouse first and then a confirmation; cancelling leaves the grid empty.
// Picked materials take the same path without the question about the whole warehouse.
TEST_F(DbStocktakeWindow, BookStockFillsTheLinesOfTheWholeWarehouseOrOfPickedMaterials)
{
    KF_FrmPDD &w = open({});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("pk"));
    EXPECT_EQ(ui->texts().last(), kStocktakeNoWarehouse);

    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    ui->answer(ResultCancel);
    w.runToolbarAction(QStringLiteral("pk"));
    EXPECT_EQ(ui->messages().last().text, kStocktakeWholeWarehouseQuestion);
    EXPECT_EQ(ui->messages().last().title, kStocktakeTitle);
    EXPECT_EQ(w.entry->lineCount(), 0);

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("pk"));
    ASSERT_EQ(w.entry->lineCount(), 2);
    // Three cells joined: material "M1", book "100" and difference "-100". A filled line has no
    // count yet and its difference is worked out as 0 - 100.
    EXPECT_EQ(cell(w, 1, "001") + cell(w, 1, "007") + cell(w, 1, "009"), QStringLiteral("M1100-100"));
    EXPECT_EQ(cell(w, 2, "006"), QStringLiteral("B1"));

    // Picking replaces the lines instead of adding to them, so the two lines from the whole
    // warehouse shrink to the single one for M2.
    w.PickStocktakeMaterials({QStringLiteral("M2")});
    ASSERT_EQ(w.entry->lineCount(), 1);
    EXPECT_EQ(cell(w, 1, "001"), QStringLiteral("M2"));
    w.PickStocktakeMaterials({});
    EXPECT_EQ(w.entry->lineCount(), 1) << "nothing picked leaves the lines";
}

// The columns are hidden only while the count sheet dialog is open, so the hidden state has to be
// sampled from inside the dialog handler.
TEST_F(DbStocktakeWindow, TheCountSheetHidesWhatTheCountersMustNotSeeAndRestoresTheColumns)
{
    KF_FrmPDD &w = openStocktake(saved());
    const int cause = w.entry->colOf(u"014");
    w.WglrGrid->setColHidden(cause, true); // hidden before: hidden after
    QStringList hiddenDuring;
    QString title;
    ui->onDialog([&](QDialog &d) {
        // The cast to a reference throws if another kind of dialog opens, so the test cannot go on
        // with the wrong one.
        title = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0).join(QLatin1Char(','));
        for (const QString &code : KF_FrmPDD::countSheetHiddenColumns())
            if (w.WglrGrid->ColHidden(w.entry->colOf(code)))
                hiddenDuring << code;
        // The dialog is closed as rejected, so the checks below show that the columns come back
        // even when nothing is printed.
        return QDialog::Rejected;
    });
    w.runToolbarAction(QStringLiteral("zb"));
    EXPECT_TRUE(title.contains(QStringLiteral("盘点单制表"))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("盘点单号:"))) << title.toStdString();
    EXPECT_FALSE(title.contains(QStringLiteral("账面数量"))) << title.toStdString();
    // The codes were collected in the order of the same list, so equality means that each of them
    // was hidden.
    EXPECT_EQ(hiddenDuring, KF_FrmPDD::countSheetHiddenColumns());
    for (const char *k : {"007", "009", "011", "013"})
        EXPECT_FALSE(w.WglrGrid->ColHidden(w.entry->colOf(QString::fromLatin1(k)))) << k;
    EXPECT_TRUE(w.WglrGrid->ColHidden(cause));

    const QStringList heading = w.countSheetHeading();
    ASSERT_EQ(heading.size(), 4);
    EXPECT_TRUE(heading[0].startsWith(QStringLiteral("     盘点单号:") + w.headerText(0)));
    EXPECT_TRUE(heading[0].contains(QStringLiteral("仓库:成品库")));
    EXPECT_TRUE(heading[3].isEmpty());
}

// Typing material and area is enough to bring in the book quantity; count and price then give
// difference and money.
TEST_F(DbStocktakeWindow, TypedLinesTakeTheirBookStockAndRefuseMixedSigns)
{
    KF_FrmPDD &w = open({});
    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("100"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("97"));
    // 97 - 100 = -3, and with the price of 4.5 typed below the money becomes -3 x 4.5 = -13.50.
    EXPECT_EQ(cell(w, 1, "009"), QStringLiteral("-3"));
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("4.5"));
    EXPECT_EQ(cell(w, 1, "013"), QStringLiteral("-13.50"));

    // A loss line's money is negative: a counted quantity can only change after it is emptied.
    ui->answer(ResultOk);
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("5"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("金额为负值,数量不允许为正值!"));
    // The refused entry leaves its editor open, so it is closed before another cell is typed in.
    w.entry->HideCellEditors();
    ui->answer(ResultOk);
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("NOPE"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此物料编码不存在!"));
}

// A minus typed key by key in the counted quantity or the money of a gain
// line (counted 105 of 100 at 4.5) meets the sign rules.
TEST_F(DbStocktakeWindow, AMinusTypedInTheCountOrTheMoneyMeetsTheSignRules)
{
    const std::pair<const char *, const char *> cases[] = {
        {"008", "金额为正值,数量不允许为负值!"},
        {"013", "数量为正值,金额不允许为负值!"},
    };
    for (const auto &[column, message] : cases) {
        SCOPED_TRACE(column);
        KF_FrmPDD &w = open({});
        w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
        typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
        typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
        typeCell(w, 1, QStringLiteral("008"), QStringLiteral("105"));
        typeCell(w, 1, QStringLiteral("011"), QStringLiteral("4.5"));
        // The gain the sign rules are tested against: (105 - 100) x 4.5 = 22.50. Without this
        // positive money and difference neither message would be due.
        ASSERT_EQ(cell(w, 1, "013"), QStringLiteral("22.50"));
        ui->answer(ResultOk);
        typeCell(w, 1, QString::fromLatin1(column), QStringLiteral("-5"));
        ASSERT_FALSE(ui->texts().isEmpty());
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(message));
        // The refusal reports the entry but does not put the old value back; the cell still shows
        // -5.
        EXPECT_EQ(cell(w, 1, column), QStringLiteral("-5"));
    }
}

TEST_F(DbStocktakeWindow, AStocktakeIsSavedAndAnEditSaveKeepsItsId)
{
    KF_FrmPDD &w = open({});
    EXPECT_EQ(w.headerText(2), QStringLiteral("2024-04-15"));
    EXPECT_EQ(w.headerText(9), QStringLiteral("张仓管"));
    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("98"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    // Stops here if the save failed and prints the messages shown so far, since the id and the
    // stored lines below would mean nothing.
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << ui->texts().join(u'|').toStdString();
    EXPECT_TRUE(ui->texts().last().startsWith(QStringLiteral("单据存盘完毕! 单据号:")));
    const long long id = w.billId();
    ASSERT_NE(id, 0);
    const auto stored = st().load(id);
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->lines.size(), 1);
    EXPECT_EQ(stored->lines[0].area, QStringLiteral("A1"));
    EXPECT_EQ(stored->lines[0].bookQuantity.toString() + u'/' + stored->lines[0].countedQuantity.toString(),
              QStringLiteral("100/98"));

    w.runToolbarAction(QStringLiteral("xg"));
    // No price was typed on this line, unlike in the sign tests, so the count can go straight from
    // 98 to 99 without being emptied first.
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("99"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(w.billId(), id);
    EXPECT_EQ(st().load(id)->lines[0].countedQuantity.toString(), QStringLiteral("99"));
    EXPECT_TRUE(w.windowResult().changed);
}

TEST_F(DbStocktakeWindow, ChoiceHandsThePickersMaterialsToTheLinesAndAChangedWarehouseEmptiesThem)
{
    // The picker is worked through its class tree, so both materials are put into class 01 to be
    // reachable from one node.
    conn().insertRow(QStringLiteral("Kf_InvSort"), {{QStringLiteral("InvSortCode"), QStringLiteral("01")},
                                                    {QStringLiteral("InvSortName"), QStringLiteral("元件")}});
    conn().execute(QStringLiteral("UPDATE gy_material SET invsortcode = '01' WHERE MNumber IN ('M1', 'M2')"));
    WindowRegistry registry;
    registerMaterialPicker(registry);
    // The scope puts the registry with the picker in force for the rest of the test; the choice
    // key needs it to open its dialog.
    WindowRegistryScope scope(registry);

    KF_FrmPDD &w = open({});
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("choice"));
    EXPECT_EQ(ui->texts().last(), kStocktakeNoWarehouse);
    EXPECT_TRUE(ui->dialogs().isEmpty());

    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    ui->onDialog([](QDialog &d) {
        auto &picker = dynamic_cast<KF_FrmMateChoice &>(d);
        picker.classNode(QStringLiteral("01"))->setCheckState(0, Qt::Checked);
        // The first row below the fixed ones is M1. Checking the class selects both materials, and
        // dropping this row leaves M2 alone.
        picker.setRowSelected(picker.vs->FixedRows(), false); // M1 left out
        // The choice has to be made before the handler returns, because the window reads the
        // picked materials once the dialog is accepted.
        picker.choose();
        return QDialog::Accepted;
    });
    w.runToolbarAction(QStringLiteral("choice"));
    ASSERT_EQ(w.entry->lineCount(), 1);
    EXPECT_EQ(cell(w, 1, "001") + u'/' + cell(w, 1, "006") + u'/' + cell(w, 1, "007"), QStringLiteral("M2/B1/50"));

    EntryField *wh = w.LrText(1);
    wh->setFocus();
    // A single keystroke in the warehouse field is enough to empty the lines, as their book stock
    // belongs to the warehouse chosen before.
    QTest::keyClick(wh, Qt::Key_Backspace);
    EXPECT_EQ(w.entry->lineCount(), 0);
    // Windows that are still alive are released while the registry and its scope exist; both are
    // destroyed when the test ends.
    for (const QString &kind : registry.liveKinds())
        registry.release(kind);
}

// The print layouts of the design: plan prices for a warehouse priced by
// plan, prices and money for any other.
TEST_F(DbStocktakeWindow, PrintsWithThePlanOrTheDefaultLayout)
{
    const long long id = saved();
    // Writes prices that can be told apart on paper, with money matching the difference of -10:
    // 1.75 gives -17.5 and 2.5 gives -25.
    conn().execute(QStringLiteral("UPDATE Kf_InventorySub SET PlanPrice = 1.75, PlanMoney = -17.5, Price = 2.5, "
                                  "EMoney = -25 WHERE InventoryMainId = ? AND InventorySubId = 1"),
                   {id});
    // Prints the window that window_ points to at the time of the call, so openStocktake has to
    // come first each time. The recorded document goes through a PDF file and back to plain text.
    const auto printed = [&] {
        test::RecordingPrinters printers;
        ui->answer(ResultYes);
        window_->runToolbarAction(QStringLiteral("dy"));
        EXPECT_EQ(printers.documents.size(), 1);
        // The check above does not stop the lambda, so an empty list must be caught before its
        // first element is used.
        if (printers.documents.isEmpty())
            return QString();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("单据.pdf"));
        EXPECT_TRUE(writePdf(printers.documents[0], pdf, 1, printers.documents[0].pageCount()));
        QProcess p;
        // Needs the pdftotext program on the machine; the final "-" sends the text to standard
        // output. If it cannot start, the text is empty and the checks for expected words fail.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"),
                   {QStringLiteral("计划价法")});
    openStocktake(id);
    QString text = printed();
    for (const char *t : {"盘点单", "成品库", "账面数量", "盘点数量", "计划价", "1.75", "货区A1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The plan price heading does not contain this word, so finding it would mean that the default
    // layout was used.
    EXPECT_FALSE(text.contains(QStringLiteral("单价"))) << text.toStdString();

    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"),
                   {QStringLiteral("移动平均法")});
    // The stocktake is opened again after the price mode has changed, so the second print comes
    // from a window opened under the new mode.
    openStocktake(id);
    text = printed();
    for (const char *t : {"单价", "金额", "2.5", "M1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("计划"))) << text.toStdString();
}

// Leaving the line is refused until the batch is there, and the cursor is moved to the batch
// column. Once B1 is typed, the book quantity of that batch appears and the line can be left.
TEST_F(DbStocktakeWindow, ABatchManagedMaterialNeedsItsBatchBeforeTheLineIsLeft)
{
    KF_FrmPDD &w = open({});
    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M2"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("50"));
    ui->answer(ResultOk);
    EXPECT_FALSE(w.FinishCellEdit());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此物料是批次管理，批号不能为空！"));
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"006"));
    w.entry->HideCellEditors();
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("B1"));
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("50"));
    EXPECT_TRUE(w.FinishCellEdit());
}

// Blanking a line's material takes out of the line what the material gave
// it (its book quantity, difference and plan money), and so out of the
// totals strip; a last line left with nothing typed in it goes as it is
// left, the strip showing the lines that stay.
TEST_F(DbStocktakeWindow, ABlankedMaterialTakesItsBookStockOutOfTheLineAndTheTotals)
{
    KF_FrmPDD &w = open({});
    // Warehouse 02 has no areas, so the material alone is enough to find the 20 in stock.
    w.setHeaderValue(1, QStringLiteral("备品库"), QStringLiteral("02"));
    EntryGrid &e = *w.entry;
    // The totals strip uses the same column positions as the entry grid, so a column code can be
    // looked up in the grid and read in row 0 of the strip.
    const auto total = [&](const char16_t *code) { return e.HjGrid->TextMatrix(0, e.colOf(code)); };
    // Empties the material the way a user would: open the editor, clear it and press Return, so
    // that the commit logic runs.
    const auto blank = [&](int line) {
        e.selectQuietly(e.rowOfLine(line), e.colOf(u"001"));
        e.ShowCellEditor();
        e.Ydtext->clear();
        QTest::keyClick(e.Ydtext, Qt::Key_Return);
    };
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M1"));
    typeCell(w, 1, QStringLiteral("008"), QStringLiteral("18"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M1"));
    EXPECT_EQ(cell(w, 1, "007"), QStringLiteral("20"));
    EXPECT_EQ(cell(w, 1, "009"), QStringLiteral("-2"));
    // Both lines show the same stock of M1, and the strip simply adds them: 20 + 20 = 40.
    EXPECT_EQ(total(u"007"), QStringLiteral("40"));

    // Line 1 keeps its count; what the material gave it goes.
    blank(1);
    for (const char *k : {"002", "007", "009", "010", "012"})
        EXPECT_EQ(cell(w, 1, k), QString()) << k;
    EXPECT_EQ(cell(w, 1, "008"), QStringLiteral("18"));
    EXPECT_EQ(total(u"007"), QStringLiteral("20"));
    EXPECT_EQ(total(u"009"), QString());

    // Line 2 holds nothing typed once its material is blank: left, it goes.
    blank(2);
    // Blanking alone does not remove the line; it is still counted here and goes only when the
    // cursor moves off it.
    ASSERT_EQ(e.lineCount(), 2);
    QTest::keyClick(w.WglrGrid, Qt::Key_Up);
    EXPECT_EQ(ui->texts(), QStringList{});
    EXPECT_EQ(e.lineCount(), 1);
    EXPECT_EQ(total(u"007"), QString());
    EXPECT_EQ(total(u"008"), QStringLiteral("18"));
}

// Stock is changed behind the open window, so only a fresh read can explain the new figures. The
// counted quantities stay as they were.
TEST_F(DbStocktakeWindow, RefreshReadsEveryBookQuantityAgainAndZeroWhereTheStockIsGone)
{
    KF_FrmPDD &w = openStocktake(saved());
    EXPECT_FALSE(w.button(QStringLiteral("sx"))->isEnabled());
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_TRUE(w.button(QStringLiteral("sx"))->isEnabled());
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = 0 WHERE MNumber = 'M2'"));
    // Limited to warehouse 01, since M1 also has stock in 02.
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = 80 WHERE MNumber = 'M1' AND WhCode = '01'"));
    w.runToolbarAction(QStringLiteral("sx"));
    // 90 counted against the new 80 turns the loss of 10 into a gain of 10.
    EXPECT_EQ(cell(w, 1, "007") + u'/' + cell(w, 1, "009"), QStringLiteral("80/10"));
    // A book quantity of zero is shown as an empty cell, and the whole count of 55 becomes the
    // difference.
    EXPECT_EQ(cell(w, 2, "007") + u'/' + cell(w, 2, "009"), QStringLiteral("/55"));
}

// Two stocktakes are activated on one warehouse and one of them is posted, so the freeze flag
// shows whether the remaining one still counts.
TEST_F(DbStocktakeWindow, ADeleteRefusesAPostedStocktakeAndLiftsTheFreezeOfAnActivatedOne)
{
    const long long active = saved();
    ASSERT_TRUE(st().activate(active));
    const long long posted = saved();
    ASSERT_TRUE(st().activate(posted));
    ASSERT_TRUE(st().post(posted));
    // Reads the flag from the database on each call, so the same lambda serves before and after
    // the delete.
    const auto frozen = [this] {
        return conn().scalar(QStringLiteral("SELECT freezeflag FROM gy_warehouse WHERE WhCode = '01'")).toInt();
    };
    ASSERT_EQ(frozen(), 1) << "the other activated stocktake still holds the warehouse";

    KF_FrmPDD &p = openStocktake(posted);
    ui->answer(ResultOk, 2);
    p.runToolbarAction(QStringLiteral("sc"));
    EXPECT_EQ(ui->texts().last(), kStocktakePostedMessage);
    EXPECT_TRUE(st().load(posted).has_value());

    KF_FrmPDD &w = openStocktake(active);
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("sc"));
    EXPECT_FALSE(st().load(active).has_value());
    // With the last activated stocktake gone, nothing holds the warehouse any more and the flag
    // returns to 0.
    EXPECT_EQ(frozen(), 0);
    // The navigation set held only the deleted stocktake, so there is no neighbour to show and the
    // id falls back to 0.
    EXPECT_EQ(w.billId(), 0);
    EXPECT_EQ(keys(w), QString()) << "nothing shown: no state key";
    EXPECT_TRUE(w.windowResult().changed);
}
