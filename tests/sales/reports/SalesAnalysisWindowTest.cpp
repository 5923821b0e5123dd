/*
 * Drives the sales analysis windows the way an operator would: the dispatcher opens a window by
 * its code, a scripted responder fills in and confirms the condition dialog, and the finished grid
 * is read back. The fixture sets up an operator, a session and a window registry around a test
 * database, and its helpers carry out the open, wait and read steps the tests share. The tests
 * then check conditions, captions, refusals, failed runs, totals, printed headings and golden
 * results. Answers must be scripted before the step that raises a dialog or message, because the
 * responder replies while that step is still running.
 */
#include "sales/reports/SalesAnalysisFixture.h"
#include "sales/reports/SalesAnalysisWindows.h"

#include "app/Dispatcher.h"
#include "core/Session.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "print/TextWidth.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ly;

// The analyses from the desktop, through their condition dialogs.
class DbSalesAnalysisWindows : public SalesAnalysisDbTest {
protected:
    // The order matters: the base fixture comes first because owner() and params() are used right
    // after it, and the session is filled in before SessionScope takes it. The windows are
    // registered before the registry scope is set up, so a test can dispatch a code at once.
    void SetUp() override
    {
        SalesAnalysisDbTest::SetUp();
        // Management: the analyses read every customer's lines.
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1'), QStringLiteral("管理层")});
        ui = std::make_unique<ScriptedResponder>();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // The condition dialogs take their default date from here: the market test finds
        // 2024-03-31 already in DateFrom. Changing it shifts the expected date labels and the
        // cases that use 2024-04-01 as a start beyond the range.
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerSalesAnalysisWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Undoes SetUp roughly backwards. Windows are closed and released while the session and its
    // connection still exist, and the base fixture goes last.
    void TearDown() override
    {
        // An entry is null when its window has already been destroyed, hence the test before
        // close().
        for (QWidget *w : opened_)
            if (w)
                w->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        SalesAnalysisDbTest::TearDown();
    }
    // Opens a window from the desktop with its dialog answered by `fill`;
    // OK, and the run when OK handed over.
    AnalysisReportWindow *open(const char *code, std::function<void(QueryDialog &)> fill)
    {
        // The handler stands in for the user. If the dialog is still visible after the click, OK
        // was refused, and Rejected is returned so that the call ends as a cancel; otherwise the
        // dialog's own result is passed on. This lets one helper serve both accepted and refused
        // conditions.
        ui->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<QueryDialog &>(d);
            fill(q);
            q.QdCommand->click();
            return q.isVisible() ? int(QDialog::Rejected) : q.result();
        });
        Dispatcher dispatcher;
        dispatcher.Zxxymk(QString::fromLatin1(code));
        auto *w = registry_.existing<AnalysisReportWindow>(QString::fromLatin1(code));
        // Null means no window of this code is registered as open, so callers assert on the result
        // before using it. The wait uses EXPECT because GoogleTest's ASSERT macros cannot be used
        // in a function that returns a value.
        if (w) {
            opened_ << w;
            EXPECT_TRUE(waitUntilRun(*w));
        }
        return w;
    }
    // Returns the texts below the fixed header rows, with the totals row as the last entry. The
    // key is looked up in the layout, so a test doesn't depend on where the column stands in the
    // grid.
    static QStringList column(const ListWindow &w, const char *key)
    {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    static bool hidden(const ListWindow &w, const char *key)
    {
        return w.CxbbGrid->ColHidden(w.gridLayout().ColOf(QString::fromLatin1(key)));
    }

    // Opens the analysis from the desktop and holds its whole result against
    // the golden file of its code.
    void expectGolden(const char *code, std::function<void(QueryDialog &)> fill)
    {
        // The messages are checked before the rows, so a refused or failed run shows its message
        // text and not just a mismatch of rows. The file name is built from the code, so each code
        // has one golden file and one set of conditions to match it.
        AnalysisReportWindow *w = open(code, std::move(fill));
        ASSERT_TRUE(w);
        EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
        test::expectGoldenRows(*w->CxbbGrid,
                               QStringLiteral("sales/reports/golden/%1.txt").arg(QString::fromLatin1(code)));
    }
    // The field number is captured by value because the returned function runs later, inside the
    // dialog. It must come from the enum of the query that will be opened; the end date is left at
    // the dialog's default.
    static std::function<void(QueryDialog &)> fromNewYear(int field)
    {
        return [field](QueryDialog &q) { q.LrText[field]->setValue(QStringLiteral("2024-01-01")); };
    }

    std::unique_ptr<ScriptedResponder> ui;
    // The session and the registry are declared before their scopes. Members are destroyed in
    // reverse order, so a scope still held at that point ends before the object it was given.
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QVector<QPointer<QWidget>> opened_;
};

