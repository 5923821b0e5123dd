/*
 * Drives the purchase plan list and the split window through buttons, cells and dialogs, then
 * reads the outcome from the windows, from the texts the scripted responder collected and from the
 * plan tables. The fixture brings a session and a window registry into scope before a test and
 * takes them away after it. Message boxes and dialogs are answered by `ui`, so an answer or a
 * dialog handler has to be queued before the step that raises it. SplitUniteNum and SplitUniteFlag
 * in Cg_PurPlanMain show afterwards whether a split was written.
 */
#include "purchasing/plans/PlanSplitMergeFixture.h"

#include "app/Dispatcher.h"
#include "core/InputFilters.h"
#include "core/Session.h"
#include "purchasing/plans/PlanSplitMergeWindows.h"
#include "sales/DocumentWindowDriving.h"
#include "print/PageSetupWindow.h"
#include "print/PreviewWindow.h"
#include "print/PrintOptionsDialog.h"
#include "print/PrintTestSupport.h"
#include "support/ScriptedResponder.h"
#include "widgets/Grid.h"
#include "widgets/WindowRegistry.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <iostream>

using namespace ly;

// The scopes hold on to session_ and registry_, so both stay members and live as long as the test.
// TearDown resets the scopes by hand instead of leaving it to the destructors, which would run
// only after the base fixture's TearDown.
class DbPlanSplitMergeWindow : public PlanSplitMergeDbTest {
protected:
    void SetUp() override
    {
        PlanSplitMergeDbTest::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        // The operator row carries the same code and name that the session gets below; its
        // AuthorityID is a string of 1000 characters, each '1'.
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张经理"), QString(1000, u'1')});
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        // The session is filled in before it is put in scope, and the window kinds are registered
        // before their registry is, so nothing opened later meets a half-set state.
        sessionScope_ = std::make_unique<SessionScope>(session_);
        registerPlanSplitMergeWindows(registry_);
        registryScope_ = std::make_unique<WindowRegistryScope>(registry_);
    }
    // Undoes SetUp from the top down: the windows go first, while the session and its connection
    // still stand, then the session, then the responder, and the base fixture last.
    void TearDown() override
    {
        // Null when the test never opened the list, or when the window has been destroyed already.
        if (list_)
            list_->close();
        registryScope_.reset();
        for (const QString &kind : registry_.liveKinds())
            registry_.release(kind);
        sessionScope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        PlanSplitMergeDbTest::TearDown();
    }

    // The plan ids of the list's rows, in order.
    QStringList ids()
    {
        // Column 0 holds the plan id and a plan has one row per line, so a plan with two lines
        // comes out twice. Counting starts after the fixed rows, which are headings.
        QStringList out;
        for (int r = list_->CxbbGrid->FixedRows(); r < list_->CxbbGrid->Rows(); ++r)
            out << list_->CxbbGrid->TextMatrix(r, 0);
        return out;
    }
    // Looks the id up as text in column 0. The result is -1 when no row carries it, and the merge
    // test uses that to show that a plan has left the list.
    int rowOf(long long id) { return list_->CxbbGrid->FindRow(QString::number(id), -1, 0); }

    // Held by pointer so that it is created after the base SetUp and destroyed before the base
    // TearDown.
    std::unique_ptr<ScriptedResponder> ui;
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
    WindowRegistry registry_;
    std::unique_ptr<WindowRegistryScope> registryScope_;
    // A QPointer turns null by itself when the window is destroyed, so the check in TearDown never
    // touches a dead window.
    QPointer<Cg_PlanUnitSplit> list_;
};

