/*
 * Drives the sales issue window, its list and its query dialog, and checks the messages, cells and
 * database figures that result. One fixture fills a session and opens the issue window on it; a
 * second builds on that and adds the window registry for the list. Where a message is expected,
 * the test queues a reply with ui->answer() before the action that raises it, then reads the text
 * as the last of ui->texts(). Documents are prepared through the store fixture, whose database the
 * session also opens.
 */
#include "warehouse/SellOutFixture.h"

#include "core/CodeLookup.h"
#include "core/Session.h"
#include "warehouse/SellOutList.h"
#include "warehouse/SellOutWindow.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

using namespace ly;

// The sales issue window on the issue fixture, with a logged-in session of
// operator 001 on 2024-04-15.
class DbSellOutWindow : public SellOutDbTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because params() and context() are read from it. The scope
        // is made last, when the session already holds its connection, operator, options and
        // decimals.
        SellOutDbTest::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张仓管");
        session_.params.StockOptions = context().stockOptions;
        session_.params.Int_QuantityDecimals = 2;
        session_.params.Int_PriceDecimals = 2;
        session_.params.Int_AmountDecimals = 2;
        scope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Reverse order of the set-up: the window goes while its session is still in scope and
        // connected, and the base fixture is torn down last.
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        SellOutDbTest::TearDown();
    }

    // The open parameters must be set before show(). The returned reference is good until the next
    // open() or TearDown(), which destroy the window. EXPECT is used because a GoogleTest ASSERT
    // cannot stand in a function that returns a value.
    KF_FrmSellOut &open(const DocumentOpen &how)
    {
        window_ = std::make_unique<KF_FrmSellOut>();
        window_->setWindowParams(how);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    // Types as an operator does: the first character goes to the grid and opens the editor, the
    // rest goes to Ydtext, and Return commits. For "12" the grid gets 1 and the editor gets 2. The
    // text must not be empty, since its first character is read unconditionally.
    void typeCell(KF_FrmSellOut &w, int line, const QString &code, const QString &text)
    {
        w.WglrGrid->setFocus();
        w.entry->selectQuietly(w.entry->rowOfLine(line), w.entry->colOf(code));
        QTest::keyClick(w.WglrGrid, text.at(0).toLatin1());
        QTest::keyClicks(w.entry->Ydtext, text.mid(1));
        QTest::keyClick(w.entry->Ydtext, Qt::Key_Return);
    }

    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<KF_FrmSellOut> window_;
};

TEST_F(DbSellOutWindow, ANewIssueIsGatedByItsWarehouseRestartsOnAColourAndSavesACopiedDelivery)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "30"}});
    KF_FrmSellOut &w = open({});
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.OptBlue->isChecked());
    EXPECT_TRUE(w.OptRed->isEnabled());
    // The area takes two columns: 005 shows the name, and the hidden 900 keeps the code.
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
    // Back to blue before the source is filled in, because a red issue takes returns and not
    // deliveries.
    QTest::mouseClick(w.OptBlue, Qt::LeftButton);
    EXPECT_TRUE(w.OptBlue->isChecked());

    const QString code =
        conn().scalar(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"), {dlv})
            .toString();
    // Only the delivery number is entered. FillFromSource brings the warehouse and customer codes
    // into the header tags, which is why the grid can be entered afterwards without typing a
    // warehouse.
    w.setHeaderValue(0, code);
    w.FillFromSource();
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
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("200"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("您要出库的数量大于现存量,现存量为:100"));
    // The refused 200 leaves the editor open. It must be closed first, because typeCell sends its
    // first key to the grid.
    w.entry->HideCellEditors();
    typeCell(w, 1, QStringLiteral("011"), QStringLiteral("12"));
    EXPECT_EQ(w.entry->cell(row, u"011"), QStringLiteral("12"));

    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(2));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
    EXPECT_FALSE(w.OptRed->isEnabled());
    // 100 - 12 = 88; the delivery asked for 30, and only the 12 really issued count against it.
    EXPECT_EQ(stock("M1"), QStringLiteral("88"));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("12"));

    // The stock of the cursor's line counts the issue's own line back.
    w.entry->selectQuietly(row, w.entry->colOf(u"011"));
    ui->answer(ResultOk);
    // The stock is 88 by now, and adding this line's 12 gives the 100 that the line could draw on.
    w.mnuNowQuan->trigger();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("仓库:成品库,货区:货区A1,物料:M1,现存量为:100"));

    // Audited: neither edited nor deleted.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("shsh"));
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("xg"));
    EXPECT_EQ(ui->texts().last(), QStringLiteral("该单据已审核确认,不能修改或删除!"));
    EXPECT_EQ(w.operStatus(), QStringLiteral("1"));
}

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
    // The window shows a red quantity without its sign, as it was entered.
    EXPECT_EQ(w.entry->cell(w.entry->rowOfLine(1), u"011"), QStringLiteral("4"));
    EXPECT_FALSE(w.button(QStringLiteral("xg"))->isEnabled());
    EXPECT_FALSE(w.button(QStringLiteral("sc"))->isEnabled());
    EXPECT_FALSE(w.LrText(1)->isEnabled());
    EXPECT_FALSE(w.canEnterGrid());
}

