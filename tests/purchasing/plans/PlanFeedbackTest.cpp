/*
 * Exercises plan feedback notes at two levels against a real database: first the store that saves,
 * updates and deletes them, then the register window that drives it. The store fixture adds a
 * department, two recallable plans and an operator with rights to the inherited plans; the window
 * fixture builds on that with a session, its own connection and scripted answers to message boxes.
 * Several tests open further connections to play another workstation, so what counts is what has
 * been committed and who holds the plan's lock.
 */
#include "purchasing/reports/PlanExecFixture.h"

#include "purchasing/plans/PlanFeedback.h"
#include "purchasing/plans/PlanFeedbackWindow.h"
#include "purchasing/plans/PurchasePlan.h"
#include "purchasing/plans/PurchasePlanActions.h"
#include "core/Session.h"
#include "support/ScriptedResponder.h"
#include "templates/FailingRead.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

using namespace ly;

namespace {

// Fills in just the plan's id and the user's own texts; the plan's number, date, department and
// buyer are left for the store. The blanks around finishCircs are deliberate: reading the note
// back must give the text without them.
PlanFeedbackNote noteOn(qint64 plan, const QDate &date = QDate(2024, 4, 3))
{
    PlanFeedbackNote n;
    n.planId = plan;
    n.finishCircs = QStringLiteral(" 已到一半 ");
    n.existIssue = QStringLiteral("缺货");
    n.settleWay = QStringLiteral("换供应商");
    n.remark = QStringLiteral("备注");
    n.feedbackDate = date;
    return n;
}

} // namespace

class DbPlanFeedback : public DbPlanExec {
protected:
    void SetUp() override
    {
        DbPlanExec::SetUp();
        conn().insertRow(QStringLiteral("Gy_Department"),
                         {{QStringLiteral("DeptCode"), QStringLiteral("D1")}, {QStringLiteral("DeptName"), QStringLiteral("采购部")}});
        // Plan 2 gets the department and plan 1 stays without one, so the tests can check both a
        // copied department and a NULL one.
        conn().execute(QStringLiteral("UPDATE Cg_PurPlanMain SET DeptCode = 'D1' WHERE PurPlanMainID = 2"));
        // Issued plans that no order or notice names yet: they may be recalled.
        plan(7, "PL7", 4, "张三", 2, 0, 0, 0);
        planLine(7, 1, "M1", "1", "B1");
        plan(8, "PL8", 5, "张三", 2, 0, 0, 0);
        planLine(8, 1, "M1", "1", "B1");
        // Operator 001 is the one planContext() names, so the recalls in these tests run as a user
        // who exists and holds this right.
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('001', '张经理', '0')"));
        grantRights(QStringLiteral("001"), {QStringLiteral("Cg_planinput_exec")});
    }
    PurchasePlanContext planContext() const
    {
        PurchasePlanContext c;
        c.operatorCode = QStringLiteral("001");
        c.operatorName = QStringLiteral("张经理");
        c.businessDate = QDate(2024, 4, 15);
        return c;
    }
    // Reads through the view, which also supplies names such as PersonName and DeptName. The
    // result is at eof once the note is gone, and changes from other connections show up here
    // after they commit.
    RecordSet stored(qint64 id) { return conn().query(QStringLiteral("SELECT * FROM Cg_V_PlanFeedBack WHERE PlanFeedbackID = ?"), {id}); }
};

TEST_F(DbPlanFeedback, ANewNoteTakesItsNumberAndCopiesThePlanUnderItsLock)
{
    PlanFeedbackStore store(conn());
    // The preview equals the number the first insert takes because no other note is saved in
    // between.
    const QString preview = store.previewNumber();
    PlanFeedbackNote a = noteOn(1);
    // A plan number set by the caller must not survive: the plan is found by planId, and PL1 is
    // expected back below.
    a.planNumber = QStringLiteral("typed over");
    ASSERT_TRUE(store.insert(a));
    EXPECT_EQ(a.number, preview);
    EXPECT_GT(a.id, 0);
    // A note may have no date. It is stored as NULL and is not held against the plan's date, here
    // 2024-05-02.
    PlanFeedbackNote b = noteOn(2, QDate());
    ASSERT_TRUE(store.insert(b));
    EXPECT_NE(b.number, a.number);

    RecordSet rs = stored(a.id);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.trimmed(u"PurPlanNum"), QStringLiteral("PL1"));
    EXPECT_EQ(rs.date(u"PlanDate"), QDate(2024, 4, 2));
    EXPECT_TRUE(rs.isNull(u"PlanDept")); // PL1 has no department
    EXPECT_EQ(rs.trimmed(u"Buyer"), QStringLiteral("B1"));
    EXPECT_EQ(rs.trimmed(u"PersonName"), QStringLiteral("职员B1"));
    EXPECT_EQ(rs.text(u"FinishCircs"), QStringLiteral("已到一半"));
    rs = stored(b.id);
    EXPECT_EQ(rs.trimmed(u"DeptName"), QStringLiteral("采购部"));
    EXPECT_TRUE(rs.isNull(u"PlanFeedbackDate"));

    // A plan with a note cannot be recalled any more.
    PlanFeedbackNote c = noteOn(7);
    ASSERT_TRUE(store.insert(c));
    EXPECT_EQ(PurchasePlanActions(conn(), planContext()).recall(7).message, kPlanUsedByFeedbackMessage);
}