// From the desktop: the list shows only plans that can still be split or
// merged, ticks whole plans, merges the ticked ones, undoes the batch.
TEST_F(DbPlanSplitMergeWindow, ListTicksMergesAndUndoes)
{
    const long long a = addPlan({QStringLiteral("S1"), {{"M1", "10", "", ""}}});
    const long long b = addPlan({QStringLiteral("S2"), {{"M1", "5", "", ""}, {"M2", "3", "", ""}}});
    // Three plans that must stay off the list, each for one reason: a transmitter makes the first
    // one issued, flag 1 marks the second as used by a merge, and an empty checker leaves the
    // third unaudited. In all else they are like plan a.
    Plan issued{QStringLiteral("S1"), {{"M1", "1", "", ""}}};
    issued.transmitter = QStringLiteral("王采购");
    addPlan(issued);
    Plan merged{QStringLiteral("S1"), {{"M1", "1", "", ""}}};
    merged.flag = 1;
    addPlan(merged);
    Plan unaudited{QStringLiteral("S1"), {{"M1", "1", "", ""}}};
    unaudited.checker.clear();
    addPlan(unaudited);

    // Queued before the dispatcher runs, because opening the list raises this query first. It is
    // confirmed with its default conditions. The cast to a reference throws if some other dialog
    // comes up instead.
    ui->onDialog([](QDialog &d) {
        auto &q = dynamic_cast<Cg_PlanUnitSplitQuery &>(d);
        EXPECT_EQ(q.windowTitle(), QStringLiteral("采购计划拆合查询条件"));
        q.QdCommand->click();
        return q.result();
    });
    Dispatcher dispatcher;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Cg_planch")), DispatchOutcome::Done);
    list_ = registry_.existing<Cg_PlanUnitSplit>(QStringLiteral("Cg_PlanUnitSplit"));
    ASSERT_TRUE(list_);
    // The rows are read only once Timer1 has stopped; qWaitFor keeps the event loop running so
    // that the timer can fire at all.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !list_->Timer1->isActive(); }));
    EXPECT_TRUE(ui->texts().isEmpty()) << ui->texts().join(u'|').toStdString();
    // Plan b is expected twice, for its lines M1 and M2. Both sides are sorted because the order
    // of the rows is not what is tested here.
    QStringList want{QString::number(a), QString::number(b), QString::number(b)};
    QStringList got = ids();
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);

    // A double click in the tick column ticks and unticks the whole plan.
    const int tick = list_->gridLayout().ColOf(u"001");
    list_->CxbbGrid->Select(rowOf(b), tick);
    // Called directly in place of the double click; it acts on the cell selected just above, so
    // the tick column has to be selected first.
    list_->OpenSelectedBill();
    EXPECT_EQ(list_->tickedPlans(), QVector<long long>{b});
    // isTicked adds 1 for a ticked row. Plan b has two rows, so the sum is 2 although tickedPlans
    // names it once.
    int ticked = 0;
    for (int r = list_->CxbbGrid->FixedRows(); r < list_->CxbbGrid->Rows(); ++r)
        ticked += list_->isTicked(r);
    EXPECT_EQ(ticked, 2);

    // Only b is ticked here. Its two rows count as one plan, which is below the two that a merge
    // needs.
    ui->answer(ResultOk);
    list_->MergePlans();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("应选择两个或两个以上的采购计划!"));

    // Ticks a and b, the two plans on the list. Choice 6 then leaves two rows: M1 with 10 + 5 =
    // 15, taken together across suppliers S1 and S2, and M2 with 3.
    list_->tickAll(true);
    ui->onDialog([](QDialog &d) {
        auto &m = dynamic_cast<Cg_FrmPlanUnitType &>(d);
        EXPECT_EQ(m.windowTitle(), QStringLiteral("合并生成采购计划方式"));
        EXPECT_TRUE(m.Opt_CreateType[0]->isChecked());
        m.Opt_CreateType[6]->setChecked(true);
        m.Cmd_OK_Click();
        return m.result();
    });
    // One answer is for the message that the merge is done, the other for the question whether to
    // refresh. The rows checked below are those of the refreshed list.
    ui->answer(ResultOk).answer(ResultOk);
    list_->MergePlans();
    EXPECT_EQ(ui->texts().mid(ui->texts().size() - 2),
              (QStringList{QStringLiteral("合并生成完毕!"), QStringLiteral("采购计划发生变化,是否刷新采购计划列表?")}));
    // The sources left the list; the merged plans (M1 15, M2 3) stand in it.
    EXPECT_EQ(rowOf(a), -1);
    EXPECT_EQ(rowOf(b), -1);
    EXPECT_EQ(ids().size(), 2);

    // Standing on one of the merged rows is enough. The undo brings back a and b with their three
    // rows and removes both merged rows, so the ids equal the first list again.
    list_->CxbbGrid->setRow(list_->CxbbGrid->FixedRows());
    ui->answer(ResultOk);
    list_->RestorePlans();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("恢复成功!"));
    got = ids();
    got.sort();
    EXPECT_EQ(got, want);
}