TEST_F(DbSalesAnalysisWindows, MarketRunsFromTheDesktopWithADepartmentTypedByName)
{
    using Q = SalesPeriodQuery;
    auto *w = open("Xs_A_MarketAnalysis", [](QueryDialog &q) {
        EXPECT_EQ(q.text(Q::DateFrom), QStringLiteral("2024-03-31"));
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
        // A name typed without its code: OK finds the code by the field's check.
        q.LrText[Q::Department]->setValue(QStringLiteral("B销售二部"));
    });
    ASSERT_TRUE(w);
    EXPECT_TRUE(ui->messages().isEmpty());
    // One customer has sales under this department, so the totals row repeats its figures: the
    // share in 003 is 100.00 in both rows.
    EXPECT_EQ(column(*w, "001"), (QStringList{"B乙汽车", "合计"}));
    EXPECT_EQ(column(*w, "003"), (QStringList{"100.00", "100.00"}));
    EXPECT_EQ(column(*w, "010"), (QStringList{"", ""}));
    EXPECT_EQ(w->Lbl_Xslabel[0]->text(), QStringLiteral("B销售二部"));
    EXPECT_EQ(w->Lbl_Xslabel[4]->text(), QStringLiteral("2024-03-01—2024-03-31"));

    // The preview repeats the condition line, each piece padded to its
    // display width ("—" and the Chinese characters count two).
    test::RecordingPrinters printers;
    QStringList texts;
    // Takes the texts out while the preview exists, then dismisses it. The lambda writes to a
    // local by reference, so the dialog has to run within trigger() below.
    ui->onDialog([&](QDialog &d) {
        texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    w->action(QStringLiteral("yl"))->trigger();
    // The date piece is 5 + 10 + 2 + 10 = 27 columns wide and gets 3 blanks to reach 30. The
    // department piece is 5 + 1 + 8 = 14 wide and gets 11 to reach 25.
    const QString want = QStringLiteral("日期:2024-03-01—2024-03-31   部门:B销售二部           销售类型:");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(want); }))
        << texts.join(u'|').toStdString();
}

