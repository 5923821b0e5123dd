/*
 * Drives the sales issue window, its list and its query dialog by simulated typing, clicks and
 * toolbar actions, and checks the cells, messages and database rows that follow. Tests put stock
 * and deliveries into the database, open a window, and then fill a new issue from a delivery's
 * code or load a stored issue by its id. Message boxes are scripted: an answer is queued on ui
 * before the step that raises the message, and the text is read back afterwards. Session
 * parameters and warehouse settings are shared state, so a test changes them before the step that
 * reads them.
 */
#include "warehouse/sell-out/SellOutFixture.h"
#include "support/DocumentLayoutCheck.h"
#include "sales/DocumentWindowDriving.h"

#include "core/AccountOptions.h"
#include "core/CodeLookup.h"
#include "core/DocumentOpen.h"
#include "core/Session.h"
#include "print/PrintTestSupport.h"
#include "print/PrinterAccess.h"
#include "warehouse/sell-out/SellOutList.h"
#include "warehouse/sell-out/SellOutWindow.h"
#include "warehouse/WarehouseWindowFixture.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace ly;

using SellOutWindowTest = WarehouseWindowTest<SellOutDbTest, KF_FrmSellOut>;

// The sales issue window on the issue fixture; the operator may use both
// warehouses.
class DbSellOutWindow : public SellOutWindowTest {
protected:
    void SetUp() override
    {
        SellOutWindowTest::SetUp();
        grantWarehouses({QStringLiteral("01"), QStringLiteral("02")});
    }

    // A new issue filled from a delivery of 30 M1, `stock` received first,
    // in warehouse 01 whose area A4 is named "A1", area A1's code.
    KF_FrmSellOut &issueOverAreaNamedA1(const QVector<ReceiptLine> &stock)
    {
        // The area goes in before the receipt, so the caller may receive stock in A4 as well. From
        // here on the text "A1" is ambiguous: it is the code of one area and the name of another.
        conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                     {QStringLiteral("MArea"), QStringLiteral("A4")},
                                                     {QStringLiteral("MAreaName"), QStringLiteral("A1")},
                                                     {QStringLiteral("endflag"), 1}});
        receipt(stock);
        const long long dlv = delivery({{"M1", "30"}});
        KF_FrmSellOut &w = open({});
        // The header takes the delivery's code, not its id, and must hold it before
        // FillFromSource, which copies the delivery named there.
        w.setHeaderValue(0, conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain "
                                                         "WHERE ConsignBillMainID = ?"),
                                          {dlv})
                                .toString());
        w.FillFromSource();
        return w;
    }
};