// The split window: the document window reduced to its grid, rows checked
// by cell, saved once, then shut for entry with only its printing and 退出
// left; 预览 prints the entered lines under the window's title.
TEST_F(DbPlanSplitMergeWindow, SplitWindowSavesOnceThenOnlyPrints)
{
    // Declared before the window so that it outlives it; its job list must still be empty after 打印
    // was pressed and its dialog cancelled.
    test::RecordingPrinters printers;
    const long long src = addPlan({QStringLiteral("S2"), {{"M1", "10", "", ""}, {"M3", "2", "TI", ""}}});
    Cg_FrmPlanSplit w(src);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("采购计划拆分"));
    EXPECT_TRUE(w.printSetup());

    // Only the grid's own buttons are offered; no header, number or navigation.
    QStringList shown;
    // Separators and hidden actions are skipped, so the comparison covers both which buttons the
    // user sees and their order.
    for (QAction *act : w.Tlb_Action->actions())
        if (!act->isSeparator() && act->isVisible())
            shown << act->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("设置"), QStringLiteral("打印"), QStringLiteral("预览"),
                                  QStringLiteral("增行"), QStringLiteral("删行"), QStringLiteral("保存"),
                                  QStringLiteral("退出")}));
    EXPECT_EQ(w.fieldCount(), 0);
    // Asks for the buttons by key and returns the enabled ones in the order of this list, so the
    // expected lists below must keep that order too.
    const auto enabled = [&w] {
        QStringList on;
        for (const char *key : {"ymsz", "dy", "yl", "zh", "sh", "bc", "fh"})
            if (w.button(QString::fromLatin1(key))->isEnabled())
                on << QString::fromLatin1(key);
        return on;
    };
    // Status "2" is the state of open entry: the line keys, save and exit work, while the three
    // printing keys wait until the split is saved.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_EQ(enabled(), (QStringList{"zh", "sh", "bc", "fh"}));
    EXPECT_TRUE(w.CanEditGrid());

    EntryGrid &e = *w.entry;
    const int row = e.WglrGrid->FixedRows();
    EXPECT_EQ(e.cell(row, u"001"), QStringLiteral("M1"));
    EXPECT_EQ(e.cell(row, u"002"), QStringLiteral("M1芯片"));
    e.setCell(row, u"005", QStringLiteral("S1"));
    e.setCell(row, u"006", QStringLiteral("4"));
    // Column 1 holds the supplier's code behind the text shown in cell 005. Setting the cell from
    // code goes past the lookup, so the code is written here by hand.
    e.WglrGrid->setTextMatrix(row, 1, QStringLiteral("S1"));
    // One line is entered although the plan has two; M3, which names the manufacturer TI, is not
    // among them.
    ASSERT_EQ(w.rows().size(), 1);

    ui->answer(ResultOk);
    w.button(QStringLiteral("bc"))->trigger();
    ASSERT_TRUE(w.saved()) << ui->texts().join(u'|').toStdString();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("单据存盘完毕! "));
    // The rest (M1 6) and the manufacturer's line went to the remainder plan.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src}), 2);

    // A saved split offers no further one: neither a new entry, the grid's
    // keys nor another save; printing and leaving remain.
    EXPECT_EQ(enabled(), (QStringList{"ymsz", "dy", "yl", "fh"}));
    EXPECT_FALSE(w.CanEditGrid());
    EXPECT_FALSE(e.WglrGrid->isEnabled());
    EXPECT_EQ(w.button(QStringLiteral("xz")), nullptr);
    // Triggering a disabled action does nothing. The unchanged number of texts shows that no
    // message came up, and the count below shows that no second pair of plans was written.
    const int texts = ui->texts().size();
    w.button(QStringLiteral("bc"))->trigger();
    w.button(QStringLiteral("zh"))->trigger();
    EXPECT_EQ(ui->texts().size(), texts);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum = 1")), 2);
    EXPECT_EQ(e.lineCount(), 1);

    QStringList printed;
    // The texts are copied out while the preview is open. The pointer cast lets a wrong dialog
    // fail an expectation instead of throwing through the window's code.
    ui->onDialog([&](QDialog &d) {
        auto *preview = dynamic_cast<DY_Tybbyldy *>(&d);
        EXPECT_NE(preview, nullptr);
        if (preview)
            printed = preview->document().texts(0);
        return int(QDialog::Rejected);
    });
    w.button(QStringLiteral("yl"))->trigger();
    EXPECT_TRUE(printed.contains(QStringLiteral("采购计划拆分"))) << printed.join(u'|').toStdString();
    for (const QString &cell : {QStringLiteral("M1"), QStringLiteral("M1芯片"), QStringLiteral("4")})
        EXPECT_TRUE(printed.contains(cell)) << cell.toStdString();

    // 打印 goes to the print options dialog, not straight to a printer.
    bool optionsShown = false;
    // Rejecting the options dialog must leave the recorded printer jobs empty, so nothing is sent
    // before the user confirms.
    ui->onDialog([&](QDialog &d) {
        optionsShown = dynamic_cast<DY_DytsFrm *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    w.button(QStringLiteral("dy"))->trigger();
    EXPECT_TRUE(optionsShown);
    EXPECT_TRUE(printers.jobs.isEmpty());

    // 设置 shows the window's own page settings, the ones its prints use.
    QDialog *setupShown = nullptr;
    // The address is kept only to be compared: the dialog shown must be the very object that
    // printSetup() returns, not a second one with the same values.
    ui->onDialog([&](QDialog &d) {
        setupShown = &d;
        return int(QDialog::Rejected);
    });
    w.button(QStringLiteral("ymsz"))->trigger();
    EXPECT_EQ(setupShown, w.printSetup());
    EXPECT_EQ(w.printSetup()->reportCode(), QStringLiteral("Cg_PlanSplit"));

    // 退出 leaves without a question.
    const int before = ui->texts().size();
    w.button(QStringLiteral("fh"))->trigger();
    EXPECT_EQ(ui->texts().size(), before);
    EXPECT_FALSE(w.isVisible());
}

// The save checks each entered line's required cells first, naming the line
// by its ordinal and the column by its own message, and writes nothing.
TEST_F(DbPlanSplitMergeWindow, SplitSaveNamesTheLineMissingARequiredCell)
{
    // One source plan serves the three cases, because a refused save leaves it unchanged.
    const long long src = addPlan({QStringLiteral("S2"), {{"M1", "10", "", ""}, {"M2", "5", "", ""}}});
    struct Case {
        const char *material, *quantity, *message;
    };
    // An empty quantity and the quantity "0" are refused with the same message; an empty material
    // has its own.
    for (const Case &c : {Case{"", "1", "(第 3 条会计分录)-物料编码不能为空!"},
                          Case{"M2", "", "(第 3 条会计分录)-数量不能为零!"},
                          Case{"M2", "0", "(第 3 条会计分录)-数量不能为零!"}}) {
        SCOPED_TRACE(c.message);
        Cg_FrmPlanSplit w(src);
        w.show();
        EntryGrid &e = *w.entry;
        e.setCell(e.rowOfLine(1), u"006", QStringLiteral("2"));
        int row = e.rowOfLine(1);
        for (const auto &[material, quantity] : {std::pair{"M1", "3"}, std::pair{c.material, c.quantity}}) {
            e.MarkRowEdited(++row);
            e.setCell(row, u"001", QString::fromUtf8(material));
            e.setCell(row, u"006", QString::fromUtf8(quantity));
        }
        ASSERT_EQ(e.lineCount(), 3);
        ui->answer(ResultOk);
        w.button(QStringLiteral("bc"))->trigger();
        EXPECT_EQ(ui->texts().last(), QString::fromUtf8(c.message));
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
        // The cursor is put on the cell to be corrected: the material column 001 when the case has
        // no material (its first character is then the terminating zero), otherwise the quantity
        // column 006.
        EXPECT_EQ(e.WglrGrid->Row(), e.rowOfLine(3));
        EXPECT_EQ(e.WglrGrid->Col(), e.colOf(*c.material ? u"006" : u"001"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src}), 0);
        w.close();
    }
}