// Plan 1 is dated 2024-04-02, so 2024-04-01 is refused and 2024-04-02 itself is accepted: the
// comparison is strict. An empty message in the table stands for a save that must succeed.
TEST_F(DbPlanFeedback, SaveRefusesAVanishedPlanAndADateBeforeThePlans)
{
    struct Case {
        const char *name;
        qint64 plan;
        QDate date;
        QString message;
    };
    const Case cases[] = {
        {"a plan deleted meanwhile", 999, QDate(2024, 4, 3), kFeedbackPlanVanishedMessage},
        {"a day before the plan", 1, QDate(2024, 4, 1), kFeedbackBeforePlanMessage},
        {"the plan's own day", 1, QDate(2024, 4, 2), QString()},
    };
    PlanFeedbackStore store(conn());
    for (const Case &c : cases) {
        PlanFeedbackNote n = noteOn(c.plan, c.date);
        const BillOutcome o = store.insert(n);
        EXPECT_EQ(o.ok, c.message.isEmpty()) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
        // A refused insert leaves the caller's note without id or number, so it still counts as
        // unsaved and shows no number that was never stored.
        if (!o.ok) {
            EXPECT_EQ(n.id, 0) << c.name;
            EXPECT_TRUE(n.number.isEmpty()) << c.name;
        }
    }
    // Of the three cases just the last one may leave a row; the refusals write nothing.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PlanFeedback")).toInt(), 1);
}

TEST_F(DbPlanFeedback, UpdateAndDeleteActByIdAndTellANoteAnotherUserDeleted)
{
    PlanFeedbackStore store(conn());
    PlanFeedbackNote n = noteOn(1);
    ASSERT_TRUE(store.insert(n));
    n.planId = 2; // moved to another plan: its facts follow
    n.existIssue = QStringLiteral("已解决");
    // The note's first date, 2024-04-03, is earlier than PL2's 2024-05-02, so the date is cleared
    // along with the move to that plan.
    n.feedbackDate = QDate();
    ASSERT_TRUE(store.update(n));
    RecordSet rs = stored(n.id);
    EXPECT_EQ(rs.trimmed(u"PurPlanNum"), QStringLiteral("PL2"));
    EXPECT_EQ(rs.trimmed(u"PlanDept"), QStringLiteral("D1"));
    EXPECT_EQ(rs.trimmed(u"ExistIssue"), QStringLiteral("已解决"));
    EXPECT_TRUE(rs.isNull(u"PlanFeedbackDate"));

    // The delete goes through another connection, so the first store still holds a note whose row
    // no longer exists.
    auto second = openSecond();
    ASSERT_TRUE(PlanFeedbackStore(*second).remove(n.id));
    // An update or delete that finds no row for the id must say so, not pass as a success that
    // changed nothing.
    EXPECT_EQ(store.update(n).message, kFeedbackVanishedMessage);
    EXPECT_EQ(store.remove(n.id).message, kFeedbackVanishedMessage);
    EXPECT_TRUE(stored(n.id).eof());
}