// Takes one issue from blank to audited. 100 M1 are received and 30 delivered, of which 12 are
// issued, so the stock ends at 88 and the delivery line at 12 issued.
TEST_F(DbSellOutWindow, ANewIssueIsGatedByItsWarehouseRestartsOnAColourAndSavesACopiedDelivery)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "30"}});
    KF_FrmSellOut &w = open({});
    // The status is a text: "2" while a new issue is entered, "1" once it is saved or only shown,
    // "3" while a stored one is edited.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.OptBlue->isChecked());
    EXPECT_TRUE(w.OptRed->isEnabled());
    // Column 005 shows the area's name and the hidden column 900 keeps its code. The column is
    // looked up first, because its hidden state means nothing unless it exists.
    EXPECT_TRUE(w.entry->colOf(u"005") > 0 && !w.WglrGrid->ColHidden(w.entry->colOf(u"005")));
    EXPECT_TRUE(w.WglrGrid->ColHidden(w.entry->colOf(u"900")));

    // No editor before the warehouse.
    ui->answer(ResultOk);
    EXPECT_FALSE(w.canEnterGrid());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("请先输入仓库!"));

    // A colour click starts the new issue afresh in that colour.
    w.setHeaderValue(10, QStringLiteral("先写的备注"));
    QTest::mouseClick(w.OptRed, Qt::LeftButton);
    EXPECT_TRUE(w.OptRed->isChecked());
    EXPECT_EQ(w.headerText(10), QString());
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    QTest::mouseClick(w.OptBlue, Qt::LeftButton);
    EXPECT_TRUE(w.OptBlue->isChecked());

    const QString code =
        conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {dlv})
            .toString();
    // The delivery code is entered only after the colour clicks, since each restart would empty
    // the header again.
    w.setHeaderValue(0, code);
    w.FillFromSource();
    // A header field's tag holds the code behind the name it shows; here the delivery has brought
    // the warehouse and the customer along.
    EXPECT_EQ(w.headerTag(1), QStringLiteral("01"));
    EXPECT_EQ(w.headerTag(3), QStringLiteral("C1"));
    ASSERT_EQ(w.entry->lineCount(), 1);
    EXPECT_TRUE(w.canEnterGrid());
    const int row = w.entry->rowOfLine(1);
    // The area is typed by its code and shows its name; beyond the stock is refused.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    EXPECT_EQ(w.entry->cell(row, u"005"), QStringLiteral("货区A1"));
    EXPECT_EQ(w.entry->cell(row, u"900"), QStringLiteral("A1"));
    ui->answer(ResultOk);
    // The limit reported is the 100 in stock, not the 30 delivered.
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("200"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("您要出库的数量大于现存量,现存量为:100"));
    w.entry->HideCellEditors();
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("12"));
    EXPECT_EQ(w.entry->cell(row, u"011"), QStringLiteral("12"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    // The number is read from the header after the save, so the message and the window must agree
    // on it.
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_FALSE(w.OptRed->isEnabled());
    EXPECT_EQ(stock("M1"), QStringLiteral("88"));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("12"));

    // The stock of the cursor's line counts the issue's own line back.
    w.entry->selectQuietly(row, w.entry->colOf(u"011"));
    ui->answer(ResultOk);
    w.mnuNowQuan->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("仓库:成品库,货区:货区A1,物料:M1,现存量为:100"));

    // Audited: neither edited nor deleted.
    ui->answer(ResultOk);
    // Auditing and the refused edit each raise a message, so each gets its own queued answer.
    w.runToolbarAction(QStringLiteral("shsh"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

// A red issue is entered and shown with a positive quantity: 4 in the draft is 4 in the cell. Only
// the list shows it as -4. View mode locks both colour buttons, editing, deleting, the header
// field and the grid.
TEST_F(DbSellOutWindow, OpenModeThreeShowsARedIssueReadOnly)
{
    receipt({{"M1", "10", "A1"}});
    SellOutDraft d = draft(true);
    d.lines = {line("M1", "4")};
    const long long id = saved(d);
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    KF_FrmSellOut &w = open(how);
    EXPECT_EQ(w.billId(), id);
    EXPECT_TRUE(w.OptRed->isChecked());
    EXPECT_FALSE(w.OptRed->isEnabled());
    EXPECT_FALSE(w.OptBlue->isEnabled());
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"011"), QStringLiteral("4"));
    EXPECT_FALSE(w.button(QStringLiteral("xg"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("sc"))->isEnabled());
    EXPECT_FALSE(w.LrText(1)->isEnabled());
    EXPECT_FALSE(w.canEnterGrid());
}

// The list and its query dialog on the same session, through the registry;
// each test gives the operator his warehouses.
class DbSellOutList : public WarehouseListTest<SellOutWindowTest, KF_FrmSellOutList, &registerSellOutListWindows> {};

// Three lines are stored: M1 10 and M3 20 on the blue issue, M1 4 on the red one. Each condition
// then narrows the rows left by the one before it.
TEST_F(DbSellOutList, TheListShowsIssueLinesByItsConditionsAndRedIssuesInRed)
{
    receipt({{"M1", "100", "A1"}, {"M3", "100", "A2"}});
    SellOutDraft blue = draft();
    blue.lines = {line("M1", "10"), line("M3", "20", "A2")};
    const long long b = saved(blue);
    SellOutDraft red = draft(true);
    red.lines = {line("M1", "4")};
    const long long r = saved(red);
    // Only the blue issue is audited, so the audited condition further down has something to
    // separate.
    ASSERT_TRUE(store().audit(b));

    list_ = std::make_unique<KF_FrmSellOutList>();
    list_->show();
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(KF_FrmSellOutQuery::DateFrom), QStringLiteral("2024-04-15"));
    list_->Sub_Query(0);
    // The list has a row for each line, so the blue issue's id appears twice.
    EXPECT_EQ(column(QStringLiteral("id")),
              (QStringList{QString::number(b), QString::number(b), QString::number(r)}));
    EXPECT_EQ(column(QStringLiteral("011")), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("-4")}));
    const Grid &g = *list_->CxbbGrid;
    // The rows come in the order checked above, so first is a blue line and first + 2 is the red
    // one.
    const int first = g.FixedRows(), c = list_->gridLayout().ColOf(u"003");
    // Quantities show at the account set's quantity decimals.
    EXPECT_EQ(g.TextDisplay(first + 2, list_->gridLayout().ColOf(u"011")), QStringLiteral("-4.00"));
    EXPECT_EQ(g.CellForeColor(first + 2, c), QColor(255, 0, 0));
    // A blue row is checked too; otherwise a grid painted red throughout would pass.
    EXPECT_NE(g.CellForeColor(first, c), QColor(255, 0, 0));

    // Conditions: one material; the audited issues; ranges run from small to large.
    q->field(KF_FrmSellOutQuery::Material)->setValue(QStringLiteral("M1"));
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("006")), (QStringList{QStringLiteral("M1"), QStringLiteral("M1")}));
    // The conditions add up. M1 is still set, so the blue issue's M3 line stays out and its id now
    // appears once, while the unaudited red issue drops out.
    q->Opt_Check[2]->setChecked(true);
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{QString::number(b)}));
    // From 5 to 3 runs backwards, so the range check fails with a message before a query is run.
    q->field(KF_FrmSellOutQuery::QuantityFrom)->setValue(QStringLiteral("5"));
    q->field(KF_FrmSellOutQuery::QuantityTo)->setValue(QStringLiteral("3"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q->CheckQueryRanges());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询数量范围应由小到大!"));
}

// Header field 0 offers only deliveries that match the colour: the ordinary one for blue, the
// returned one with quantity -3 for red. The area lookup depends on the warehouse, which is
// therefore set before it is asked.
TEST_F(DbSellOutWindow, LookupsAreNarrowedByTheColourAndTheWarehouse)
{
    const long long dlv = delivery({{"M1", "3"}});
    const long long ret = delivery({{"M1", "-3"}}, true);
    KF_FrmSellOut &w = open({});
    // Returns the first column of the rows a lookup query finds, trimmed so that padding stored in
    // the database does not matter to the comparison.
    const auto codes = [&](const StoredQuery &q) {
        RecordSet rs = runLookupQuery(conn(), q, QString());
        QStringList r;
        for (int i = 0; i < rs.recordCount(); ++i)
            r << rs.text(i, 0).trimmed();
        return r;
    };
    const auto number = [&](long long id) {
        return conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {id})
            .toString();
    };
    EXPECT_EQ(codes(w.headerLookupQuery(0)), QStringList{number(dlv)});
    QTest::mouseClick(w.OptRed, Qt::LeftButton);
    EXPECT_EQ(codes(w.headerLookupQuery(0)), QStringList{number(ret)});
    // The second text is the tag, the code; the areas expected below are those of warehouse 01.
    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    EXPECT_EQ(codes(w.gridLookupQuery(w.entry->colOf(u"005"))), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
}

