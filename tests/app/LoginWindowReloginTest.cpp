/*
 * Checks what a second login does to a session already in use. Two account sets, Alpha and Beta,
 * differ in currency, amount digits and the name of operator 002, so the session's values tell
 * which set it works on. Each test logs in on Alpha through loggedIn(), then shows the window
 * again with showForRelogin(). The beforeAccountSetSwitch callback decides whether an accepted
 * login may move the session to the other set; until it returns true, everything stays on Alpha.
 */
#include "app/LoginWindowFixture.h"

#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// ---- re-login ------------------------------------------------------------------------------

class DbLoginRelogin : public DbLoginWindow {
protected:
    // A second account set "002-Beta" with its own currency and digit counts.
    void SetUp() override
    {
        DbLoginWindow::SetUp();
        if (HasFatalFailure())
            return;
        beta_ = scratchDatabase();
        admin().buildAccountSet(AccountSetInfo{QStringLiteral("002"), QStringLiteral("Beta"), beta_, true});
        Connection c;
        c.open(admin().params(beta_, true));
        seedAccountSet(c, QStringLiteral("USD"));
        // Three amount digits here against two in Alpha show whose parameters the session holds.
        c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE ItemCode = ?"),
                  {QStringLiteral("3"), QStringLiteral("cwjexsws")});
        // Code 002 then has another name in each set, which tells the two operator lists apart.
        c.execute(QStringLiteral("UPDATE Gy_Czygl SET czymc = ? WHERE czybm = ?"),
                  {QStringLiteral("Beta op"), QStringLiteral("002")});
    }

    // Leaves operator 001 logged in on Alpha with both sets in the master; start() would list
    // Alpha alone.
    XT_login &loggedIn(ScriptedResponder &ui)
    {
        makeMasterWith({AccountSetInfo{QStringLiteral("002"), QStringLiteral("Beta"), beta_, true}});
        writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-x\n"));
        XT_login &w = makeWindow();
        w.show();
        w.Timer1_Timer();
        login(w, QStringLiteral("001"), QStringLiteral("abc"));
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
        EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
        session_.ctx.Str_OperatorName = QStringLiteral("张三"); // as the main window completes it
        return w;
    }

    // An accepted login ticks QdCheck, so a caller has to untick it after loggedIn() for this to
    // hold.
    void expectStillOnAlpha(const XT_login &w)
    {
        EXPECT_EQ(session_.DataConnect().params().database, params().database);
        EXPECT_TRUE(session_.DataConnect().isOpen());
        EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("RMB"));
        EXPECT_EQ(session_.params.Int_AmountDecimals, 2);
        EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
        EXPECT_EQ(session_.ctx.Str_OperatorName, QStringLiteral("张三"));
        EXPECT_FALSE(w.QdCheck->isChecked());
        EXPECT_TRUE(clientFileText().contains(kAlpha));
    }

    QString beta_;
};

TEST_F(DbLoginRelogin, CancelledOrRefusedReloginChangesNothing)
{
    ScriptedResponder ui;
    XT_login &w = loggedIn(ui);
    w.QdCheck->setChecked(false); // the main window has completed the login
    int switches = 0;
    bool allow = false;
    // allow is captured by reference, so setting it later changes the answer without a new
    // callback.
    w.beforeAccountSetSwitch = [&] {
        ++switches;
        return allow;
    };

    // Shown again as it was left: nothing is contacted on the way.
    const auto statements = Connection::totalStatementCount();
    w.showForRelogin();
    EXPECT_EQ(Connection::totalStatementCount(), statements);
    EXPECT_EQ(w.ZtCombo->currentText(), kAlpha);
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("001-张三"));
    expectOnlyTab(w, 0);

    // Another set chosen, its operator typed, then Cancel.
    w.ZtCombo->setCurrentText(QStringLiteral("002-Beta"));
    EXPECT_TRUE(ui.texts().isEmpty());
    // Item 1 is operator 002 under its Beta name: choosing a set already fills the list from that
    // set, while the session still works on Alpha.
    EXPECT_EQ(w.CzyCombo->itemText(1), QStringLiteral("002-Beta op"));
    w.CzyCombo->setEditText(QStringLiteral("Beta op"));
    w.QxCommand_Click();
    EXPECT_FALSE(w.isVisible());
    expectStillOnAlpha(w);

    // A failed login on the other set changes nothing either.
    w.showForRelogin();
    // The answer is queued first because the message comes up inside the click on OK. The set is
    // not chosen again, as the box still stands on Beta after the cancel.
    ui.answer(ResultOk);
    login(w, QStringLiteral("002"), QStringLiteral("wrong"));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("操作员密码录入错误!")});
    expectStillOnAlpha(w);

    // A window on the old set refuses to close: the login stops.
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    // One call so far: neither the cancel nor the wrong password reached the callback, so it is
    // asked only once the password has been accepted.
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(w.isVisible());
    expectStillOnAlpha(w);

    // Now it may: the other set, its parameters and operator are in use.
    allow = true;
    // The window stayed open after the refused switch, so OK is pressed again without
    // showForRelogin().
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(session_.DataConnect().params().database, beta_);
    EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("USD"));
    EXPECT_EQ(session_.params.Int_AmountDecimals, 3);
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    EXPECT_TRUE(w.QdCheck->isChecked());
    EXPECT_TRUE(clientFileText().endsWith(QStringLiteral("Account=002-Beta\n")));
    // The one message is that of the wrong password; the refused switch shows none of its own.
    EXPECT_EQ(ui.messages().size(), 1);
    // Counts the login in loggedIn() and this one; the wrong password and the refused switch add
    // nothing.
    EXPECT_EQ(accepted_, 2);
}

TEST_F(DbLoginRelogin, ReloginOnTheSameSetClosesNoWindows)
{
    ScriptedResponder ui;
    XT_login &w = loggedIn(ui);
    int switches = 0;
    w.beforeAccountSetSwitch = [&] {
        ++switches;
        return true;
    };
    // Another operator of the same set; then the same set chosen afresh.
    w.showForRelogin();
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    w.showForRelogin();
    // Going to Beta and back changes the box twice, yet the set chosen in the end is the one in
    // use, so the login must not count as a switch.
    w.ZtCombo->setCurrentText(QStringLiteral("002-Beta"));
    w.ZtCombo->setCurrentText(kAlpha);
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(session_.DataConnect().params().database, params().database);
    // The connection used while choosing a set must not stay open once the login is through.
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());
    EXPECT_TRUE(ui.texts().isEmpty());
}

} // namespace