// The save and the recall take the plan's lock first: whichever holds it,
// the other waits (and an impatient workstation is told to try again), and
// what it then sees is what the first committed.
TEST_F(DbPlanFeedback, ASaveAndARecallOfOnePlanNeverPassEachOther)
{
    auto holder = openSecond();
    {
        // The outer transaction keeps the plan's lock after insert() has returned. Without it the
        // save would be finished before the recall starts, and there would be nothing to wait for.
        Transaction t(*holder);
        PlanFeedbackNote n = noteOn(7);
        ASSERT_TRUE(PlanFeedbackStore(*holder).insert(n));
        // Both sides run on one thread, so a connection that waited without limit would hang the
        // test: the commit that frees the lock comes further down.
        auto impatient = openImpatient();
        PurchasePlanActions recall(*impatient, planContext());
        EXPECT_EQ(recall.recall(7).message, kDocumentBusyMessage);
        t.commit();
    }
    // With the lock free, the recall gets past the wait and reads the committed note, so the
    // refusal changes from busy to used by feedback.
    EXPECT_EQ(PurchasePlanActions(conn(), planContext()).recall(7).message, kPlanUsedByFeedbackMessage);

    // The other way round on PL8: the recall holds the lock, the note waits
    // and is saved once the recall has committed.
    {
        Transaction t(*holder);
        ASSERT_TRUE(PurchasePlanActions(*holder, planContext()).recall(8));
        auto impatient = openImpatient();
        PlanFeedbackNote n = noteOn(8, QDate(2024, 5, 3));
        EXPECT_EQ(PlanFeedbackStore(*impatient).insert(n).message, kDocumentBusyMessage);
        t.commit();
    }
    // The same note that was turned away as busy is now accepted, although the recall has taken
    // the plan back: saving a note does not need the plan to be still issued.
    PlanFeedbackNote n = noteOn(8, QDate(2024, 5, 3));
    EXPECT_TRUE(PlanFeedbackStore(conn()).insert(n));
    // The empty transmitter shows that the recall on the holder's connection was committed and
    // that the later note did not undo it.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT transmitter FROM Cg_PurPlanMain WHERE PurPlanMainID = 8")).toString(),
              QString());
}

// The register window on the same plans.
class DbPlanFeedbackWindow : public DbPlanFeedback {
protected:
    void SetUp() override
    {
        DbPlanFeedback::SetUp();
        ui = std::make_unique<ScriptedResponder>();
        grantRights(QStringLiteral("001"), {QStringLiteral("Cg_qkfk"), QStringLiteral("Cg_qkfk_edit")});
        // The window works through the session's own connection, apart from conn(), so rows the
        // tests write with conn() reach it as another user's would.
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        // A new note in the window starts with this date, which lies before PL2's 2024-05-02 and
        // after PL1's 2024-04-02.
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 16);
        // The scope makes this session the current one; it has to be in place before a test
        // creates the window.
        sessionScope_ = std::make_unique<SessionScope>(session_);
    }
    void TearDown() override
    {
        // Taken down in reverse: the session stops being current before its connection closes, and
        // the base fixture goes last.
        sessionScope_.reset();
        session_.env.DataConnect().close();
        ui.reset();
        DbPlanFeedback::TearDown();
    }
    // A plan number typed into the plan field, then checked as leaving it does.
    static void choosePlan(Cg_PlanFeedback &w, const char *number)
    {
        EntryField *f = w.LrText[Cg_PlanFeedback::Plan];
        // Typed keys add to what the field holds, so an earlier plan number has to be cleared
        // first.
        f->clear();
        QTest::keyClicks(f, QString::fromLatin1(number));
        EXPECT_TRUE(w.CheckHeaderField(Cg_PlanFeedback::Plan));
    }

    std::unique_ptr<ScriptedResponder> ui;
    Session session_;
    std::unique_ptr<SessionScope> sessionScope_;
};