// Accepts a warehouse in the header as the operator does: typed, then left.
static void acceptWarehouse(KF_FrmSellOut &w, const QString &code)
{
    w.LrText(1)->setFocus();
    // Key clicks insert at the cursor, so the old name has to go first or the code would be added
    // to it.
    w.LrText(1)->clear();
    QTest::keyClicks(w.LrText(1), code);
    // A fatal assertion returns from this helper alone, which has to be void for it; the calling
    // test runs on.
    ASSERT_TRUE(w.CheckHeaderField(1));
}

// Switches between warehouse 02, without areas and plan prices, and warehouse 01, with both.
// Accepting the warehouse sets the columns and, for a plan-priced one, fills plan price 012 and
// plan money 013 on the lines.
TEST_F(DbSellOutWindow, ColumnsFollowTheAcceptedWarehouseAndAPlanPricedOneRepricesTheLines)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("计划价法")});
    conn().execute(QStringLiteral("UPDATE gy_material SET PlanPrice = 1.25 WHERE MNumber = 'M1'"));
    KF_FrmSellOut &w = open({});
    const auto hidden = [&](const char *key) { return w.WglrGrid->ColHidden(w.entry->colOf(QString::fromLatin1(key))); };

    // A warehouse without areas, not priced by plan.
    acceptWarehouse(w, QStringLiteral("02"));
    EXPECT_EQ(w.headerTag(1), QStringLiteral("02"));
    EXPECT_TRUE(w.whNoArea());
    EXPECT_TRUE(hidden("005"));
    EXPECT_TRUE(hidden("012") && hidden("013"));

    // Lines already entered are re-priced once a plan-priced warehouse is
    // accepted; an empty quantity counts as none, a material without plan
    // price empties both cells, areas and batches stay.
    const int r1 = w.entry->rowOfLine(1), r2 = r1 + 1, r3 = r1 + 2;
    // The three rows are three cases: M1 with quantity 3 and a batch, M1 without a quantity, and
    // M3, which has no plan price but holds old figures that must disappear.
    w.entry->setCell(r1, u"001", QStringLiteral("M1"));
    w.entry->setCell(r1, u"011", QStringLiteral("3"));
    w.entry->setCell(r1, u"006", QStringLiteral("B9"));
    w.entry->setCell(r2, u"001", QStringLiteral("M1"));
    w.entry->setCell(r3, u"001", QStringLiteral("M3"));
    w.entry->setCell(r3, u"012", QStringLiteral("7"));
    w.entry->setCell(r3, u"013", QStringLiteral("14"));
    // With no decimals for amounts, 3 * 1.25 = 3.75 becomes 4, while the price itself keeps its
    // decimals as 1.25.
    session_.params.Int_AmountDecimals = 0;
    acceptWarehouse(w, QStringLiteral("01"));
    EXPECT_FALSE(w.whNoArea());
    EXPECT_FALSE(hidden("005"));
    EXPECT_FALSE(hidden("012") || hidden("013"));
    EXPECT_EQ(w.entry->cell(r1, u"012"), QStringLiteral("1.25"));
    EXPECT_EQ(w.entry->cell(r1, u"013"), QStringLiteral("4"));
    EXPECT_EQ(w.entry->cell(r1, u"006"), QStringLiteral("B9"));
    EXPECT_EQ(w.entry->cell(r3, u"012"), QString());
    EXPECT_EQ(w.entry->cell(r3, u"013"), QString());
    // Accepting the same warehouse again still re-prices and reads the plan price afresh: 0.5 *
    // 1.5 = 0.75. The row without a quantity counts as 0 and gives 0.00, not an empty cell.
    session_.params.Int_AmountDecimals = 2;
    w.entry->setCell(r1, u"011", QStringLiteral("0.5"));
    conn().execute(QStringLiteral("UPDATE gy_material SET PlanPrice = 1.5 WHERE MNumber = 'M1'"));
    acceptWarehouse(w, QStringLiteral("01"));
    EXPECT_EQ(w.entry->cell(r1, u"013"), QStringLiteral("0.75"));
    EXPECT_EQ(w.entry->cell(r2, u"013"), QStringLiteral("0.00"));

    // Back to a warehouse not priced by plan: hidden, cells kept.
    acceptWarehouse(w, QStringLiteral("02"));
    EXPECT_TRUE(hidden("012") && hidden("013"));
    // Hiding the price columns does not empty them, unlike the area, which a change of warehouse
    // clears.
    EXPECT_EQ(w.entry->cell(r1, u"012"), QStringLiteral("1.5"));
}