// A split refused because another workstation unaudited or issued the plan
// meanwhile tells the writer's reason and then that nothing was kept; nothing
// is written.
TEST_F(DbPlanSplitMergeWindow, ASplitRefusedByTheWriterTellsItsReasonAndThatNothingWasKept)
{
    // Each statement changes one column that the list's plans need: the first takes the audit
    // away, the second makes the plan issued.
    const std::pair<const char *, const char *> cases[] = {
        {"UPDATE Cg_PurPlanMain SET Checker = '' WHERE PurPlanMainID = ?", "该计划已经被其他人弃审，不能拆分!"},
        {"UPDATE Cg_PurPlanMain SET transmitter = '王采购' WHERE PurPlanMainID = ?", "该计划已经被其他人下达，不能拆分!"},
    };
    for (const auto &[meanwhile, reason] : cases) {
        SCOPED_TRACE(reason);
        // A new plan for each case, since the statement run below leaves the plan changed for
        // good.
        const long long src = addPlan({QStringLiteral("S2"), {{"M1", "10", "", ""}}});
        Cg_FrmPlanSplit w(src);
        w.show();
        EntryGrid &e = *w.entry;
        e.setCell(e.rowOfLine(1), u"006", QStringLiteral("4"));
        // Runs after the window has read the plan and before its save, so the change can be
        // noticed only by a check made while saving.
        conn().execute(QString::fromLatin1(meanwhile), {src});
        ui->answer(ResultOk, 2);
        // Remembers how many texts there are, so that mid(before) holds just the two messages of
        // this save, in their order.
        const qsizetype before = ui->texts().size();
        w.button(QStringLiteral("bc"))->trigger();
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(ui->texts().mid(before), (QStringList{QString::fromUtf8(reason),
                                                        QStringLiteral("存盘过程中出现未知错误,程序自动恢复保存前状态!")}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum <> 0")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT SplitUniteFlag FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {src}), 0);
        w.close();
    }
}

// A quantity column whose data type takes no sign keeps the account set's
// quantity digits, as the signed type does.
TEST_F(DbPlanSplitMergeWindow, SplitQuantityKeepsTheAccountDigitsWhateverItsSign)
{
    // The precisions are shared by the whole process. The guard reads the old ones before the next
    // line replaces them and puts them back even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([was = numberPrecisions()] { setNumberPrecisions(was); });
    setNumberPrecisions({{14, 2}, {12, 2}, {12, 4}});
    const long long src = addPlan({QStringLiteral("S2"), {{"M1", "10", "", ""}}});
    Cg_FrmPlanSplit w(src);
    w.show();
    EntryGrid &e = *w.entry;
    const int col = e.colOf(u"006");
    QStringList kept;
    for (int type : {9, 12}) {
        // The type is set in the window's own layout before the editor is shown, so that the
        // editor opens with it.
        e.layout.Columns[col].Specs.Text_Data_Type = type;
        e.selectQuietly(e.rowOfLine(1), col);
        e.ShowCellEditor();
        ASSERT_TRUE(e.Ydtext->isVisible());
        // The 18 whole digits and 6 decimals are cut to 123456789.12, that is nine whole digits
        // and two decimals, for both types.
        e.Ydtext->setText(QStringLiteral("123456789012345678.123456"));
        kept << e.Ydtext->text();
        e.HideCellEditors();
    }
    EXPECT_EQ(kept, (QStringList{QStringLiteral("123456789.12"), QStringLiteral("123456789.12")}));
}

// Suppliers S8 and S9 share a name. Line 1 takes S9 by F2, line 2 S7; F2
// again in line 1's supplier (the cell shows the name) opens on S9 and
// stands on it, and OK keeps it; a key typed there and rubbed out keeps it
// too. The save writes S9 with 30 and S7 with 20.
TEST_F(DbPlanSplitMergeWindow, ASupplierPickedInTheSplitIsTheOneKeptWhateverCellIsPickedSince)
{
    // S8 and S9 have the same name, so a window that went from the name shown back to a code could
    // land on S8.
    for (const auto &[code, name] : {std::pair{"S7", "七号电子"}, std::pair{"S8", "同名电子"}, std::pair{"S9", "同名电子"}})
        conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QString::fromLatin1(code)},
                                                         {QStringLiteral("SupplierName"), QString::fromUtf8(name)}});
    const long long src = addPlan({QStringLiteral("S2"), {{"M1", "50", "", ""}}});
    Cg_FrmPlanSplit w(src);
    showWithParams(w, DocumentOpen{});
    EntryGrid &e = *w.entry;
    const int col = e.colOf(u"005");
    // Picks a supplier as a user would and returns the code on which the lookup opened. An empty
    // search accepts the row it already stands on.
    const auto pickSupplier = [&](int line, const QString &search) {
        QStringList listed;
        QString startedFrom;
        // Must be set up before F2 is sent, because the lookup runs inside that key click.
        chooseInNextLookup(*ui, search, listed, &startedFrom);
        w.WglrGrid->setFocus();
        e.selectQuietly(e.rowOfLine(line), col);
        QTest::keyClick(w.WglrGrid, Qt::Key_F2);
        // The split window is made active again after the lookup closes, so that Return reaches
        // its editor and ends the input.
        QApplication::setActiveWindow(&w);
        QTest::keyClick(e.Ydtext, Qt::Key_Return);
        return startedFrom;
    };
    pickSupplier(1, QStringLiteral("S9"));
    typeCell(w, 1, QStringLiteral("006"), QStringLiteral("30"));
    typeCell(w, 2, QStringLiteral("001"), QStringLiteral("M1"));
    pickSupplier(2, QStringLiteral("S7"));
    typeCell(w, 2, QStringLiteral("006"), QStringLiteral("20"));
    EXPECT_EQ(e.cell(e.rowOfLine(1), u"005"), QStringLiteral("同名电子"));
    EXPECT_EQ(e.cell(e.rowOfLine(2), u"005"), QStringLiteral("七号电子"));

    EXPECT_EQ(pickSupplier(1, QString()), QStringLiteral("S9"));
    EXPECT_EQ(e.WglrGrid->TextMatrix(e.rowOfLine(1), 1), QStringLiteral("S9"));
    EXPECT_EQ(e.cell(e.rowOfLine(1), u"005"), QStringLiteral("同名电子"));

    // End, X and Backspace leave the shown name as it was, yet the editor has been changed in
    // between. The code must survive this, both in column 1 and in what keptCode returns.
    w.WglrGrid->setFocus();
    e.selectQuietly(e.rowOfLine(1), col);
    e.ShowCellEditor();
    QTest::keyClick(e.Ydtext, Qt::Key_End);
    QTest::keyClick(e.Ydtext, Qt::Key_X);
    QTest::keyClick(e.Ydtext, Qt::Key_Backspace);
    QTest::keyClick(e.Ydtext, Qt::Key_Return);
    EXPECT_EQ(e.WglrGrid->TextMatrix(e.rowOfLine(1), 1), QStringLiteral("S9"));
    EXPECT_EQ(e.keptCode(e.rowOfLine(1), col), QStringLiteral("S9"));

    ui->answer(ResultOk);
    w.button(QStringLiteral("bc"))->trigger();
    ASSERT_TRUE(w.saved()) << ui->texts().join(u'|').toStdString();
    // Joins the new plans to their lines and leaves out plans without a supplier. Codes are
    // trimmed before comparing, and toInt64 turns the stored decimal into a whole number, which
    // gives "S7:20" and "S9:30".
    const RecordSet rs = conn().query(QStringLiteral("SELECT m.SupplierCode, s.Quantity FROM Cg_PurPlanMain m "
                                                     "JOIN Cg_PurPlanSub s ON s.PurPlanMainID = m.PurPlanMainID "
                                                     "WHERE m.SplitUniteNum = 1 AND m.SupplierCode IS NOT NULL "
                                                     "ORDER BY m.SupplierCode"));
    QStringList stored;
    for (int r = 0; r < rs.recordCount(); ++r)
        stored << rs.text(r, 0).trimmed() + u':' + QString::number(rs.dec(r, 1).toInt64());
    EXPECT_EQ(stored, (QStringList{QStringLiteral("S7:20"), QStringLiteral("S9:30")}));
}
