/*
 * Drives six purchase analysis windows end to end against a test database: a code goes to the
 * Dispatcher, a scripted handler fills and confirms the condition dialog, the run is waited for,
 * and the resulting grid is read back. ScriptedResponder stands in for the user, so a dialog
 * handler or message answer must be queued before the action that raises it. The windows live in
 * the fixture's registry, where the tests look them up by kind name after dispatch. Some tests
 * state their figures inline, others compare the whole grid with golden files, and one saves new
 * documents while the windows read.
 */
#include "purchasing/reports/PurchaseAnalysisFixture.h"

#include "purchasing/reports/PurchaseAnalysisWindows.h"
#include "app/Dispatcher.h"
#include "core/Session.h"
#include "print/PreviewWindow.h"
#include "print/PrintTestSupport.h"
#include "support/GoldenRows.h"
#include "support/ReportResult.h"
#include "support/ScriptedResponder.h"
#include "widgets/EntryField.h"
#include "widgets/Grid.h"
#include "support/Waiting.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace ly;

// The analyses from the desktop, through their condition dialogs.
class DbPurchaseAnalysisWindows : public PurchaseAnalysisDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, since owner() and params() are inherited and the insert
        // below needs the database ready.
        PurchaseAnalysisDbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(600, u'1')});
        ui = std::make_unique<ScriptedResponder>();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // The end date of the dialogs follows this business date: the tests fill in only the start
        // date, and the labels still end on 2024-03-31.
        session_.ctx.Dat_BusinessDate = QDate(2024, 3, 31);
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPurchaseAnalysisWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Undoes SetUp in roughly reverse order, so that windows close while the registry, the session
    // and the connection they may use still exist; the base fixture goes last.
    void TearDown() override
    {
        // The entries are QPointers, which turn null when their widget is destroyed, so a window
        // already gone is skipped instead of being closed through a dangling pointer.
        for (QWidget *w : opened_)
            if (w)
                w->close();
        registryScope_.reset();
        // Releases the kinds that are still live after closing, before the session and its
        // connection are taken away.
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        PurchaseAnalysisDbTest::TearDown();
    }
    // Opens a window from the desktop with its dialog answered by `fill`, then OK.
    template <class W, class D> W *open(const char *code, const char *window, std::function<void(D &)> fill)
    {
        // The handler is queued before the dispatch because the dialog comes up inside Zxxymk,
        // which does not return until the dialog has been answered.
        answer<D>(std::move(fill));
        Dispatcher dispatcher;
        EXPECT_EQ(dispatcher.Zxxymk(QString::fromLatin1(code)), DispatchOutcome::Done);
        // The window is found by kind name, since the dispatcher hands back only an outcome. A
        // lookup that finds nothing gives null, which is passed on, so callers check the result
        // with ASSERT_TRUE.
        W *w = registry_.existing<W>(QString::fromLatin1(window));
        if (w) {
            opened_ << w;
            // Waits for the run the dialog started; reading the grid before it ends could show a
            // partial result.
            EXPECT_TRUE(waitUntilRun(*w));
        }
        return w;
    }
    template <class D> void answer(std::function<void(D &)> fill)
    {
        // The handler captures fill by value because it runs after answer() has returned. The
        // reference cast throws std::bad_cast if a different dialog type comes up, so a wrong
        // window cannot pass unnoticed.
        ui->onDialog([fill](QDialog &d) {
            auto &q = dynamic_cast<D &>(d);
            fill(q);
            q.QdCommand->click();
            // Passes on whatever the OK click left as the dialog's result, so a dialog that
            // refused its input is not reported as accepted.
            return q.result();
        });
    }
    // Queries again through 查询.
    template <class D> void requery(ListWindow &w, std::function<void(D &)> fill)
    {
        // The conditions of the previous query are kept by the dialog, so fill needs to set only
        // what changes; a field to be emptied must be emptied explicitly.
        answer<D>(std::move(fill));
        w.action(QStringLiteral("cx"))->trigger();
        EXPECT_TRUE(waitUntilRun(w));
    }
    // Collects the text of one column from the first row below the fixed heading rows to the last,
    // so an empty result gives an empty list.
    static QStringList column(const ListWindow &w, const char *key)
    {
        QStringList out;
        const Grid &g = *w.CxbbGrid;
        // The key is resolved on each call, because a new run can bring another layout and move
        // the same key to another position.
        const int c = w.gridLayout().ColOf(QString::fromLatin1(key));
        for (int r = g.FixedRows(); r < g.Rows(); ++r)
            out << g.TextMatrix(r, c);
        return out;
    }
    static bool hidden(const ListWindow &w, const char *key)
    {
        return w.CxbbGrid->ColHidden(w.gridLayout().ColOf(QString::fromLatin1(key)));
    }
    // Returns the captions of the condition strip in label order, an unset condition giving an
    // empty string, so expected lists must hold a place for every label.
    static QStringList labels(const ReportWindow &w)
    {
        QStringList out;
        for (const QLabel *l : w.Lbl_Xslabel)
            out << l->text();
        return out;
    }

    static void expectGoldenGrid(const ListWindow &w, const QString &file)
    {
        test::expectGoldenRows(*w.CxbbGrid, QStringLiteral("purchasing/reports/golden/%1.txt").arg(file));
    }
    // Opens the analysis from the desktop for March and holds its rows
    // against the golden file of the window's name.
    template <class W, class Q> void expectGolden(const char *code, const char *window)
    {
        W *w = open<W, Q>(code, window, [](Q &q) { march(q); });
        // A failed ASSERT leaves only this helper, not the calling test; that is enough here
        // because the helper does all of the test's work.
        ASSERT_TRUE(w);
        expectGoldenGrid(*w, QString::fromLatin1(window));
    }
    // Sets the start date alone; with the business date as the end, the run covers 2024-03-01 to
    // 2024-03-31.
    template <class Q> static void march(Q &q) { q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01")); }

    std::unique_ptr<ScriptedResponder> ui;
    // Each scope is declared after the object it refers to. Members are destroyed in reverse
    // order, so a scope goes before its session or registry even if TearDown did not reset it.
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    QVector<QPointer<QWidget>> opened_;
};

