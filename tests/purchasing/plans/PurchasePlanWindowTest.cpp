/*
 * Drives the plan window on a test database through its toolbar keys and cells, and reads back key
 * states, captions, cells and messages. The fixture owns the session, the scope that makes it
 * current and one window at a time. Answers to messages and modal windows are queued on ui before
 * the action that brings them up. Some steps change the plan behind the window's back, through
 * PurchasePlanActions or a second connection, to see how the window deals with a state it has not
 * loaded.
 */
#include "purchasing/orders/PurchaseOrderFixture.h"
#include "sales/DocumentWindowDriving.h"

#include "core/Session.h"
#include "purchasing/plans/PurchasePlanActions.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "purchasing/plans/PurchasePlanWindow.h"
#include "widgets/EntryField.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

#include <functional>

using namespace ly;

// The plan window on the order fixture with a logged-in session of 001,
// who holds every right.
class DbPurchasePlanWindow : public PurchaseOrderDbTest {
protected:
    // The base fixture comes first because owner() and params() depend on its database. The scope
    // is made last, when the session is connected and filled in, so that a window opened under it
    // finds the operator, the business date and the four quantity decimals.
    void SetUp() override
    {
        PurchaseOrderDbTest::SetUp();
        owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = '001'"),
                        {QString(1000, u'1')});
        session_.env.DataConnect().open(params());
        session_.ctx.Dat_BusinessDate = QDate(2024, 4, 15);
        session_.ctx.Str_OperatorCode = QStringLiteral("001");
        session_.ctx.Str_OperatorName = QStringLiteral("张经理");
        session_.params.Int_QuantityDecimals = 4;
        scope_ = std::make_unique<SessionScope>(session_);
    }
    // Undoes SetUp in reverse. The window goes first, while its session is still current and
    // connected; the connection is closed before the base fixture cleans up.
    void TearDown() override
    {
        window_.reset();
        scope_.reset();
        session_.env.DataConnect().close();
        PurchaseOrderDbTest::TearDown();
    }
    // window_ owns what this returns, so a reference from an earlier call is dead once window_ is
    // reset or filled again.
    Cg_planinput &open(const DocumentOpen &how = {}) { return showNewWindow(window_, how); }
    bool on(Cg_planinput &w, const char *key) { return w.button(QString::fromLatin1(key))->isEnabled(); }
    QString caption(Cg_planinput &w, const char *key) { return w.button(QString::fromLatin1(key))->text(); }

    // The order of these members matters as well: they are destroyed from the last to the first,
    // window before scope before session.
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<Cg_planinput> window_;
};