TEST_F(DbSalesAnalysisWindows, GoodsAgeCaptionsItsBracketsAndHidesThoseNotInUse)
{
    using Q = Xs_A_WareAnalysisQuery;
    auto *w = open("Xs_A_WareAnalysis", [](QueryDialog &q) {
        // With just the first limit filled in here, the top bracket starts at 30 days, which is
        // what the caption of 017 below must say.
        q.LrText[Q::Limit1]->setValue(QStringLiteral("30"));
        q.Opt_Check[1]->setChecked(true); // 客户
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(column(*w, "002"), (QStringList{"A甲电子", "B乙汽车", "C丙科技", "合计"}));
    // An amount of nothing shows as an empty cell, not as 0, and the total still adds up: 79.1 +
    // 11.3 = 90.4.
    EXPECT_EQ(column(*w, "011"), (QStringList{"79.1", "", "11.3", "90.4"}));
    EXPECT_EQ(w->CxbbGrid->TextMatrix(0, w->gridLayout().ColOf(u"017")), QStringLiteral("30天以上"));
    // Choosing 客户 swaps the leading column: 002 with the customers is shown and 001 is hidden.
    EXPECT_TRUE(hidden(*w, "001"));
    EXPECT_FALSE(hidden(*w, "002"));
    EXPECT_TRUE(hidden(*w, "013"));
    EXPECT_TRUE(hidden(*w, "016"));
    EXPECT_FALSE(w->design().waitWindow) << "the goods age runs without the wait window";
}

TEST_F(DbSalesAnalysisWindows, OkRefusesMissingDatesAndLimitsThatDoNotRise)
{
    struct Case {
        const char *code;
        std::function<void(QueryDialog &)> fill;
        const char *message;
    };
    using W = Xs_A_WareAnalysisQuery;
    using R = Xs_A_RiseAnalysisQuery;
    // Builds a fill function for three age limits. The pointers are captured as they are, which
    // holds because the arguments are string literals and live as long as the program.
    const auto limits = [](const char *a, const char *b, const char *c) {
        return [=](QueryDialog &q) {
            q.LrText[W::Limit1]->setValue(QString::fromLatin1(a));
            q.LrText[W::Limit2]->setValue(QString::fromLatin1(b));
            q.LrText[W::Limit3]->setValue(QString::fromLatin1(c));
        };
    };
    // Limits must rise strictly, so 30 followed by 30 is refused, and a gap such as 30, empty, 90
    // is refused at the empty one. The clear case sends a press without a release, so it relies on
    // the button acting on the press.
    const Case cases[] = {
        {"Xs_A_WareAnalysis", limits("", "", ""), "货龄1不能为空!"},
        {"Xs_A_WareAnalysis", limits("30", "30", ""), "货龄2不能小于等于货龄1!"},
        {"Xs_A_WareAnalysis", limits("30", "60", "60"), "货龄3不能小于等于货龄2!"},
        {"Xs_A_WareAnalysis", limits("30", "", "90"), "货龄2不能为空!"},
        {"Xs_A_WareAnalysis", [](QueryDialog &q) { QTest::mousePress(q.Cmd_Clear, Qt::LeftButton); }, "日期不能为空!"},
        {"Xs_A_RiseAnalysis", [](QueryDialog &q) { q.LrText[R::DateFrom]->setValue(QString()); }, "日期(起)不能为空!"},
        {"Xs_A_RiseAnalysis", [](QueryDialog &q) { q.LrText[R::DateFrom]->setValue(QStringLiteral("2024-04-01")); },
         "日期范围应由小到大!"},
        {"Xs_A_FlowAnalysis", [](QueryDialog &q) { q.LrText[0]->setValue(QStringLiteral("2024-04-01")); },
         "查询日期范围应由小到大!"},
        {"Xs_A_MarketAnalysis", [](QueryDialog &q) { q.LrText[2]->setValue(QStringLiteral("不存在的部门")); },
         "此部门不存在!"},
    };
    for (const Case &c : cases) {
        // Messages pile up over the loop, so each case is measured from the count before it.
        // Exactly one more is expected: checking stops at the first fault.
        const qsizetype before = ui->messages().size();
        // The message box appears while open() is still clicking OK, so its answer has to be ready
        // beforehand.
        ui->answer(ResultOk);
        auto *w = open(c.code, c.fill);
        ASSERT_TRUE(w) << c.code;
        ASSERT_EQ(ui->messages().size(), before + 1) << c.message;
        EXPECT_EQ(ui->messages().last().text, QString::fromUtf8(c.message));
        // A refused condition must not start a run: the grid holds its header rows and nothing
        // else, not even a totals row.
        EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows()) << c.message;
    }
}

TEST_F(DbSalesAnalysisWindows, AFailedRunSaysSoAndKeepsTheEarlierRows)
{
    using Q = Xs_A_WareAnalysisQuery;
    auto *w = open("Xs_A_WareAnalysis", [](QueryDialog &q) { q.LrText[Q::Limit1]->setValue(QStringLiteral("30")); });
    ASSERT_TRUE(w);
    const QStringList before = column(*w, "001");
    // The count includes the totals row. It also ensures that the later comparison isn't between
    // two empty lists.
    ASSERT_EQ(before.size(), 4);

    // Makes the next run fail in the database and not in the dialog, since the limit of 60 entered
    // below is valid and passes OK.
    executeAsOwner(QStringLiteral("DROP VIEW Xs_V_WareAnalysis"));
    ui->answer(ResultOk);
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<QueryDialog &>(d);
        q.LrText[Q::Limit1]->setValue(QStringLiteral("60"));
        q.QdCommand->click();
        return q.result();
    });
    w->action(QStringLiteral("cx"))->trigger();
    EXPECT_TRUE(waitUntilRun(*w));
    EXPECT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(column(*w, "001"), before);
    // The second run asked for 60 days. The caption must still say 30, because the rows kept in
    // the grid were computed with that limit.
    EXPECT_EQ(w->CxbbGrid->TextMatrix(0, w->gridLayout().ColOf(u"017")), QStringLiteral("30天以上"));
}