// The list and its query dialog on the same session, through the registry.
class DbSellOutList : public DbSellOutWindow {
protected:
    void SetUp() override
    {
        DbSellOutWindow::SetUp();
        registerSellOutListWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    void TearDown() override
    {
        // The list goes before the registry scope, and windows still alive in the registry are
        // released before the base closes the connection they work on.
        list_.reset();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        DbSellOutWindow::TearDown();
    }
    // Reads one column from top to bottom, skipping the fixed heading rows. The key "id" stands
    // for grid column 0, which is read directly; other keys are looked up in the grid layout.
    QStringList column(const QString &key) const
    {
        QStringList out;
        const Grid &g = *list_->CxbbGrid;
        const int c = key == u"id" ? 0 : list_->gridLayout().ColOf(key);
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }

    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    std::unique_ptr<KF_FrmSellOutList> list_;
};

TEST_F(DbSellOutList, TheListShowsIssueLinesByItsConditionsAndRedIssuesInRed)
{
    receipt({{"M1", "100", "A1"}, {"M3", "100", "A2"}});
    SellOutDraft blue = draft();
    blue.lines = {line("M1", "10"), line("M3", "20", "A2")};
    const long long b = saved(blue);
    SellOutDraft red = draft(true);
    red.lines = {line("M1", "4")};
    const long long r = saved(red);
    ASSERT_TRUE(store().audit(b));

    list_ = std::make_unique<KF_FrmSellOutList>();
    list_->show();
    QueryDialog *q = list_->queryDialog();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(KF_FrmSellOutQuery::DateFrom), QStringLiteral("2024-04-15"));
    list_->Sub_Query(0);
    // One row per issue line, so the blue issue's id comes twice and the red one's once.
    EXPECT_EQ(column(QStringLiteral("id")),
              (QStringList{QString::number(b), QString::number(b), QString::number(r)}));
    // Unlike the issue window, the list shows the red quantity with its minus sign.
    EXPECT_EQ(column(QStringLiteral("011")), (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("-4")}));
    const Grid &g = *list_->CxbbGrid;
    const int first = g.FixedRows(), c = list_->gridLayout().ColOf(u"003");
    EXPECT_EQ(g.CellForeColor(first + 2, c), QColor(255, 0, 0));
    EXPECT_NE(g.CellForeColor(first, c), QColor(255, 0, 0));

    // Conditions: one material; the audited issues; ranges run from small to large.
    q->field(KF_FrmSellOutQuery::Material)->setValue(QStringLiteral("M1"));
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("006")), (QStringList{QStringLiteral("M1"), QStringLiteral("M1")}));
    // The material condition still holds, so of the audited blue issue only its M1 line is left
    // and the id comes once.
    q->Opt_Check[2]->setChecked(true);
    list_->Sub_Query(0);
    EXPECT_EQ(column(QStringLiteral("id")), (QStringList{QString::number(b)}));
    q->field(KF_FrmSellOutQuery::QuantityFrom)->setValue(QStringLiteral("5"));
    q->field(KF_FrmSellOutQuery::QuantityTo)->setValue(QStringLiteral("3"));
    ui->answer(ResultOk);
    EXPECT_FALSE(q->CheckQueryRanges());
    EXPECT_EQ(ui->texts().last(), QStringLiteral("查询数量范围应由小到大!"));
}

TEST_F(DbSellOutWindow, LookupsAreNarrowedByTheColourAndTheWarehouse)
{
    const long long dlv = delivery({{"M1", "3"}});
    const long long ret = delivery({{"M1", "-3"}}, true);
    KF_FrmSellOut &w = open({});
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
    // The warehouse is set after the colour click, since that click restarts the issue and empties
    // the header. The area lookup then narrows by the code 01, not by the displayed name.
    w.setHeaderValue(1, QStringLiteral("成品库"), QStringLiteral("01"));
    EXPECT_EQ(codes(w.gridLookupQuery(w.entry->colOf(u"005"))), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
}