// The columns of a loaded issue follow the settings at the time it is opened. The area column
// needs areas managed in the session as well as by the warehouse; the plan columns depend on the
// warehouse's price mode alone.
TEST_F(DbSellOutWindow, ALoadedIssueShowsItsWarehousesColumnsAndTheAreaOnlyWhileAreasAreManaged)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("计划价法")});
    receipt({{"M1", "10", "A1"}});
    SellOutDraft d = draft();
    d.lines = {line("M1", "4")};
    const long long id = saved(d);
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    for (int areas : {1, 0}) {
        SCOPED_TRACE(areas);
        // Set before open, because the window takes the option over while it loads the issue.
        session_.params.StockOptions[KF_Area] = areas;
        KF_FrmSellOut &w = open(how);
        EXPECT_EQ(w.WglrGrid->ColHidden(w.entry->colOf(u"005")), areas == 0);
        EXPECT_FALSE(w.WglrGrid->ColHidden(w.entry->colOf(u"012")));
        EXPECT_FALSE(w.WglrGrid->ColHidden(w.entry->colOf(u"013")));
    }
    // The issue was stored under plan pricing, yet reopening it now hides the plan columns: the
    // mode is read from the warehouse, not kept with the issue. The quantity is still shown.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("移动平均法")});
    KF_FrmSellOut &w = open(how);
    EXPECT_TRUE(w.WglrGrid->ColHidden(w.entry->colOf(u"012")));
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"011"), QStringLiteral("4"));
}

TEST_F(DbSellOutWindow, OnceShownTheFocusGoesToTheFirstHeaderField)
{
    KF_FrmSellOut &w = open({});
    // Qt reports a focus widget only while a window of the application is active, so the window is
    // activated first.
    w.activateWindow();
    // The focus moves only once events are processed, so the test waits for it. The comparison
    // after the wait names the widget that has the focus if it is the wrong one.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == w.LrText(0); }));
    EXPECT_EQ(QApplication::focusWidget(), w.LrText(0));
}

// The high and low stock limits warn while a quantity is checked; the line
// passes either way.
TEST_F(DbSellOutWindow, StockLimitsWarnOnTheIssuedQuantity)
{
    receipt({{"M1", "100", "A1"}});
    // Follows the receipt, since an update changes nothing until M1 has a stock row. These are the
    // warehouse's own limits, which only the last case uses.
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET HighQuan = 60, LowQuan = 0 WHERE MNumber = 'M1'"));
    struct Case {
        int alart, hlFlag;
        const char *high, *low;
        const char *message; // "" for none
    };
    // What counts is the stock left, 100 - 12 = 88. With a low limit of 95, 88 is too little
    // although 100 was not. With high 50 and low 95 both are broken, and only the high limit is
    // reported. A limit of 0 is no limit, else 88 would exceed it. In the last case 88 is above
    // the warehouse's 60, while the material's 95 would have given the low message.
    const Case cases[] = {
        {1, 0, "0", "95", "库存低储,请检查库存量!"},
        {1, 0, "50", "95", "库存超储,请检查库存量!"},
        {1, 0, "0", "0", ""},
        {0, 0, "0", "95", ""},
        {1, 1, "0", "95", "库存超储,请检查库存量!"}, // the warehouse's limits, not the material's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        conn().execute(QStringLiteral("UPDATE gy_material SET HighStorage = ?, LowStorage = ? WHERE MNumber = 'M1'"),
                       {QString::fromLatin1(c.high), QString::fromLatin1(c.low)});
        session_.params.StockOptions[KF_Alart] = c.alart;
        session_.params.StockOptions[KF_HLFlag] = c.hlFlag;
        KF_FrmSellOut &w = open({});
        acceptWarehouse(w, QStringLiteral("01"));
        const int row = w.entry->rowOfLine(1);
        w.entry->setCell(row, u"001", QStringLiteral("M1"));
        typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
        // The texts pile up over the cases, so the count taken here lets the check see just the
        // messages of this typing, including one too many.
        const int before = int(ui->texts().size());
        // An answer is queued only where a message is due; otherwise it would be left over for a
        // later case.
        if (*c.message)
            ui->answer(ResultOk);
        typeCell(w, 1, QStringLiteral("011"), QStringLiteral("12"));
        const QStringList told = ui->texts().mid(before);
        EXPECT_EQ(told, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // The warning does not reject the quantity: 12 stays in the cell in all cases.
        EXPECT_EQ(w.entry->cell(row, u"011"), QStringLiteral("12"));
        w.entry->HideCellEditors();
    }
}