TEST_F(DbPlanFeedbackWindow, ANoteIsEnteredOnAPlanAndTheNextOneStartsAtOnce)
{
    Cg_PlanFeedback w;
    w.FormLoad();
    // No rows beyond the fixed header rows means that the list starts empty.
    EXPECT_EQ(w.CzxsGrid->Rows(), w.CzxsGrid->FixedRows());
    w.toolButton(QStringLiteral("zj"))->trigger();
    const QString preview = w.LrText[Cg_PlanFeedback::Number]->text();
    EXPECT_FALSE(preview.isEmpty());
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::FeedbackDate]->text(), QStringLiteral("2024-04-16"));
    // These four are filled from the numbering or from the chosen plan, so the user must not be
    // able to type in them.
    for (int f : {Cg_PlanFeedback::Number, Cg_PlanFeedback::PlanDate, Cg_PlanFeedback::Department, Cg_PlanFeedback::Buyer})
        EXPECT_FALSE(w.LrText[f]->isEnabled()) << f;

    choosePlan(w, "PL2");
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::PlanDate]->text(), QStringLiteral("2024-05-02"));
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::Department]->text(), QStringLiteral("采购部"));
    // The field's tag holds the buyer's code.
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::Buyer]->tag(), QStringLiteral("B1"));

    // 2024-04-16 is before the plan's date.
    ui->answer(ResultOk);
    // The answer is queued before the click because the message box opens inside it and needs a
    // reply at once.
    w.BcCommand->click();
    ASSERT_FALSE(ui->texts().isEmpty());
    EXPECT_EQ(ui->texts().last(), kFeedbackBeforePlanMessage);

    // The plan's own day is the earliest date that the save accepts.
    w.LrText[Cg_PlanFeedback::FeedbackDate]->setValue(QStringLiteral("2024-05-02"));
    w.LrText[Cg_PlanFeedback::FinishCircs]->setValue(QStringLiteral("已下单"));
    ui->answer(ResultOk);
    w.BcCommand->click();
    EXPECT_EQ(ui->texts().last(), QStringLiteral("保存完毕!"));
    ASSERT_EQ(w.CzxsGrid->Rows(), w.CzxsGrid->FixedRows() + 1);
    const int row = w.CzxsGrid->FixedRows();
    // Grid columns are looked up by their layout codes, so the check does not depend on column
    // positions: 001 shows the note's number and 004 the department's name.
    EXPECT_EQ(w.CzxsGrid->TextMatrix(row, w.gridLayout().ColOf(QStringLiteral("001"))), preview);
    EXPECT_EQ(w.CzxsGrid->TextMatrix(row, w.gridLayout().ColOf(QStringLiteral("004"))), QStringLiteral("采购部"));
    // Still entering: the next note, with the next number.
    EXPECT_EQ(w.EditState, int(CodeTableWindow::New));
    EXPECT_NE(w.LrText[Cg_PlanFeedback::Number]->text(), preview);
    EXPECT_TRUE(w.LrText[Cg_PlanFeedback::Plan]->text().isEmpty());

    // Clearing the plan empties what came from it.
    choosePlan(w, "PL1");
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::PlanDate]->text(), QStringLiteral("2024-04-02"));
    w.LrText[Cg_PlanFeedback::Plan]->clear();
    // The field was emptied by code and not by typing, so it is marked as unchecked by hand before
    // the check is run again.
    w.LrText[Cg_PlanFeedback::Plan]->markUnchecked();
    EXPECT_TRUE(w.CheckHeaderField(Cg_PlanFeedback::Plan));
    EXPECT_TRUE(w.LrText[Cg_PlanFeedback::PlanDate]->text().isEmpty());
    EXPECT_TRUE(w.LrText[Cg_PlanFeedback::Buyer]->tag().isEmpty());
}

// A plan picked for a note and deleted by another workstation before 保存
// is refused in the plan field's own words, at the field; no note is written.
TEST_F(DbPlanFeedbackWindow, APlanPickedAndDeletedBeforeTheSaveIsRefusedInItsFieldsWords)
{
    Cg_PlanFeedback w;
    w.FormLoad();
    w.toolButton(QStringLiteral("zj"))->trigger();
    choosePlan(w, "PL7"); // named by no order or notice
    // The plan field's tag carries the plan's id, which the deletes below use as PurPlanMainID.
    const QString plan = w.LrText[Cg_PlanFeedback::Plan]->tag();
    auto other = openSecond();
    // The plan's lines go before the plan itself, so that no line is left pointing at a missing
    // plan.
    other->execute(QStringLiteral("DELETE FROM Cg_PurPlanSub WHERE PurPlanMainID = ?"), {plan});
    other->execute(QStringLiteral("DELETE FROM Cg_PurPlanMain WHERE PurPlanMainID = ?"), {plan});
    ui->answer(ResultOk);
    w.BcCommand->click();
    // Comparing the whole list proves that this was the single message, with no second one from a
    // deeper layer.
    EXPECT_EQ(ui->texts(), QStringList{QStringLiteral("此采购计划不存在!")});
    // The focus goes back to the plan field, where the user has to choose again.
    EXPECT_EQ(w.focusWidget(), w.LrText[Cg_PlanFeedback::Plan]);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PlanFeedback")).toInt(), 0);
}