// Every analysis: it shows the result of the moment its run began, whatever
// another workstation delivers and invoices meanwhile, and its totals row
// adds the cells shown in each figure column (shares and growths are no sums).
TEST_F(DbSalesAnalysisWindows, EveryAnalysisShowsOneResultThatAddsUp)
{
    int saved = 0;
    // An audited delivery of 03-20 to A甲电子 and its invoice of 03-21.
    const auto save = [&] {
        // The counter is shared by all cases through the reference capture, so no call reuses an
        // id: the first gives 21 with codes K21 and V21, the next 22.
        const int id = 20 + ++saved;
        conn().insertRow(QStringLiteral("Xs_ConsignBillMain"),
                         {{"ConsignBillMainID", id}, {"ConsignCode", QStringLiteral("K%1").arg(id)},
                          {"ConsignDate", QDate(2024, 3, 20)}, {"kjyear", 2024}, {"period", 3}, {"BillType", 0},
                          {"SellTypeCode", "S1"}, {"cusCode", "C1"}, {"deptCode", "D1"}, {"personCode", "P1"},
                          {"Checker", QStringLiteral("张经理")}});
        conn().insertRow(QStringLiteral("Xs_ConsignBillSub"),
                         {{"ConsignBillMainID", id}, {"ConsignBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "3"},
                          {"consignMoney", "30"}, {"capitalMoney", "30"}, {"wholeMoney", "33.9"},
                          {"capitalWhole", "33.9"}, {"consultcost", "6"}});
        // Invoices 2 of the 3 delivered, 22.6 out of 33.9, so each call leaves 1 piece worth 11.3
        // delivered but not invoiced. Both the invoiced and the open amounts therefore move if a
        // run picks up the new rows.
        conn().insertRow(QStringLiteral("Xs_InvoiceBillMain"),
                         {{"InvoiceBillMainID", id}, {"InvoiceCode", QStringLiteral("V%1").arg(id)}, {"InvoiceType", 0},
                          {"ReturnFlag", 0}, {"InvoiceDate", QDate(2024, 3, 21)}, {"kjyear", 2024}, {"period", 3},
                          {"cusCode", "C1"}, {"SellTypeCode", "S1"}, {"deptCode", "D1"}, {"personCode", "P1"},
                          {"Checker", QStringLiteral("张经理")}});
        conn().insertRow(QStringLiteral("Xs_InvoiceBillSub"),
                         {{"InvoiceBillMainID", id}, {"InvoiceBillSubID", 1}, {"wareCode", "M1"}, {"quantity", "2"},
                          {"InvoiceMoney", "20"}, {"capitalMoney", "20"}, {"taxMoney", "2.6"}, {"capitalTax", "2.6"},
                          {"wholeMoney", "22.6"}, {"capitalWhole", "22.6"}});
        // Ties the invoice line to the delivery line with the quantity and money it covers; these
        // must agree with the invoice line above.
        conn().insertRow(QStringLiteral("Xs_Invoice_Consign"),
                         {{"InvoiceBillMainID", id}, {"LinkNo", 1}, {"InvoiceBillSubid", 1}, {"ConsignBillMainID", id},
                          {"ConsignBillSubID", 1}, {"warecode", "M1"}, {"Quantity", "2"}, {"Money", "22.6"},
                          {"CapMoney", "22.6"}});
    };
    const auto from = [](int field) {
        return [field](QueryDialog &q) { q.LrText[field]->setValue(QStringLiteral("2024-01-01")); };
    };
    struct Case {
        const char *code;
        std::function<void(QueryDialog &)> fill;
        QStringList figures; // the columns the totals row sums
    };
    // The keys are layout keys of each analysis. A summed column is checked here only if its key
    // is listed.
    const Case cases[] = {
        {"Xs_A_MarketAnalysis", from(SalesPeriodQuery::DateFrom), {"002", "004", "006", "008", "010"}},
        {"Xs_A_FlowAnalysis", from(SalesPeriodQuery::DateFrom), {"004", "006", "008", "010"}},
        {"Xs_A_FrameAnalysis", from(SalesPeriodQuery::DateFrom),
         {"007", "009", "011", "013", "015", "017", "019", "021", "023"}},
        {"Xs_A_WareAnalysis",
         [](QueryDialog &q) {
             q.LrText[Xs_A_WareAnalysisQuery::Limit1]->setValue(QStringLiteral("15"));
             q.LrText[Xs_A_WareAnalysisQuery::Limit2]->setValue(QStringLiteral("30"));
         },
         {"008", "009", "010", "011", "013", "015", "017"}},
        {"Xs_A_RiseAnalysis", from(Xs_A_RiseAnalysisQuery::DateFrom),
         {"008", "009", "010", "011", "012", "013", "014", "015", "016", "017", "023", "024", "025", "026", "027"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.code);
        AnalysisReportWindow *w = open(k.code, k.fill);
        ASSERT_TRUE(w);
        // Small slices split the run into many steps, which gives the saves more chances to fall
        // in the middle of it. This must be set before expectOneResult drives the window.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.code);
        const Grid &g = *w->CxbbGrid;
        QVector<int> data, cols;
        // Stops one row short because the last row holds the totals and would otherwise be added
        // to itself.
        for (int r = g.FixedRows(); r < g.Rows() - 1; ++r)
            data << r;
        for (const QString &key : k.figures)
            cols << w->gridLayout().ColOf(key);
        // With a single data row the totals would merely copy it and the sum check would prove
        // little.
        ASSERT_GE(data.size(), 2);
        test::expectColumnSums(g, data, g.Rows() - 1, cols, k.code);
    }
    EXPECT_TRUE(ui->messages().isEmpty());
}

// Each of the five analyses offers 保存格式 and 默认列宽 alone on its format
// toolbar and prints two condition lines, each led by two blanks, the
// pieces padded to 30, 25, 20 and 20, and to 30, 25 and 20.
TEST_F(DbSalesAnalysisWindows, FormatButtonsAndTheTwoLinePrintedHeading)
{
    const struct {
        const char *name, *caption, *second;
    } windows[] = {{"Xs_A_MarketAnalysis", "市场分析", "行业:"}, {"Xs_A_FlowAnalysis", "货物流向分析", "行业:"},
                   {"Xs_A_FrameAnalysis", "销售结构分析", "行业:"},  {"Xs_A_WareAnalysis", "货龄分析", "客户:"},
                   {"Xs_A_RiseAnalysis", "增长分析", "客户:"}};
    for (const auto &c : windows) {
        SCOPED_TRACE(c.name);
        // The window is built directly, without dispatcher or dialog, as only its toolbar and
        // heading are of interest. The derived struct makes printedHeading callable from the test.
        struct Analysis : SalesAnalysisWindow {
            using SalesAnalysisWindow::SalesAnalysisWindow;
            using SalesAnalysisWindow::printedHeading;
        } w(c.name, c.caption);
        QStringList format;
        for (const QAction *a : w.GsToolbar->actions())
            if (!a->isSeparator())
                format << a->text();
        EXPECT_EQ(format, (QStringList{QStringLiteral("保存格式"), QStringLiteral("默认列宽")}));

        // Only the date and the department get a text. The other pieces consist of a caption
        // alone, so their widths must come from the padding.
        w.Lbl_Xslabel.at(4)->setText(QStringLiteral("2024-03-01"));
        w.Lbl_Xslabel.at(0)->setText(QStringLiteral("销售1部"));
        const QVector<ReportLine> heading = w.printedHeading();
        ASSERT_EQ(heading.size(), 2);
        const QString line1 = heading.at(0).text, line2 = heading.at(1).text;
        EXPECT_TRUE(line1.startsWith(QStringLiteral("  日期:2024-03-01 "))) << line1.toStdString();
        // Measures what stands before a caption, in display columns and not characters: 2 blanks +
        // 30 = 32. If the caption were missing, indexOf would give -1 and left(-1) the whole line,
        // 97 wide, so the check would fail as well.
        EXPECT_EQ(DisplayWidth(line1.left(line1.indexOf(QStringLiteral("部门:销售1部")))), 2 + 30);
        EXPECT_EQ(DisplayWidth(line1.left(line1.indexOf(QStringLiteral("销售类型:")))), 2 + 30 + 25);
        EXPECT_EQ(DisplayWidth(line1.left(line1.indexOf(QStringLiteral("销售员:")))), 2 + 30 + 25 + 20);
        EXPECT_EQ(DisplayWidth(line1), 2 + 30 + 25 + 20 + 20);
        EXPECT_TRUE(line2.startsWith(QStringLiteral("  ") + QString::fromUtf8(c.second))) << line2.toStdString();
        EXPECT_EQ(DisplayWidth(line2.left(line2.indexOf(QStringLiteral("地区:")))), 2 + 30);
        EXPECT_EQ(DisplayWidth(line2.left(line2.indexOf(QStringLiteral("货物编码:")))), 2 + 30 + 25);
        // The last piece is padded too, so the second line is 77 wide even where its conditions
        // are empty.
        EXPECT_EQ(DisplayWidth(line2), 2 + 30 + 25 + 20);
        for (const ReportLine &l : heading)
            EXPECT_EQ(l.kind, 0);
    }
}

// Each analysis's whole result, as it shows.
TEST_F(DbSalesAnalysisWindows, MarketGoldenRows)
{
    expectGolden("Xs_A_MarketAnalysis", fromNewYear(SalesPeriodQuery::DateFrom));
}

TEST_F(DbSalesAnalysisWindows, FlowGoldenRows)
{
    expectGolden("Xs_A_FlowAnalysis", fromNewYear(SalesPeriodQuery::DateFrom));
}

TEST_F(DbSalesAnalysisWindows, StructureGoldenRows)
{
    expectGolden("Xs_A_FrameAnalysis", fromNewYear(SalesPeriodQuery::DateFrom));
}

TEST_F(DbSalesAnalysisWindows, GoodsGoldenRows)
{
    // The first limit has to be filled in, or OK refuses with 货龄1不能为空!. The third is left alone,
    // so the golden file belongs to the limits 15 and 30.
    expectGolden("Xs_A_WareAnalysis", [](QueryDialog &q) {
        q.LrText[Xs_A_WareAnalysisQuery::Limit1]->setValue(QStringLiteral("15"));
        q.LrText[Xs_A_WareAnalysisQuery::Limit2]->setValue(QStringLiteral("30"));
    });
}

TEST_F(DbSalesAnalysisWindows, GrowthGoldenRows)
{
    // Growth has a query type of its own, so the field number is taken from that one and not from
    // SalesPeriodQuery.
    expectGolden("Xs_A_RiseAnalysis", fromNewYear(Xs_A_RiseAnalysisQuery::DateFrom));
}