TEST_F(DbPurchaseAnalysisWindows, IntegrationLaysTheGridOutForEachRunsGrouping)
{
    using Q = Cg_IntegrationQuery;
    auto *w = open<Cg_IntegrationList, Q>("Cg_zhtjfx", "Cg_IntegrationList", [](Q &q) {
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
        q.Opt_Check[3]->setChecked(true); // 按物料
    });
    ASSERT_TRUE(w);
    // The grid code follows the chosen grouping: option 3 gives Cg_Integration4 and option 0,
    // further down, gives Cg_Integration1.
    EXPECT_EQ(w->design().gridCode, QStringLiteral("Cg_Integration4"));
    EXPECT_EQ(column(*w, "001"), (QStringList{"C1", "M1", "M2"}));
    EXPECT_EQ(column(*w, "005"), (QStringList{"", "15", "4"}));
    EXPECT_EQ(column(*w, "009"), (QStringList{"5", "150", "64"}));
    EXPECT_EQ(labels(*w), (QStringList{"2024-03-01", "2024-03-31", "", "", "", "", "按物料"}));

    // The printed page repeats the strip, each piece padded to its display
    // width ("—" and the Chinese characters count two) and never cut.
    test::RecordingPrinters printers;
    QStringList texts;
    // Capturing by reference is sound because the preview opens and closes within trigger() below.
    // The texts are copied out while the document exists, and Rejected then ends the preview.
    ui->onDialog([&](QDialog &d) {
        texts = dynamic_cast<DY_Tybbyldy &>(d).document().texts(0);
        return int(QDialog::Rejected);
    });
    w->action(QStringLiteral("yl"))->trigger();
    for (const QString &want : {QStringLiteral("日期:2024-03-01—2024-03-31        供应商:             物料名称:"),
                               QStringLiteral("部门:               业务员:             统计方式:按物料")})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(want); }))
            << want.toStdString() << " in " << texts.join(u'|').toStdString();

    // Same dates, other grouping: the material totals above now split by supplier. M1's 150
    // becomes 80 for S1 and 70 for S2, M2's 64 becomes 40 and 24, and C1's 5 stays with S1.
    requery<Q>(*w, [](Q &q) { q.Opt_Check[0]->setChecked(true); });
    EXPECT_EQ(w->design().gridCode, QStringLiteral("Cg_Integration1"));
    EXPECT_EQ(column(*w, "001"), (QStringList{"S1", "S1", "S1", "S2", "S2"}));
    EXPECT_EQ(column(*w, "003"), (QStringList{"C1", "M1", "M2", "M1", "M2"}));
    EXPECT_EQ(column(*w, "011"), (QStringList{"5", "80", "40", "70", "24"}));
    EXPECT_EQ(w->Lbl_Xslabel[6]->text(), QStringLiteral("按供应商"));
}