// The print layout follows the shown issue's warehouse: "plan" shows the
// plan price and money, "default" the sales price and amount. Printed on a
// recording printer, written to PDF and read back.
TEST_F(DbSellOutWindow, PrintsWithThePlanOrTheDefaultLayout)
{
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("计划价法")});
    receipt({{"M1", "10", "A1"}});
    SellOutDraft d = draft();
    SellOutLine l = line("M1", "4");
    // The two price pairs differ, 4 * 2.5 = 10 and 4 * 1.75 = 7, so the printed text tells which
    // pair the layout took.
    l.price = *Decimal::parse(QStringLiteral("2.5"));
    l.money = *Decimal::parse(QStringLiteral("10"));
    l.planPrice = *Decimal::parse(QStringLiteral("1.75"));
    l.planMoney = *Decimal::parse(QStringLiteral("7"));
    d.lines = {l};
    const long long id = saved(d);
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    how.Lng_OpenBillID = id;
    // Prints whichever window was opened last, since it works through window_, and returns the
    // text of the page. The recorder is local, so each call starts without documents.
    const auto printed = [&] {
        test::RecordingPrinters printers;
        ui->answer(ResultYes);
        window_->runToolbarAction(QStringLiteral("dy"));
        EXPECT_EQ(printers.documents.size(), 1);
        // The check above does not stop the lambda, and a fatal assertion cannot be used where a
        // value is returned, so an empty list is caught here before its first element is read.
        if (printers.documents.isEmpty())
            return QString();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("出库单.pdf"));
        EXPECT_TRUE(writePdf(printers.documents[0], pdf, 1, printers.documents[0].pageCount()));
        QProcess p;
        // Needs the pdftotext program on the machine. The last argument sends the text to standard
        // output; if the program cannot start, the text is empty and the searches for captions
        // fail.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };

    KF_FrmSellOut &plan = open(how);
    EXPECT_EQ(plan.printLayoutCode(), QStringLiteral("plan"));
    QString text = printed();
    for (const char *t : {"销售出库单", "成品库", "计划价", "计划金额", "1.75", "M1", "货区A1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // Only 单价 can show that the sales columns are absent: 金额 is also part of the caption 计划金额 and
    // would be found in either layout.
    EXPECT_FALSE(text.contains(QStringLiteral("单价"))) << text.toStdString();

    // The same stored issue is opened again after the change, so the layout can only have followed
    // the warehouse.
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET pricemode = ? WHERE WhCode = '01'"), {QStringLiteral("移动平均法")});
    KF_FrmSellOut &other = open(how);
    EXPECT_EQ(other.printLayoutCode(), QStringLiteral("default"));
    text = printed();
    for (const char *t : {"单价", "金额", "2.5", "M1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("计划"))) << text.toStdString();
}

// Two pages of conditions; the warehouse is one of the operator's, the area
// one of the chosen warehouse's, and a new warehouse empties the area.
TEST_F(DbSellOutList, TheQueryKeepsToTheOperatorsWarehousesAndTheChosenWarehousesAreas)
{
    // Narrows the operator to warehouse 01 before the dialog is built.
    setOperatorWarehouses(conn(), QStringLiteral("001"), {QStringLiteral("01")});
    // B1 is a real area, so its refusal below is due to the chosen warehouse and not to a missing
    // row.
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("02")},
                                                 {QStringLiteral("MArea"), QStringLiteral("B1")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区B1")},
                                                 {QStringLiteral("endflag"), 1}});
    KF_FrmSellOutQuery q;
    EntryField *wh = q.field(KF_FrmSellOutQuery::Warehouse);
    EntryField *area = q.field(KF_FrmSellOutQuery::Area);
    ASSERT_NE(q.SSTab1, nullptr);
    ASSERT_EQ(q.SSTab1->count(), 2);
    EXPECT_EQ(q.SSTab1->tabText(0), QStringLiteral("基本条件"));
    EXPECT_EQ(q.SSTab1->tabText(1), QStringLiteral("辅助条件"));
    // Being an ancestor of the field proves which page it stands on, whether or not that page is
    // in front.
    EXPECT_TRUE(q.SSTab1->widget(0)->isAncestorOf(wh));
    EXPECT_TRUE(q.SSTab1->widget(1)->isAncestorOf(area));
    EXPECT_TRUE(q.SSTab1->widget(1)->isAncestorOf(q.field(KF_FrmSellOutQuery::AmountFrom)));

    const auto typeInto = [](EntryField *f, const QString &text) {
        f->clear();
        QTest::keyClicks(f, text);
    };
    // Warehouse 02 exists but is not the operator's.
    typeInto(wh, QStringLiteral("02"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckHeaderField(KF_FrmSellOutQuery::Warehouse));
    // A warehouse the operator may not use gets the same message as one that does not exist.
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此仓库不存在!"));
    typeInto(wh, QStringLiteral("01"));
    EXPECT_TRUE(q.CheckHeaderField(KF_FrmSellOutQuery::Warehouse));
    // Once accepted, the field swaps the typed code for the name and keeps the code in its tag.
    EXPECT_EQ(wh->text(), QStringLiteral("成品库"));
    EXPECT_EQ(wh->tag(), QStringLiteral("01"));

    // B1 belongs to warehouse 02: refused; A2 of 01 passes.
    typeInto(area, QStringLiteral("B1"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q.CheckHeaderField(KF_FrmSellOutQuery::Area));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("此货区不存在!"));
    typeInto(area, QStringLiteral("A2"));
    EXPECT_TRUE(q.CheckHeaderField(KF_FrmSellOutQuery::Area));
    EXPECT_EQ(area->text(), QStringLiteral("货区A2"));
    EXPECT_EQ(area->tag(), QStringLiteral("A2"));

    // Typing another warehouse empties the area.
    QTest::keyClick(wh, Qt::Key_Backspace);
    EXPECT_EQ(area->text(), QString());
    EXPECT_EQ(area->tag(), QString());
}

// A loaded issue keeps spare rows after its last line, and the totals strip
// sums under the columns the warehouse shows.
TEST_F(DbSellOutWindow, SpareRowsFollowTheLinesAndTheTotalsStripHidesWhatTheGridHides)
{
    receipt({{"M1", "100", "A1"}});
    DocumentOpen how;
    how.Str_CallParam = OpenMode::View;
    // Two lines and thirty cover both sides of the grid's minimum size as well as both area
    // settings. At 1 each they take 32 of the 100 received.
    for (int lines : {2, 30}) {
        SCOPED_TRACE(lines);
        SellOutDraft d = draft();
        for (int i = 0; i < lines; ++i)
            d.lines.append(line("M1", "1"));
        how.Lng_OpenBillID = saved(d);
        session_.params.StockOptions[KF_Area] = lines == 2 ? 1 : 0;
        KF_FrmSellOut &w = open(how);
        const Grid &g = *w.WglrGrid;
        // One row more than the layout's setting is kept free after the last line.
        const int spare = w.entry->layout.Settings.AssistantRows + 1;
        EXPECT_EQ(w.entry->lineCount(), lines);
        // A short issue may be padded to the minimum number of rows; a long one grows the grid to
        // its fixed rows, its lines and the spare rows.
        EXPECT_EQ(g.Rows(), std::max(w.entry->minimumRows(), g.FixedRows() + lines + spare));
        for (int r = g.Rows() - spare; r < g.Rows(); ++r)
            EXPECT_NE(g.TextMatrix(r, 0), QStringLiteral("*"));
        const Grid &sums = *w.entry->HjGrid;
        // The caption stands in the first column shown, past the hidden key columns.
        int caption = w.entry->beginCol();
        while (sums.ColHidden(caption))
            ++caption;
        EXPECT_EQ(caption, w.entry->colOf(u"001"));
        EXPECT_EQ(sums.TextMatrix(0, caption), QStringLiteral("合  计"));
        // Each line issues 1, so the total equals the number of lines.
        EXPECT_EQ(sums.TextMatrix(0, w.entry->colOf(u"011")), QString::number(lines));
        const int area = w.entry->colOf(u"005");
        // The strip has to hide the area when the option is off, and also agree with the grid
        // above it, or totals would stand under the wrong columns.
        EXPECT_EQ(sums.ColHidden(area), lines != 2);
        EXPECT_EQ(sums.ColHidden(area), g.ColHidden(area));
    }
}

TEST_F(DbSellOutWindow, TheLinesStandBelowTheHeader)
{
    expectLinesBelowHeader(open({}));
}

TEST_F(DbSellOutWindow, ACopiedDeliveryKeepsItsCustomerAndLetsGoOfALineWhoseMaterialIsTypedOver)
{
    receipt({{"M1", "100", "A1"}, {"M2", "10", "A1", "B1"}, {"M3", "1000", "A1"}});
    const long long dlv = delivery({{"M1", "30"}, {"M2", "4"}});
    KF_FrmSellOut &w = open({});
    // The fixture's delivery codes are FH followed by the id, so the code is put together here
    // without a query.
    w.setHeaderValue(0, QStringLiteral("FH%1").arg(dlv));
    w.FillFromSource();
    ASSERT_EQ(w.entry->lineCount(), 2);
    // The customer came from the delivery and the number belongs to the system, so neither can be
    // typed.
    EXPECT_FALSE(w.LrText(3)->isEnabled());
    EXPECT_FALSE(w.LrText(2)->isEnabled());
    const int first = w.entry->rowOfLine(1), second = w.entry->rowOfLine(2);
    // Copied quantities at the quantity decimals (2 in this session).
    EXPECT_EQ(w.entry->cell(first, u"007"), QStringLiteral("30.00"));
    EXPECT_EQ(w.entry->cell(second, u"011"), QStringLiteral("4.00"));
    // The batch lookup starts from the line's material, the others from the editor.
    w.entry->Ydtext->setText(QStringLiteral("B"));
    EXPECT_EQ(w.entry->lookupText(second, w.entry->colOf(u"006")), QStringLiteral("M2"));
    EXPECT_EQ(w.entry->lookupText(second, w.entry->colOf(u"005")), QStringLiteral("B"));

    // Leaving a changed line is checked: its area, then its batch.
    typeCell(w, 2, QStringLiteral("014"), QStringLiteral("TI"));
    ui->answer(ResultOk);
    EXPECT_FALSE(w.entry->FinishCellEdit());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("仓库设置为货区管理,货区不能为空!"));
    // The refusal also moves the cursor to the column that has to be filled.
    EXPECT_EQ(w.WglrGrid->Col(), w.entry->colOf(u"005"));
    w.entry->HideCellEditors();
    // With the area filled, the next attempt gets as far as the batch. One fault is reported at a
    // time, so each attempt needs its own answer.
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("A1"));
    ui->answer(ResultOk);
    EXPECT_FALSE(w.entry->FinishCellEdit());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("物料设置为批次管理,批号不能为空!"));
    w.entry->HideCellEditors();
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("B1"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));

    // Another material typed over the first line: typed by hand from then on.
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("M3"));
    EXPECT_EQ(w.draft().lines[0].consignSubId, 0);
    EXPECT_EQ(w.draft().lines[1].consignSubId, 2);
    w.entry->HideCellEditors();
    // 100 is more than the 30 delivered on this line and is saved all the same.
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("100"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("4"));

    // Edited, the issue keeps its delivery's customer.
    w.runToolbarAction(QStringLiteral("xg"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("3"));
    EXPECT_FALSE(w.LrText(3)->isEnabled());
    // The remark can be edited, which shows that the customer is locked for its own sake and not
    // because the whole header is.
    EXPECT_TRUE(w.LrText(10)->isEnabled());
}