TEST_F(DbPlanFeedbackWindow, DeletingANoteAnotherUserDeletedSaysSoAndDropsItsRow)
{
    PlanFeedbackNote n = noteOn(1);
    ASSERT_TRUE(PlanFeedbackStore(conn()).insert(n));
    Cg_PlanFeedback w;
    w.FormLoad();
    ASSERT_EQ(w.CzxsGrid->Rows(), w.CzxsGrid->FixedRows() + 1);
    w.CzxsGrid->setRow(w.CzxsGrid->FixedRows());
    // Deleted after the window has loaded its list, so the selected row now stands for a note that
    // is gone.
    ASSERT_TRUE(PlanFeedbackStore(conn()).remove(n.id));
    // Two boxes need an answer: the one shown before the delete is tried, and then the message
    // that the note has vanished.
    ui->answer(ResultOk).answer(ResultOk);
    w.DeleteRecord();
    EXPECT_EQ(ui->texts().last(), kFeedbackVanishedMessage);
    // The row goes although the delete itself was refused, since there is no note behind it any
    // more.
    EXPECT_EQ(w.CzxsGrid->Rows(), w.CzxsGrid->FixedRows());
}

// 修改 on note B while the panel holds note A from an earlier 修改, B's read
// failing: told, back on the list with A still shown and not edited; another
// workstation's change to A stays through typing and 保存 here, and the next
// 修改 shows B as it is on file.
TEST_F(DbPlanFeedbackWindow, ANoteWhoseReadFailsIsNotEditedAndNothingIsWrittenOverAnother)
{
    // Note B is on PL2, dated 2024-05-02, so it needs a later date than the default 2024-04-03 to
    // be saved at all.
    PlanFeedbackNote a = noteOn(1), b = noteOn(2, QDate(2024, 5, 3));
    ASSERT_TRUE(PlanFeedbackStore(conn()).insert(a));
    ASSERT_TRUE(PlanFeedbackStore(conn()).insert(b));
    // Hooks the session's connection, the one the window reads through. The checks made with
    // stored() use conn() and are not affected.
    FailingRead fail(Session::current().DataConnect(), isPostgres() ? openSecond() : nullptr);
    Cg_PlanFeedback w;
    w.FormLoad();
    // Selects the note's row by its number and presses 修改, as a user would from the list.
    const auto edit = [&w](const QString &number) {
        w.CzxsGrid->setRow(w.findCodeRow(number));
        w.toolButton(QStringLiteral("xg"))->trigger();
    };
    const auto finishCircs = [this](qint64 id) { return stored(id).trimmed(u"FinishCircs"); };
    edit(a.number);
    ASSERT_EQ(w.EditState, int(CodeTableWindow::Edit));
    // Cancelling ends the edit but leaves A's values in the panel, which is the state the failing
    // read then meets.
    w.QxCommand->click();

    // Arms the failure for a read of the view that carries B's number, so other reads go on
    // working.
    fail.arm(QStringLiteral("FROM Cg_V_PlanFeedBack"), b.number);
    ui->answer(ResultOk);
    edit(b.number);
    EXPECT_TRUE(fail.fired());
    EXPECT_EQ(ui->texts(), QStringList{fail.told()});
    EXPECT_EQ(w.EditState, int(CodeTableWindow::Browse));
    EXPECT_FALSE(w.Frame1->isEnabled());
    // The panel must not show B's number over A's values; it still shows A as a whole.
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::Number]->text(), a.number);

    openSecond()->execute(QStringLiteral("UPDATE Cg_PlanFeedback SET FinishCircs = ? WHERE PlanFeedbackID = ?"),
                          {QStringLiteral("他人所写"), a.id});
    // The panel is disabled, so neither these keys nor the click on 保存 may have an effect. If A
    // were still open for editing, the save would overwrite the other workstation's text.
    QTest::keyClicks(w.LrText[Cg_PlanFeedback::FinishCircs], QStringLiteral("typed"));
    w.BcCommand->click();
    // Still the one message about the failed read: the click on 保存 neither saved nor complained.
    EXPECT_EQ(ui->texts().size(), 1);
    EXPECT_EQ(finishCircs(a.id), QStringLiteral("他人所写"));
    EXPECT_EQ(finishCircs(b.id), QStringLiteral("已到一半"));

    // The failure has been used up, so the same step now reads B and opens it for editing.
    edit(b.number);
    EXPECT_EQ(w.EditState, int(CodeTableWindow::Edit));
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::Number]->text(), b.number);
    EXPECT_EQ(w.LrText[Cg_PlanFeedback::FinishCircs]->text(), QStringLiteral("已到一半"));
}