TEST_F(DbPurchasePlanWindow, ABuyerEntersAuditsIssuesClosesAndRecallsAPlan)
{
    Cg_planinput &w = open();
    // In these tests the status reads "2" on a new entry, "1" once it is saved and "3" after 修改.
    EXPECT_EQ(w.operStatus(), QStringLiteral("2"));
    EXPECT_TRUE(w.headerText(PpFieldNumber).startsWith(u"CJH"));
    EXPECT_EQ(w.headerText(PpFieldType), QStringLiteral("手工录入"));
    EXPECT_EQ(w.headerText(PpFieldDate), QStringLiteral("2024-04-15"));
    EXPECT_FALSE(on(w, "exec"));
    w.setHeaderValue(PpFieldYear, QStringLiteral("2024"));
    w.setHeaderValue(PpFieldPeriod, QStringLiteral("4"));
    w.Chk_JJPlan->setChecked(true);
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("LM358DR")); // by its exact name
    EXPECT_EQ(cell(w, 1, QStringLiteral("001")), QStringLiteral("P001"));
    // The cell rewrites a typed number in its shortest form, so the leading and the trailing zero
    // both go.
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("012.50"));
    EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("12.5"));
    // Saving reports its result in a message, so the answer has to be waiting before the key is
    // run.
    ui->answer(ResultOk);
    w.runToolbarAction(QStringLiteral("bc"));
    ASSERT_EQ(w.operStatus(), QStringLiteral("1")) << (ui->messages().isEmpty() ? std::string() : ui->messages().last().text.toStdString());
    const qint64 id = w.billId();
    ASSERT_GT(id, 0);
    // The text comes from the Chk_JJPlan box ticked above, not from anything typed into the
    // header.
    EXPECT_EQ(w.headerText(PpFieldUrgency), QStringLiteral("紧急计划"));

    // The states as the toolbar shows them.
    struct Expect {
        bool audit, unaudit, exec;
        const char *execCaption;
        bool close;
        const char *closeCaption;
    };
    // Compares all the state-dependent keys at once, so a step that switches a wrong key shows up
    // too. The exec and close keys each serve two actions, and their caption names the one the
    // next press would do: 下达 or 收回, 关闭 or 恢复.
    const auto expect = [&](const char *when, const Expect &e) {
        SCOPED_TRACE(when);
        EXPECT_EQ(on(w, "shsh"), e.audit);
        EXPECT_EQ(on(w, "shqs"), e.unaudit);
        EXPECT_EQ(on(w, "exec"), e.exec);
        EXPECT_EQ(caption(w, "exec"), QString::fromUtf8(e.execCaption));
        EXPECT_EQ(on(w, "close"), e.close);
        EXPECT_EQ(caption(w, "close"), QString::fromUtf8(e.closeCaption));
    };
    expect("entered", {true, false, false, "下达", false, "关闭"});
    w.runToolbarAction(QStringLiteral("shsh"));
    expect("audited", {false, true, true, "下达", true, "关闭"});

    // The buyer picker opens through the message seam, as every modal window
    // does: cancelled, then answered with the buyer typed by name.
    ui->onDialog([](QDialog &d) {
        EXPECT_NE(qobject_cast<Cg_FrmPerson *>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    w.button(QStringLiteral("exec"))->trigger();
    // Cancelling the picker issues nothing, so the keys read just as they did after the audit.
    expect("issue cancelled", {false, true, true, "下达", true, "关闭"});
    ui->onDialog([](QDialog &d) {
        auto &picker = dynamic_cast<Cg_FrmPerson &>(d);
        picker.field(0)->setText(QStringLiteral("王采购"));
        // The text was set by code, so it is marked as not yet checked; OK then has to settle the
        // name to a buyer.
        picker.field(0)->markUnchecked();
        picker.QdCommand->click();
        // Returns what the click led to rather than a fixed Accepted, so a name the picker refuses
        // does not pass for a choice.
        return picker.result();
    });
    w.button(QStringLiteral("exec"))->trigger();
    // Two dialogs shown and none left over: each press of the key opened exactly one picker.
    EXPECT_EQ(ui->pendingDialogs(), 0);
    EXPECT_EQ(ui->dialogs().size(), 2);
    // An issued plan cannot be unaudited; it has to be recalled first. It can still be closed.
    expect("issued", {false, false, true, "收回", true, "关闭"});
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QStringLiteral("王采购"));
    EXPECT_EQ(w.headerText(PpFieldTransmitter), QStringLiteral("张经理"));
    w.button(QStringLiteral("close"))->trigger();
    // Closing disables the exec key but leaves its caption at 收回, since the plan is still issued
    // underneath. Reopening therefore leads back to the issued state, not to the audited one.
    expect("closed", {false, false, false, "收回", true, "恢复"});
    w.button(QStringLiteral("close"))->trigger();
    expect("reopened", {false, false, true, "收回", true, "关闭"});

    // Another workstation recalled it meanwhile: the recall here is told
    // the plan changed and shows it as it now stands.
    ASSERT_TRUE(PurchasePlanActions(conn(), PurchasePlanContext{QStringLiteral("001"), QStringLiteral("张经理")}).recall(id));
    // The window still believes the plan is issued, so its exec key asks for a recall that has
    // already happened.
    ui->answer(ResultOk);
    w.button(QStringLiteral("exec"))->trigger();
    ASSERT_FALSE(ui->messages().isEmpty());
    EXPECT_EQ(ui->messages().last().text, QStringLiteral("单据状态已被其他用户改变,请刷新!"));
    // The keys are back to those of an audited plan and the buyer cell is empty, which shows that
    // the window reloaded after the message.
    expect("recalled elsewhere", {false, true, true, "下达", true, "关闭"});
    EXPECT_EQ(cell(w, 1, QStringLiteral("009")), QString());
    EXPECT_TRUE(w.windowResult().changed);
}

TEST_F(DbPurchasePlanWindow, TheRequirementsListOpensPlansReadOnly)
{
    Cg_planinput &first = open();
    first.setHeaderValue(PpFieldPeriod, QStringLiteral("4"));
    typeCell(first, 1, QStringLiteral("001"), QStringLiteral("P001"));
    typeCell(first, 1, QStringLiteral("005"), QStringLiteral("3"));
    ui->answer(ResultOk);
    first.runToolbarAction(QStringLiteral("bc"));
    const qint64 id = first.billId();
    ASSERT_GT(id, 0);
    // Closes the entry window, so the loop below starts from the stored plan alone.
    window_.reset();

    // From the split and merge list ("3") and from the requirements list ("4").
    for (OpenMode mode : {OpenMode::View, OpenMode::Process}) {
        SCOPED_TRACE(int(mode));
        Cg_planinput &w = open({.Str_CallParam = mode, .Lng_OpenBillID = id,
                                .Str_PassQueryCondi = {QStringLiteral(" WHERE a.PurPlanMainID >= ?"), {id}}});
        EXPECT_EQ(w.billId(), id);
        EXPECT_EQ(cell(w, 1, QStringLiteral("005")), QStringLiteral("3"));
        // The condition asks for this id and higher ones, and this plan is the only match, so the
        // set to move through holds one entry.
        EXPECT_EQ(w.navigationSet(), QVector<qint64>{id});
        for (const char *key : {"xz", "xg", "sc", "bc", "shsh", "shqs", "exec", "close"})
            EXPECT_FALSE(on(w, key)) << key;
        EXPECT_TRUE(on(w, "first"));
        EXPECT_TRUE(on(w, "last"));
        // Moving loads a plan again, and that must not bring back the keys which the open mode has
        // switched off.
        w.runToolbarAction(QStringLiteral("first"));
        EXPECT_FALSE(on(w, "shsh"));
        window_.reset();
    }

    // The disabled two-state keys still say what the plan's state is.
    PurchasePlanActions act(conn(), PurchasePlanContext{QStringLiteral("001"), QStringLiteral("张经理")});
    struct State {
        const char *name;
        // Takes the plan on from the state before it, so the entries must run in the order listed:
        // "closed" closes the plan that "issued" has issued, which is why its exec caption is
        // still 收回.
        std::function<BillOutcome()> reach;
        const char *exec, *close;
    };
    const State states[] = {
        {"entered", [] { return BillOutcome::done(); }, "下达", "关闭"},
        {"issued", [&] {
             // Only an audited plan is issued here. If the audit fails, its own outcome is
             // returned and the assertion in the loop stops the test.
             const BillOutcome audited = act.audit(id);
             return audited ? act.issue(id, QStringLiteral("B01")) : audited;
         }, "收回", "关闭"},
        {"closed", [&] { return act.close(id); }, "收回", "恢复"},
    };
    for (const State &st : states) {
        ASSERT_TRUE(st.reach()) << st.name;
        for (OpenMode mode : {OpenMode::View, OpenMode::Process}) {
            SCOPED_TRACE(std::string(st.name) + " in mode " + std::to_string(int(mode)));
            Cg_planinput &w = open({.Str_CallParam = mode, .Lng_OpenBillID = id,
                                    .Str_PassQueryCondi = {QStringLiteral(" WHERE a.PurPlanMainID >= ?"), {id}}});
            EXPECT_EQ(caption(w, "exec"), QString::fromUtf8(st.exec));
            EXPECT_EQ(caption(w, "close"), QString::fromUtf8(st.close));
            EXPECT_FALSE(on(w, "exec"));
            EXPECT_FALSE(on(w, "close"));
            window_.reset();
        }
    }
}

// A plan saved and edited in this window, then saved on another
// workstation: this window's 修改 and 保存 is refused and the other's
// quantity stays. Opened again it saves one edit after another, after its
// own audit and unaudit too.
TEST_F(DbPurchasePlanWindow, APlanSavedOnAnotherWorkstationSinceItWasLoadedIsNotOverwritten)
{
    // The quantity lambda holds this by reference, so it may be defined now and called once the
    // first save has supplied the id.
    qint64 id = 0;
    const auto quantity = [&] {
        return Decimal::fromVariant(
            value(QStringLiteral("SELECT Quantity FROM Cg_PurPlanSub WHERE PurPlanMainID = ? AND PurPlanSubID = 1"), {id}));
    };
    // Queues the answer, saves and returns the newest message. The texts pile up over the test, so
    // only the last one belongs to this save; an empty string means that no message has come at
    // all.
    const auto saveTold = [&](Cg_planinput &w) {
        ui->answer(ResultOk);
        w.runToolbarAction(QStringLiteral("bc"));
        return ui->texts().isEmpty() ? QString() : ui->texts().last();
    };
    const auto editAndSave = [&](Cg_planinput &w, const char *q) {
        w.runToolbarAction(QStringLiteral("xg"));
        EXPECT_EQ(w.operStatus(), QStringLiteral("3"));
        typeCell(w, 1, QStringLiteral("005"), QString::fromLatin1(q));
        return saveTold(w);
    };
    Cg_planinput &w = open();
    w.setHeaderValue(PpFieldPeriod, QStringLiteral("4"));
    typeCell(w, 1, QStringLiteral("001"), QStringLiteral("P001"));
    typeCell(w, 1, QStringLiteral("005"), QStringLiteral("2"));
    // Built before the save, so it also checks that the plan is stored under the number the new
    // entry showed.
    const QString saved = QStringLiteral("单据存盘完毕! 单据号:") + w.headerText(PpFieldNumber);
    ASSERT_EQ(saveTold(w), saved);
    id = w.billId();
    // A second save from the same window goes through only if the window took over the row version
    // its first save produced.
    EXPECT_EQ(editAndSave(w, "3"), saved);

    auto other = openSecond();
    const PurchasePlanContext ctx{QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 4};
    // Loaded on the second connection after this window's last save, so this draft is up to date
    // and its save is accepted.
    std::optional<PurchasePlanDraft> theirs = PurchasePlanStore(*other, ctx).load(id);
    ASSERT_TRUE(theirs);
    theirs->lines[0].setCell(u"005", QStringLiteral("7"));
    ASSERT_TRUE(PurchasePlanStore(*other, ctx).save(*theirs, SaveMode::Edit));

    // The window still holds the version from its own save of 3, which the save of 7 has
    // overtaken. The 5 is refused and 7 stays.
    EXPECT_EQ(editAndSave(w, "5"), QStringLiteral("该单据已被其他用户修改,请重新打开!"));
    EXPECT_EQ(quantity(), Decimal(7));

    // The earlier window is replaced here, so w must not be used below. The new one loads the plan
    // with its present version.
    Cg_planinput &again = open({OpenMode::FromList, id, {QStringLiteral(" WHERE 1 = 1"), {}}});
    EXPECT_EQ(editAndSave(again, "3"), saved);
    // Audit and unaudit run between two edits. If they left the window with an outdated version,
    // the save of 4 would be refused.
    again.runToolbarAction(QStringLiteral("shsh"));
    again.runToolbarAction(QStringLiteral("shqs"));
    EXPECT_EQ(again.headerText(PpFieldChecker), QString());
    EXPECT_EQ(editAndSave(again, "4"), saved);
    EXPECT_EQ(quantity(), Decimal(4));
}