TEST_F(DbSellOutWindow, ChangingTheWarehouseEmptiesEveryLinesArea)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A2"}});
    const long long dlv = delivery({{"M1", "5"}, {"M3", "1"}});
    KF_FrmSellOut &w = open({});
    w.setHeaderValue(0, QStringLiteral("FH%1").arg(dlv));
    w.FillFromSource();
    ASSERT_EQ(w.entry->lineCount(), 2);
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    typeCell(w, 2, QStringLiteral("005"), QStringLiteral("A2"));
    w.entry->HideCellEditors();
    // Makes sure that there is an area to lose; without it the empty cells below would prove
    // nothing.
    ASSERT_EQ(w.entry->cell(w.entry->rowOfLine(2), u"900"), QStringLiteral("A2"));
    // The warehouse without areas hides the area column: no area is left behind it.
    acceptWarehouse(w, QStringLiteral("02"));
    for (int n : {1, 2}) {
        EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(n), u"005"), QString()) << n;
        EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(n), u"900"), QString()) << n;
    }
    EXPECT_TRUE(w.WglrGrid->ColHidden(w.entry->colOf(u"005")));
    // The draft, from which the issue is saved, has to be free of the area too, not only the cells
    // shown.
    EXPECT_TRUE(w.draft().lines.at(0).area.isEmpty());
}