TEST_F(DbPurchaseAnalysisWindows, QuotationModesShowTheirColumnsAndAnEarlierMaterialIsEmptied)
{
    using Q = Cg_CmpPriceListQuery;
    auto *w = open<Cg_CmpPriceList, Q>("Cg_bjfx", "Cg_CmpPriceList", [](Q &q) {
        // Checked before anything is filled in, so it sees the combo as the dialog first sets it.
        EXPECT_EQ(q.comboText(0), QStringLiteral("全部")); // the first mode, no blank item
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
        q.LrText[Q::Material]->setValue(QStringLiteral("M1"));
        q.Lrcomb[0]->setCurrentIndex(2); // 与平均报价比
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(labels(*w), (QStringList{"M1", "LM358", "SOP8", "PCS", "与平均报价比"}));
    EXPECT_EQ(column(*w, "002"), (QStringList{"10", "12", "14"}));
    // The difference from the average quotation: 10, 12 and 14 average 12, which gives -2, 0 and
    // 2.
    EXPECT_EQ(column(*w, "009"), (QStringList{"-2", "0", "2"}));
    // Mode 2 shows the average and its difference and hides the columns of the other comparisons;
    // after the switch to mode 3, column 009 is hidden in turn.
    EXPECT_FALSE(hidden(*w, "006"));
    EXPECT_FALSE(hidden(*w, "009"));
    EXPECT_TRUE(hidden(*w, "005"));
    EXPECT_TRUE(hidden(*w, "010"));

    requery<Q>(*w, [](Q &q) {
        // The material is cleared by hand because the dialog would otherwise keep M1. Without it
        // the labels are blank and five rows appear instead of three.
        q.LrText[Q::Material]->setValue(QString());
        q.Lrcomb[0]->setCurrentIndex(3);
    });
    EXPECT_EQ(labels(*w), (QStringList{"", "", "", "", "与最小报价比"}));
    EXPECT_EQ(column(*w, "010"), (QStringList{"0", "2", "-5", "4", "0"}));
    EXPECT_TRUE(hidden(*w, "009"));
}

TEST_F(DbPurchaseAnalysisWindows, AFailedRunKeepsTheEarlierRowsAndTheChartHookNeedsRows)
{
    using Q = Cg_SuppAnalyseQuery;
    auto *w = open<Cg_SuppAnalyseList, Q>("Cg_gysjgdbfx", "Cg_SuppAnalyseList", [](Q &q) {
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
    });
    ASSERT_TRUE(w);
    EXPECT_EQ(column(*w, "006").size(), 5);
    w->action(QStringLiteral("tb"))->trigger();
    EXPECT_EQ(w->chartCalls(), 1);

    // Removing the view the analysis reads makes the next run fail inside the database, after its
    // dialog has been accepted.
    executeAsOwner(QStringLiteral("DROP VIEW Cg_V_InvoiceBill"));
    // Answers the one message the failed run raises; it has to be queued before the query starts.
    ui->answer(ResultOk);
    requery<Q>(*w, [](Q &) {});
    EXPECT_EQ(ui->messages().size(), 1);
    // The five rows of the first run are still there, so a failure must not clear the grid before
    // new rows are at hand.
    EXPECT_EQ(column(*w, "006").size(), 5);
}

TEST_F(DbPurchaseAnalysisWindows, OkRefusesAClassWithoutItsCodeARequiredFieldAndReversedDates)
{
    // Makes the order type compulsory for this test, ahead of opening the dialog. The golden test
    // of the same window leaves that field empty and is accepted.
    owner().execute(QStringLiteral("UPDATE Xt_text_input SET NotAllowEmpty_Type = 1 WHERE Text_Group_Code = 'Cg_OrderAnalyse' "
                                   "AND text_index = 2"));
    struct Case {
        const char *code, *window;
        std::function<void(QDialog &)> fill;
        const char *message;
    };
    // Each case spoils one condition and names the message expected. The last starts on
    // 2024-04-01, one day after the business date, and leaves the end date as the dialog set it,
    // so the range runs backwards.
    const Case cases[] = {
        {"Cg_wljgdbfx", "Cg_PriceAnalyseList",
         [](QDialog &d) { dynamic_cast<Cg_PriceAnalyseQuery &>(d).LrText[3]->setValue(QStringLiteral("不存在的分类")); },
         "此物料分类不存在!"},
        {"Cg_ddwlfx", "Cg_OrderAnalyseList", [](QDialog &) {}, "订单类型不能为空!"},
        {"Cg_zjbzfx", "Cg_FundAnalyseList",
         [](QDialog &d) { dynamic_cast<Cg_FundAnalyseQuery &>(d).LrText[0]->setValue(QStringLiteral("2024-04-01")); },
         "查询日期范围应由小到大!"},
    };
    for (const Case &c : cases) {
        // The responder keeps its messages from case to case, so each case counts from where the
        // previous one stopped: 0, then 1, then 2.
        const qsizetype before = ui->messages().size();
        ui->answer(ResultOk);
        ui->onDialog([&c](QDialog &d) {
            c.fill(d);
            // The cases open different dialogs, so OK is reached through their common base class.
            dynamic_cast<QueryDialog &>(d).QdCommand->click();
            EXPECT_TRUE(d.isVisible()) << c.window; // refused: the dialog stays
            // Cancelling ends a dialog that OK did not close; otherwise the dispatch below would
            // not return.
            return int(QDialog::Rejected);
        });
        Dispatcher dispatcher;
        dispatcher.Zxxymk(QString::fromLatin1(c.code));
        // The window exists although its first query was cancelled, and it is registered for
        // closing in TearDown like the others.
        auto *w = registry_.existing<AnalysisReportWindow>(QString::fromLatin1(c.window));
        ASSERT_TRUE(w) << c.window;
        opened_ << w;
        ASSERT_EQ(ui->messages().size(), before + 1) << c.window;
        EXPECT_EQ(ui->messages().last().text, QString::fromUtf8(c.message));
        // A row count equal to the fixed rows means no data row was loaded.
        EXPECT_EQ(w->CxbbGrid->Rows(), w->CxbbGrid->FixedRows()) << c.window;
    }
}

// Every analysis shows the documents of the moment its run began, whatever
// another workstation audits meanwhile, until the next query; its rows are
// read a row a slice.
TEST_F(DbPurchaseAnalysisWindows, EveryAnalysisShowsOneResult)
{
    // Shared by all the cases, so the ids run on from 21 and no document is saved twice under one
    // key.
    int saved = 0;
    // From 艾睿电子 on 03-25: an audited invoice of M1 2 for 20, an order of
    // M1 2 for 20 and a quotation of M1 at 9.
    const auto save = [&] {
        // One save writes an invoice, an order and a quotation because the same function serves
        // all six windows, which do not read the same kinds of document.
        const int id = 20 + ++saved;
        row("Cg_InvoiceMain", {{"InvoiceMainID", id}, {"InvoiceNum", QStringLiteral("I%1").arg(id)},
                               {"InvoiceDate", QDate(2024, 3, 25)}, {"SupplierCode", "S1"}, {"DeptCode", "D1"},
                               {"PersonCode", "B1"}, {"InvoiceKind", 0}, {"PeriodStarFlag", 0},
                               {"Checker", QStringLiteral("张经理")}});
        row("Cg_InvoiceSub", {{"InvoiceMainID", id}, {"InvoiceSubID", 1}, {"Mnumber", "M1"}, {"IsCharge", 0},
                              {"Quantity", "2"}, {"MoneyYb", "20"}, {"MoneyBb", "20"}});
        row("Cg_OrderFormMain", {{"OrderFormMainID", id}, {"OrderFormNum", QStringLiteral("O%1").arg(id)},
                                 {"OrderFormDate", QDate(2024, 3, 25)}, {"SupplierCode", "S1"}, {"OrderTypeCode", "01"},
                                 {"Checker", QStringLiteral("张经理")}});
        row("Cg_OrderFormSub", {{"OrderFormMainID", id}, {"OrderFormSubID", 1}, {"MNumber", "M1"}, {"Quantity", "2"},
                                {"MoneyTotalBb", "20"}});
        row("Cg_AskPriceMain", {{"AskPriceMainID", id}, {"AskPriceNum", QStringLiteral("XJ0%1").arg(id)},
                                {"AskPriceDate", QDate(2024, 3, 25)}, {"SupplierCode", "S1"}});
        row("Cg_AskPriceSub", {{"AskPriceMainID", id}, {"AskPriceSubID", 1}, {"MNumber", "M1"}, {"Price", "9"},
                               {"Quantity", "100"}, {"GiveDate", QDate(2024, 3, 30)}});
    };
    // A generic lambda, so one function fits every dialog type. decltype(q) is a reference, and
    // decay_t strips it so that Q::DateFrom can be named.
    const auto march = [](auto &q) {
        using Q = std::decay_t<decltype(q)>;
        q.LrText[Q::DateFrom]->setValue(QStringLiteral("2024-03-01"));
    };
    // Each opener returns its own window type, converted to ReportWindow so that one loop can
    // handle them all.
    const struct {
        const char *name;
        std::function<ReportWindow *()> open;
    } cases[] = {
        {"综合统计分析",
         [&] { return open<Cg_IntegrationList, Cg_IntegrationQuery>("Cg_zhtjfx", "Cg_IntegrationList", march); }},
        {"报价分析", [&] { return open<Cg_CmpPriceList, Cg_CmpPriceListQuery>("Cg_bjfx", "Cg_CmpPriceList", march); }},
        {"资金比重分析",
         [&] { return open<Cg_FundAnalyseList, Cg_FundAnalyseQuery>("Cg_zjbzfx", "Cg_FundAnalyseList", march); }},
        {"订单物料分析",
         [&] { return open<Cg_OrderAnalyseList, Cg_OrderAnalyseQuery>("Cg_ddwlfx", "Cg_OrderAnalyseList", march); }},
        {"供应商价格对比分析",
         [&] { return open<Cg_SuppAnalyseList, Cg_SuppAnalyseQuery>("Cg_gysjgdbfx", "Cg_SuppAnalyseList", march); }},
        {"物料价格对比分析",
         [&] { return open<Cg_PriceAnalyseList, Cg_PriceAnalyseQuery>("Cg_wljgdbfx", "Cg_PriceAnalyseList", march); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        ReportWindow *w = k.open();
        ASSERT_TRUE(w);
        // Set once the opening run has ended. With one row to a slice, later runs have as many
        // pauses as possible in which a save can fall between two reads.
        w->setSliceRows(1);
        test::expectOneResult(test::driveOf(*w), save, k.name);
    }
    // One check after the loop covers every case: no run may have raised a message.
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->texts().join(u'|').toStdString();
}

// Each analysis's whole result for March, as it shows; an analysis with
// several groupings or comparisons holds each one's rows.
TEST_F(DbPurchaseAnalysisWindows, IntegrationGoldenRows)
{
    using Q = Cg_IntegrationQuery;
    auto *w = open<Cg_IntegrationList, Q>("Cg_zhtjfx", "Cg_IntegrationList", [](Q &q) { march(q); });
    ASSERT_TRUE(w);
    // The order of the files matches the order of the option buttons, so mode serves as the index
    // of both.
    const char *const files[] = {"Cg_Integration_supplier", "Cg_Integration_dept", "Cg_Integration_person",
                                 "Cg_Integration_material"};
    for (int mode = 0; mode < 4; ++mode) {
        // Only the grouping changes; the March start date stays from the opening query.
        requery<Q>(*w, [mode](Q &q) { q.Opt_Check[mode]->setChecked(true); });
        expectGoldenGrid(*w, QString::fromLatin1(files[mode]));
    }
}

TEST_F(DbPurchaseAnalysisWindows, QuotationGoldenRows)
{
    using Q = Cg_CmpPriceListQuery;
    auto *w = open<Cg_CmpPriceList, Q>("Cg_bjfx", "Cg_CmpPriceList", [](Q &q) { march(q); });
    ASSERT_TRUE(w);
    for (int mode = 0; mode < 4; ++mode) {
        // The combo index is also the suffix of the golden file, so reordering the modes would
        // pair rows with the wrong file.
        requery<Q>(*w, [mode](Q &q) { q.Lrcomb[0]->setCurrentIndex(mode); });
        expectGoldenGrid(*w, QStringLiteral("Cg_CmpPriceList_%1").arg(mode));
    }
}

TEST_F(DbPurchaseAnalysisWindows, FundShareGoldenRows)
{
    // This window and the three below have no grouping to choose here, so the opening run alone
    // gives the rows to compare.
    expectGolden<Cg_FundAnalyseList, Cg_FundAnalyseQuery>("Cg_zjbzfx", "Cg_FundAnalyseList");
}

TEST_F(DbPurchaseAnalysisWindows, OrderMaterialGoldenRows)
{
    expectGolden<Cg_OrderAnalyseList, Cg_OrderAnalyseQuery>("Cg_ddwlfx", "Cg_OrderAnalyseList");
}

TEST_F(DbPurchaseAnalysisWindows, SupplierPriceGoldenRows)
{
    expectGolden<Cg_SuppAnalyseList, Cg_SuppAnalyseQuery>("Cg_gysjgdbfx", "Cg_SuppAnalyseList");
}

TEST_F(DbPurchaseAnalysisWindows, MaterialPriceGoldenRows)
{
    expectGolden<Cg_PriceAnalyseList, Cg_PriceAnalyseQuery>("Cg_wljgdbfx", "Cg_PriceAnalyseList");
}
