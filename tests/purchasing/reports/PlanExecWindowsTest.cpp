/*
 * Drives the plan reports as an operator would: the dispatcher takes a desktop code, a query
 * dialog opens, its OK starts the report's Timer1, and the run fills the grid. ScriptedResponder
 * answers dialogs and messages, so a test must queue its handler or answer before the call that
 * brings them up, and must settle a report before reading its grid. The fixture supplies the
 * session, the window registry and the business date of 16 April 2024, from which the dialogs take
 * the year and month they propose.
 */
#include "purchasing/reports/PlanExecFixture.h"

#include "purchasing/reports/PlanExecReportWindows.h"
#include "app/DispatchTable.h"
#include "app/Dispatcher.h"
#include "app/WindowRegistry.h"
#include "core/Session.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "purchasing/reports/ReceiptNoticeReports.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "support/Waiting.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace ly;

// The reports from the desktop, through their dialogs.
class DbPlanExecWindows : public DbPlanExec {
protected:
    // The session and the registry are made current only once they are filled, and both before a
    // test opens its first window.
    void SetUp() override
    {
        DbPlanExec::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('001', '张经理', '0')"));
        // The four codes are the desktop entries the tests dispatch, granted to operator 001, who
        // becomes the session's operator below.
        grantRights(QStringLiteral("001"), {QStringLiteral("Cg_hzgl"), QStringLiteral("Cg_mxgl"), QStringLiteral("Cg_hzcx"),
                                            QStringLiteral("Cg_zjys")});
        // The reports read through this connection, while the fixture's writers use conn(). That
        // lets a test change data beside a running report.
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPlanExecWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Undoes SetUp in reverse: windows close while the registry, the session and the responder
    // still exist, then the scopes end, and the database connection closes before the base class
    // cleans up.
    void TearDown() override
    {
        for (const QString &kind : {QStringLiteral("Cg_PurPlanExecThingSum"), QStringLiteral("Cg_PurPlanExecThing"),
                                    QStringLiteral("Cg_PurPlanExecTotal"), QStringLiteral("Cg_FundCmptList")})
            if (QWidget *w = registry_.existing(kind))
                w->close();
        registryScope_.reset();
        // Takes care of whatever kinds are still live after the reports have closed.
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        DbPlanExec::TearDown();
    }
    template <class W> W *report(const char *kind) { return registry_.existing<W>(QString::fromLatin1(kind)); }
    // The grid's texts of one column key, data rows only.
    static QStringList column(ListWindow &w, const char *key)
    {
        // Columns are looked up by their key in the grid layout and not by position, so a moved
        // column does not disturb the tests. FixedRows() skips the heading rows.
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    // A started report fills its grid later, from the event loop, so reading it straight after OK
    // would find the old rows or none.
    template <class W> static void settle(W *w)
    {
        EXPECT_TRUE(waitUntilRun(*w));
    }

    // Opens the report from the desktop for April 2024 (the year and month
    // fields given) and holds its rows against the golden file of its name.
    void expectGolden(const char *code, const char *kind, int year, int month)
    {
        // Queued before the dispatch because the dialog runs inside that call. Year and month are
        // positions in LrText, which differ between dialogs, so the caller passes them.
        ui->onDialog([year, month](QDialog &d) {
            auto &q = dynamic_cast<QueryDialog &>(d);
            q.LrText[year]->setValue(QStringLiteral("2024"));
            q.LrText[month]->setValue(QStringLiteral("4"));
            q.QdCommand->click();
            return q.result();
        });
        // A failed ASSERT leaves only this helper, not the test that called it; the golden tests
        // therefore have nothing after the call.
        ASSERT_EQ(dispatcher_.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        auto *w = report<ReportWindow>(kind);
        ASSERT_TRUE(w);
        settle(w);
        // A message during the run is reported with its text before the rows are compared.
        EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
        test::expectGoldenRows(*w->CxbbGrid,
                               QStringLiteral("purchasing/reports/golden/%1.txt").arg(QString::fromLatin1(kind)));
    }

    // Members are destroyed in reverse order, so each scope goes before the session or registry it
    // was built from, even where TearDown has not reset it.
    std::unique_ptr<ScriptedResponder> ui;
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    Dispatcher dispatcher_;
};

// One dialog serves both reports: it keeps what was typed for the one as
// the start of the other, and its OK starts the report that showed it last.
TEST_F(DbPlanExecWindows, TheSharedDialogStartsTheReportItServesAndKeepsItsConditions)
{
    QString year, month;
    // The captured texts are checked after the dispatch returns, when the dialog has already
    // closed.
    ui->onDialog([&](QDialog &d) {
        auto &q = dynamic_cast<Cg_PlanExecThingQuery &>(d);
        year = q.text(Cg_PlanExecThingQuery::Year);
        month = q.text(Cg_PlanExecThingQuery::Month);
        EXPECT_EQ(q.optionChosen(Cg_PlanExecThingQuery::Urgency), 0);
        EXPECT_EQ(helpContextOf(&q), 110300601);
        q.QdCommand->click();
        return q.result();
    });
    ASSERT_EQ(dispatcher_.Zxxymk(QStringLiteral("Cg_hzgl")), DispatchOutcome::Done);
    auto *sum = report<Cg_PurPlanExecThingSum>("Cg_PurPlanExecThingSum");
    ASSERT_TRUE(sum);
    settle(sum);
    EXPECT_EQ(year, QStringLiteral("2024"));
    EXPECT_EQ(month, QStringLiteral("4"));
    // The summary's keys read here are 001 material, 005 planned, 006 ordered and 008 planned less
    // notified: for M1 15 - 7 = 8, for M2 8 - 3 = 5.
    EXPECT_EQ(column(*sum, "001"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(column(*sum, "006"), (QStringList{QStringLiteral("12"), QStringLiteral("3")}));
    EXPECT_EQ(column(*sum, "008"), (QStringList{QStringLiteral("8"), QStringLiteral("5")}));
    EXPECT_EQ(sum->Lbl_Xslabel[1]->text(), QStringLiteral("4"));

    // The detail from the desktop: April is still typed; emptied, every period counts.
    ui->onDialog([&](QDialog &d) {
        auto &q = dynamic_cast<Cg_PlanExecThingQuery &>(d);
        EXPECT_EQ(q.text(Cg_PlanExecThingQuery::Month), QStringLiteral("4"));
        EXPECT_EQ(helpContextOf(&q), 110300601); // chosen once, when it loaded
        // Both changes are needed to reach PL2: it is the only urgent plan, and it lies in May, so
        // with April still typed the result would be empty.
        q.LrText[Cg_PlanExecThingQuery::Month]->setValue(QString());
        q.Opt_Check[2]->setChecked(true); // 紧急
        q.QdCommand->click();
        return q.result();
    });
    ASSERT_EQ(dispatcher_.Zxxymk(QStringLiteral("Cg_mxgl")), DispatchOutcome::Done);
    auto *detail = report<Cg_PurPlanExecThing>("Cg_PurPlanExecThing");
    ASSERT_TRUE(detail);
    settle(detail);
    EXPECT_EQ(column(*detail, "001"), QStringList{QStringLiteral("PL2")});
    // PL2 planned 4 and was notified of 4, so nothing is outstanding.
    EXPECT_EQ(column(*detail, "010"), QStringList{QStringLiteral("0")});
    // Both reports are open now, and the OK given for the detail must not disturb the rows of the
    // summary.
    EXPECT_EQ(column(*sum, "006"), (QStringList{QStringLiteral("12"), QStringLiteral("3")})); // not run again

    // 查询 of the summary: its OK starts the summary again.
    ui->onDialog([&](QDialog &d) {
        auto &q = dynamic_cast<Cg_PlanExecThingQuery &>(d);
        // Mode 1 is the summary's; asking from the summary must switch the dialog back from the
        // detail it served last.
        EXPECT_EQ(q.mode(), 1);
        q.QdCommand->click();
        return q.result();
    });
    sum->runAction(QStringLiteral("cx"));
    settle(sum);
    // The empty month and the urgent choice typed for the detail still hold, so the summary
    // shrinks to the 4 of M1 in PL2.
    EXPECT_EQ(column(*sum, "005"), QStringList{QStringLiteral("4")});

    // Closing either report unloads the dialog: the next showing starts afresh.
    detail->close();
    ui->onDialog([&](QDialog &d) {
        auto &q = dynamic_cast<Cg_PlanExecThingQuery &>(d);
        month = q.text(Cg_PlanExecThingQuery::Month);
        EXPECT_EQ(q.optionChosen(Cg_PlanExecThingQuery::Urgency), 0);
        // Cancelled, as only the values the dialog opens with matter here.
        return int(QDialog::Rejected);
    });
    sum->runAction(QStringLiteral("cx"));
    EXPECT_EQ(month, QStringLiteral("4"));
}

TEST_F(DbPlanExecWindows, TheModeChoosesTheReportTheDialogsOkStarts)
{
    // Opened without the dispatcher, so no dialog comes up and no run is started by an OK.
    openWindow(Cg_PurPlanExecThingSumKind, {});
    openWindow(Cg_PurPlanExecThingKind, {});
    auto *sum = report<ListWindow>("Cg_PurPlanExecThingSum");
    auto *detail = report<ListWindow>("Cg_PurPlanExecThing");
    ASSERT_TRUE(sum && detail);
    // Mode 2 starts the detail, and so does 0, the value of an unset parameter. The last case
    // returns to 1 to show that the mode is taken anew at each showing.
    const struct {
        int mode;
        ListWindow *started;
    } cases[] = {{1, sum}, {2, detail}, {0, detail}, {1, sum}};
    for (const auto &c : cases) {
        auto *q = registry_.instance<Cg_PlanExecThingQuery>(QStringLiteral("Cg_PlanExecThingQuery"));
        // The mode has to be set before the dialog is shown, since its OK reads which report to
        // start.
        q->setWindowParams({.Int_PlanExecList = c.mode});
        ui->onDialog([](QDialog &d) {
            dynamic_cast<QueryDialog &>(d).QdCommand->click();
            return int(QDialog::Accepted);
        });
        registry_.showModal(QStringLiteral("Cg_PlanExecThingQuery"), q);
        // An active Timer1 is the whole evidence of a start; the event loop is not given a chance
        // to run the query.
        EXPECT_TRUE(c.started->Timer1->isActive()) << c.mode;
        EXPECT_FALSE((c.started == sum ? detail : sum)->Timer1->isActive()) << c.mode;
        // Both timers are stopped so that the next case does not find the one left by this case.
        sum->Timer1->stop();
        detail->Timer1->stop();
    }
}

TEST_F(DbPlanExecWindows, MonthsOutsideTheYearAreRefused)
{
    // An empty month means every period to the plan dialogs, while the budget refuses it with the
    // same message as 0 or 13. The ends 1 and 12 both pass.
    struct Case {
        const char *month;
        bool passes;      // the plan dialogs
        bool budgetPasses; // the fund budget needs a month
    };
    const Case cases[] = {{"", true, false}, {"0", false, false}, {"13", false, false},
                          {"1", true, true},  {"12", true, true}};
    auto *plan = registry_.instance<Cg_PlanExecTotalQuery>(QStringLiteral("Cg_PlanExecTotalQuery"));
    auto *fund = registry_.instance<Cg_FundCmptListQuery>(QStringLiteral("Cg_FundCmptListQuery"));
    for (const Case &c : cases) {
        for (QueryDialog *d : {static_cast<QueryDialog *>(plan), static_cast<QueryDialog *>(fund)}) {
            const bool want = d == plan ? c.passes : c.budgetPasses;
            // Field 1 is the month in both dialogs.
            d->field(1)->setValue(QString::fromLatin1(c.month));
            const qsizetype before = ui->messages().size();
            // An answer is queued only where a refusal is expected; one left over would answer a
            // later message.
            if (!want)
                ui->answer(ResultOk);
            EXPECT_EQ(d->CheckQueryRanges(), want) << c.month;
            if (!want) {
                // Exactly one message must have been added, which also makes last() below the
                // message of this case.
                ASSERT_EQ(ui->messages().size(), before + 1);
                EXPECT_EQ(ui->messages().last().text, QStringLiteral("会计月份应该在1到12之间!"));
            }
        }
    }
}

TEST_F(DbPlanExecWindows, TheFundBudgetProposesTheNextMonthAndPricesByTheChosenBasis)
{
    // December must roll over into January of the next year, and 31 March must give April although
    // April has no 31st.
    for (const auto &[date, year, month] : {std::tuple{QDate(2024, 12, 15), "2025", "1"}, std::tuple{QDate(2024, 3, 31), "2024", "4"}}) {
        // Set before the dispatch, as the dialog works out its proposal when it loads.
        session_.ctx.Dat_BusinessDate = date;
        ui->onDialog([&, y = year, m = month](QDialog &d) {
            auto &q = dynamic_cast<Cg_FundCmptListQuery &>(d);
            EXPECT_EQ(q.text(Cg_FundCmptListQuery::Year), QString::fromLatin1(y));
            EXPECT_EQ(q.text(Cg_FundCmptListQuery::Month), QString::fromLatin1(m));
            q.Opt_Check[1]->setChecked(true); // 按参考成本
            q.QdCommand->click();
            return q.result();
        });
        ASSERT_EQ(dispatcher_.Zxxymk(QStringLiteral("Cg_zjys")), DispatchOutcome::Done);
        auto *fund = report<Cg_FundCmptList>("Cg_FundCmptList");
        ASSERT_TRUE(fund);
        settle(fund);
        // Only this round lands on a month with plans. For January 2025 the fixture has none, so
        // the proposal alone is checked.
        if (date.month() == 3) {
            EXPECT_EQ(column(*fund, "001"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
            // M2 has no reference cost: its price cell is empty and its amount 0, while M1 costs
            // 115 at 3, which is 345.
            EXPECT_EQ(column(*fund, "006"), (QStringList{QStringLiteral("3"), QString()}));
            EXPECT_EQ(column(*fund, "007"), (QStringList{QStringLiteral("345"), QStringLiteral("0")}));
            EXPECT_EQ(fund->Lbl_Xslabel[4]->text(), QStringLiteral("按参考成本计算"));
        }
        // The pointer turns null when the window is destroyed, which may come after close()
        // returns. Waiting for it makes the next round open a new window and dialog with a new
        // proposal.
        QPointer<Cg_FundCmptList> closing = fund;
        fund->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !closing; }));
    }
}

TEST_F(DbPlanExecWindows, TheTotalsReportLeavesItsRowsWhenTheDatabaseRefusesTheQuery)
{
    // The dialog's own proposal is accepted as it stands: 2024 and April, from the business date.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<QueryDialog &>(d);
        q.QdCommand->click();
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(dispatcher_.Zxxymk(QStringLiteral("Cg_hzcx")), DispatchOutcome::Done);
    auto *total = report<Cg_PurPlanExecTotal>("Cg_PurPlanExecTotal");
    ASSERT_TRUE(total);
    settle(total);
    // The 18 includes the 6 ordered without a plan, which sets this report apart from the
    // summary's 12.
    EXPECT_EQ(column(*total, "006"), (QStringList{QStringLiteral("18"), QStringLiteral("3")}));
    // The view goes away under the report: the query fails, the rows stay.
    executeAsOwner(QStringLiteral("DROP VIEW Cg_V_PurRecipt"));
    // The failing run raises one message, and its answer has to be waiting before the timer
    // starts.
    ui->answer(ResultOk);
    const qsizetype before = ui->messages().size();
    // Starting the timer by hand repeats the run with the same conditions, without going through
    // the dialog.
    total->Timer1->start();
    settle(total);
    EXPECT_EQ(ui->messages().size(), before + 1);
    EXPECT_EQ(column(*total, "006"), (QStringList{QStringLiteral("18"), QStringLiteral("3")}));
}

// Every desktop entry of the plan reports and the feedback notes names
// windows the program registers.
TEST(PlanExecDesktop, TheEntriesOpenRegisteredWindows)
{
    // A local registry filled with all windows, since the one of the window fixture holds only the
    // plan reports. No database is needed.
    WindowRegistry registry;
    registerAllWindows(registry);
    for (const char *code : {"Cg_hzgl", "Cg_mxgl", "Cg_hzcx", "Cg_zjys", "Cg_qkfk"}) {
        const DispatchRow *row = findDispatchRow(QString::fromLatin1(code));
        // Stops here if the code has no row, because the row is read next.
        ASSERT_TRUE(row) << code;
        EXPECT_TRUE(registry.isRegistered(row->window)) << code;
        // The second window of an entry is optional and is checked only where one is named.
        if (!row->second.isEmpty()) {
            EXPECT_TRUE(registry.isRegistered(row->second)) << code;
        }
    }
}

// The printed budget carries the period, the class, the planner and the basis.
TEST_F(DbPlanExecWindows, ThePrintedBudgetCarriesItsConditionsAndBasis)
{
    // Lives to the end of the test, so it is in place before the preview opens.
    test::RecordingPrinters printers;
    // The month is not touched, so the budget runs for the proposed May, and that is the month the
    // printed line must carry.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_FundCmptListQuery &>(d);
        q.Opt_Check[2]->setChecked(true); // 按最新成本
        q.QdCommand->click();
        return q.result();
    });
    ASSERT_EQ(dispatcher_.Zxxymk(QStringLiteral("Cg_zjys")), DispatchOutcome::Done);
    auto *fund = report<Cg_FundCmptList>("Cg_FundCmptList");
    ASSERT_TRUE(fund);
    settle(fund);
    QStringList texts;
    // The preview is itself a dialog, so its texts are copied from the first page inside the
    // handler, and it is then dismissed.
    ui->onDialog([&](QDialog &d) {
        texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    fund->action(QStringLiteral("yl"))->trigger();
    // The wanted lines are built with the program's own heading function, so their spacing follows
    // it. They are trimmed because the page is searched for text containing them; conditions left
    // empty keep their labels.
    const QString line2 = reportHeadingLine({{QStringLiteral("会计年度:"), QStringLiteral("2024"), 20},
                                             {QStringLiteral("会计月份:"), QStringLiteral("5"), 20},
                                             {QStringLiteral("采购物料分类:"), QString(), 20}})
                              .trimmed();
    const QString line3 = reportHeadingLine({{QStringLiteral("计划人:"), QString(), 40},
                                             {QStringLiteral("预算标准:"), QStringLiteral("按最新成本计算"), 20}})
                              .trimmed();
    for (const QString &want : {line2, line3})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(want); }))
            << want.toStdString() << " in " << texts.join(u'|').toStdString();
}

// Every plan report shows the plans, orders and receipts of the moment its
// run began, whatever another workstation audits meanwhile, until the next
// query; its rows are read a row a slice.
TEST_F(DbPlanExecWindows, EveryReportShowsOneResult)
{
    // Counts across all four reports, since saved documents stay in the tables and every new one
    // needs an id of its own. The ids start at 21, clear of the fixture's.
    int saved = 0;
    // An audited April plan of M1 5 with its order of 2 and a receipt of 1.
    const auto save = [&] {
        const qint64 id = 20 + ++saved;
        // The temporary byte array lives until the end of the statement, so the pointer is good
        // for the length of the call, in which plan() makes its own copy.
        plan(id, QStringLiteral("PL%1").arg(id).toLatin1().constData(), 4, "张三", 2, 0, 0, 0);
        planLine(id, 1, "M1", "5", "B1");
        order(id, id, 4, true, {{"M1", "2"}});
        notice(id, "1104", id, 4, true, {{"M1", "1"}});
    };
    // Gives back a function that only types the period; the click on OK is added in the loop.
    // Typing April matters most for the budget, which would propose May.
    const auto april = [](int year, int month) {
        return [year, month](QDialog &d) {
            auto &q = dynamic_cast<QueryDialog &>(d);
            q.LrText[year]->setValue(QStringLiteral("2024"));
            q.LrText[month]->setValue(QStringLiteral("4"));
        };
    };
    const struct {
        const char *code, *kind;
        std::function<void(QDialog &)> fill;
    } cases[] = {
        {"Cg_hzgl", "Cg_PurPlanExecThingSum", april(Cg_PlanExecThingQuery::Year, Cg_PlanExecThingQuery::Month)},
        {"Cg_mxgl", "Cg_PurPlanExecThing", april(Cg_PlanExecThingQuery::Year, Cg_PlanExecThingQuery::Month)},
        {"Cg_hzcx", "Cg_PurPlanExecTotal", april(Cg_PlanExecTotalQuery::Year, Cg_PlanExecTotalQuery::Month)},
        {"Cg_zjys", "Cg_FundCmptList", april(Cg_FundCmptListQuery::Year, Cg_FundCmptListQuery::Month)},
    };
    for (const auto &k : cases) {
        // Names the report in every failure below, including those raised inside the shared
        // helpers.
        SCOPED_TRACE(k.kind);
        ui->onDialog([&k](QDialog &d) {
            k.fill(d);
            auto &q = dynamic_cast<QueryDialog &>(d);
            q.QdCommand->click();
            return q.result();
        });
        ASSERT_EQ(dispatcher_.Zxxymk(QString::fromLatin1(k.code)), DispatchOutcome::Done);
        auto *w = report<ReportWindow>(k.kind);
        ASSERT_TRUE(w);
        // The first run finishes with normal slices before the slice is cut to one row for the
        // checked runs.
        settle(w);
        // With M1 and M2 in the result, one row a slice spreads the reading over several steps,
        // leaving room for a save in between.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.kind);
    }
    // Checked once for all four reports: none of the runs may have raised a message.
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// The whole result of each plan report for April, as it shows.
TEST_F(DbPlanExecWindows, ExecutionSummaryGoldenRows)
{
    expectGolden("Cg_hzgl", "Cg_PurPlanExecThingSum", Cg_PlanExecThingQuery::Year, Cg_PlanExecThingQuery::Month);
}

TEST_F(DbPlanExecWindows, ExecutionDetailGoldenRows)
{
    // Goes through the same dialog as the summary, so the same two field positions apply.
    expectGolden("Cg_mxgl", "Cg_PurPlanExecThing", Cg_PlanExecThingQuery::Year, Cg_PlanExecThingQuery::Month);
}

TEST_F(DbPlanExecWindows, TotalsGoldenRows)
{
    // The totals have a dialog of their own, with its own positions for year and month.
    expectGolden("Cg_hzcx", "Cg_PurPlanExecTotal", Cg_PlanExecTotalQuery::Year, Cg_PlanExecTotalQuery::Month);
}

TEST_F(DbPlanExecWindows, FundBudgetGoldenRows)
{
    // The typed April replaces the May that the budget dialog proposes from the fixture's business
    // date.
    expectGolden("Cg_zjys", "Cg_FundCmptList", Cg_FundCmptListQuery::Year, Cg_FundCmptListQuery::Month);
}