// Texts that a lenient reader would bend into a number must fail the save with a message naming
// line and column: 12abc could pass as 12, and 1e400 is beyond the range of a double. 1e15 and
// forty nines are numbers and are refused as well.
TEST_F(DbSellOutWindow, ANumberTheStoreCannotReadExactlyIsRefusedNotCoerced)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "10"}});
    KF_FrmSellOut &w = open({});
    w.setHeaderValue(0, QStringLiteral("FH%1").arg(dlv));
    w.FillFromSource();
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    w.entry->HideCellEditors();
    const int row = w.entry->rowOfLine(1);
    struct Case {
        const char *key;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"011", QStringLiteral("1e15"), QStringLiteral("(第 1 行分录)-实发数量必须为数字!")},
        {"011", QStringLiteral("abc"), QStringLiteral("(第 1 行分录)-实发数量必须为数字!")},
        {"011", QString(40, u'9'), QStringLiteral("(第 1 行分录)-实发数量必须为数字!")},
        {"008", QStringLiteral("12abc"), QStringLiteral("(第 1 行分录)-单价必须为数字!")},
        {"009", QStringLiteral("1e400"), QStringLiteral("(第 1 行分录)-金额必须为数字!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString before = w.entry->cell(row, QString::fromLatin1(c.key));
        // Setting the cell directly goes round the editor's own checks, so the refusal comes from
        // the store when it saves.
        w.entry->setCell(row, QString::fromLatin1(c.key), c.text);
        SellOutDraft d = w.draft();
        EXPECT_EQ(store().save(d).message, c.message);
        // The old text is put back so that each case has exactly one bad cell.
        w.entry->setCell(row, QString::fromLatin1(c.key), before);
    }
    // The refused saves leave nothing behind, neither a stored issue nor an issued quantity on the
    // delivery.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205'")).toInt(), 0);
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("0"));
}

// An area cell shows the area's name and keeps its code: the area picked
// by F2 is the one the line keeps, never the one whose code its name is; a
// text typed by hand is a code first. (Area names are unique.)
TEST_F(DbSellOutWindow, TheAreaPickedIsTheOneTheLineKeeps)
{
    KF_FrmSellOut &w = issueOverAreaNamedA1({{"M1", "100", "A1"}, {"M1", "100", "A2"}, {"M1", "100", "A4"}});
    ASSERT_EQ(w.entry->lineCount(), 1);
    const int row = w.entry->rowOfLine(1);
    struct Pick {
        const char *search, *shown, *kept;
    };
    // The order goes from A4 to A1 and back. A4 shows "A1" but must keep A4, although an area with
    // the code A1 has just been picked and is in stock as well.
    for (const Pick &p : {Pick{"A4", "A1", "A4"}, Pick{"A1", "货区A1", "A1"}, Pick{"A4", "A1", "A4"}}) {
        const QStringList listed = pickInCellLookup(*ui, w, 1, QStringLiteral("005"), QString::fromLatin1(p.search));
        EXPECT_TRUE(listed.contains(QString::fromLatin1(p.kept))) << listed.join(u',').toStdString();
        EXPECT_EQ(w.entry->cell(row, u"005"), QString::fromUtf8(p.shown)) << p.search;
        EXPECT_EQ(w.entry->cell(row, u"900"), QString::fromLatin1(p.kept)) << p.search;
    }
    // The cell already shows "A1", the name of A4. Typing A2 first makes the "A1" that follows a
    // real change, to be read as a code.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A2"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("A1"));
    EXPECT_EQ(w.entry->cell(row, u"900"), QStringLiteral("A1")); // typed: the code's own area
    EXPECT_EQ(w.entry->cell(row, u"005"), QStringLiteral("货区A1"));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// F2 in an area cell that shows the area it keeps opens on that area, by
// its code: the lookup, which lists areas by the start of their codes,
// lists it and stands on it, before the cell is left and after, even where
// the name shown is another area's code. A text typed over it starts the
// lookup as typed.
TEST_F(DbSellOutWindow, FTwoInAFilledAreaCellOpensOnTheAreaItKeeps)
{
    KF_FrmSellOut &w = issueOverAreaNamedA1({{"M1", "100", "A4"}});
    ASSERT_EQ(w.entry->lineCount(), 1);
    const int row = w.entry->rowOfLine(1);
    pickInCellLookup(*ui, w, 1, QStringLiteral("005"), QStringLiteral("A4"));
    ASSERT_EQ(w.entry->cell(row, u"900"), QStringLiteral("A4"));

    // 确定 at once takes the row the lookup stands on.
    QStringList listed;
    QString startedFrom;
    // Has to be called before each F2, as it prepares the reply to the next lookup. The list is
    // cleared so that an earlier lookup's rows cannot satisfy a later check.
    const auto answerLookup = [&] {
        listed.clear();
        chooseInNextLookup(*ui, QString(), listed, &startedFrom);
    };
    // Leaves the cell for a fresh editor before pressing F2. With typeOver the shown text is
    // selected first, so the "A" replaces it.
    const auto reopen = [&](bool typeOver) {
        answerLookup();
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(row, w.entry->colOf(u"005"));
        w.entry->ShowCellEditor();
        if (typeOver) {
            w.entry->Ydtext->selectAll();
            QTest::keyClicks(w.entry->Ydtext, QStringLiteral("A"));
        }
        QTest::keyClick(w.entry->Ydtext, Qt::Key_F2);
        // Brings the window back to the front after the lookup, so the keys and focus that follow
        // reach it.
        QApplication::setActiveWindow(&w);
    };
    reopen(false); // left, checked, shown again
    EXPECT_EQ(startedFrom, QStringLiteral("A4"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("A4")});
    answerLookup(); // picked again, not yet left
    // The editor is still open here and shows "A1". Starting from that text would have listed area
    // A1, so the code A4 has to come from what the cell keeps.
    QTest::keyClick(w.entry->Ydtext, Qt::Key_F2);
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(startedFrom, QStringLiteral("A4"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("A4")});
    QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    EXPECT_EQ(w.entry->cell(row, u"005"), QStringLiteral("A1"));
    EXPECT_EQ(w.entry->cell(row, u"900"), QStringLiteral("A4"));

    reopen(true); // typed over: as typed
    EXPECT_EQ(startedFrom, QStringLiteral("A"));
    // The typed "A" is the start of all three codes, so the kept A4 no longer narrows the list.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A4")}));
    w.entry->HideCellEditors();
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// A stored issue opens, and a new one fills from its delivery, in as many
// statements with twenty lines of twenty materials over two areas as with
// three: the lines' names are read together, not line by line.
TEST_F(DbSellOutWindow, OpeningAndFillingSendAsManyStatementsForManyLinesAsForFew)
{
    QVector<QByteArray> codes;
    QVector<ReceiptLine> stock;
    for (int i = 1; i <= 20; ++i) {
        codes << "X" + QByteArray::number(i).rightJustified(2, '0');
        conn().insertRow(QStringLiteral("gy_material"),
                         {{QStringLiteral("MNumber"), QString::fromLatin1(codes.last())},
                          {QStringLiteral("MName"), QStringLiteral("名") + QString::fromLatin1(codes.last())},
                          {QStringLiteral("issale"), 1}, {QStringLiteral("SaleInvCon1"), 1}, {QStringLiteral("SaleInvCon2"), 1}});
    }
    // Areas alternate: X01 lies in A1, X02 in A2 and so on. 10 of each is enough for the three
    // runs below, which issue 2 of a material each time.
    for (int i = 0; i < codes.size(); ++i)
        stock.append(ReceiptLine{codes.at(i).constData(), "10", i % 2 ? "A2" : "A1"});
    receipt(stock);
    Connection &c = Session::current().DataConnect();
    // Counts the statements the session's connection sends during one action, so preparing the
    // delivery or the draft does not enter into the figure.
    const auto sent = [&c](const std::function<void()> &act) {
        const unsigned long long before = c.statementCount();
        act();
        return c.statementCount() - before;
    };
    struct Sent {
        unsigned long long fill = 0, open = 0;
    };
    const auto issueOf = [&](int lines) {
        QVector<SourceLine> wanted;
        for (int i = 0; i < lines; ++i)
            wanted.append(SourceLine{codes.at(i).constData(), "2"});
        const long long dlv = delivery(wanted);
        Sent s;
        // The earlier window is closed before anything is counted, and the new one is opened
        // outside the count, which covers the filling alone.
        window_.reset();
        KF_FrmSellOut &w = open({});
        w.setHeaderValue(0, QStringLiteral("FH%1").arg(dlv));
        s.fill = sent([&] { w.FillFromSource(); });
        EXPECT_EQ(w.entry->lineCount(), lines);
        // The last line's name shows that names were read for the whole issue, so a low count
        // cannot come from lines left without one.
        EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(lines), u"002"), QStringLiteral("名") + QString::fromLatin1(codes.at(lines - 1)));
        SellOutDraft d = draft();
        // The stored issue is built through the store and not in the window, with areas set by
        // hand so that loading has to find the names of two.
        EXPECT_TRUE(store().fillFromSource(dlv, d));
        for (int i = 0; i < d.lines.size(); ++i)
            d.lines[i].area = QString::fromLatin1(i % 2 ? "A2" : "A1");
        const long long id = saved(d);
        window_.reset();
        DocumentOpen how;
        how.Str_CallParam = OpenMode::View;
        how.Lng_OpenBillID = id;
        s.open = sent([&] { open(how); });
        // The index of the last line is lines - 1: with 3 lines it is 2, even, so A1; with 20 it
        // is 19, odd, so A2.
        EXPECT_EQ(window_->entry->cell(window_->entry->rowOfLine(lines), u"005"),
                  lines % 2 ? QStringLiteral("货区A1") : QStringLiteral("货区A2"));
        return s;
    };
    issueOf(3); // what a session reads once is read
    // The counts are compared with each other and not with a fixed number, so a new statement is
    // fine as long as it is not sent once for each line.
    const Sent few = issueOf(3), many = issueOf(20);
    EXPECT_EQ(many.fill, few.fill);
    EXPECT_EQ(many.open, few.open);
}
