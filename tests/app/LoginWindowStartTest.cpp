/*
 * Drives the login window through start-up, its server tab and the opening of an account set,
 * against real databases that the DbLoginWindow fixture prepares. A test typically writes the
 * master database and the client file first, then makes the window, and calls Timer1_Timer by hand
 * where start() does not do so. ScriptedResponder takes the answers to message boxes before the
 * call that raises them and records the texts for checking. The outcome is read from the enabled
 * tab, the boxes and session_, whose BaseInfoConnect, PendingConnect and DataConnect stand for the
 * master, the chosen set and the set in use.
 */
#include "app/LoginWindowFixture.h"

#include "core/AccountOptions.h"
#include "db/Admin.h"
#include "widgets/WaitWindows.h"
#include "support/ScriptedResponder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// ---- start-up and the server tab --------------------------------------------------

TEST_F(DbLoginWindow, StartUpOnAReachableServerListsSetsAndChoosesTheFileOne)
{
    // No answer is scripted because a good start shows no message; the check on ui.texts() further
    // down prints whatever did appear.
    ScriptedResponder ui;
    const QString db2 = scratchDatabase();
    // Set 009 carries false as its last field and must be missing from the list checked below.
    // kAlpha is not passed here, yet the list holds it: it comes from the fixture.
    makeMasterWith({AccountSetInfo{QStringLiteral("000"), QStringLiteral("Zero"), db2, true},
                    AccountSetInfo{QStringLiteral("009"), QStringLiteral("Retired"), QStringLiteral("nodb"), false}});
    // The name after the number differs from the one in the master on purpose. "001-Old name" must
    // still select kAlpha, which shows that only 001 is matched.
    writeClientFile(QStringLiteral("sqlserver=") + server() + QStringLiteral("\naccount=001-Old name\n"));
    XT_login &w = makeWindow();

    // Before the timer: only the server tab, with the file's server.
    expectOnlyTab(w, 1);
    EXPECT_EQ(w.ServerText->text(), server());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 100);

    w.show();
    // Calling the handler directly avoids waiting out the 100 ms and keeps the test synchronous.
    // The handler must stop the timer itself, or start-up would run again at the next interval.
    w.Timer1_Timer();
    EXPECT_FALSE(w.Timer1->isActive());
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    expectOnlyTab(w, 0);
    EXPECT_TRUE(w.DdtsLabel->text().isEmpty());
    // Sets in use only, in number order, names trimmed; the file's set chosen by number.
    EXPECT_EQ(itemsOf(w.ZtCombo), (QStringList{QStringLiteral("000-Zero"), kAlpha}));
    EXPECT_EQ(w.ZtCombo->currentText(), kAlpha);
    // The choice: operators in code order, the first shown; the year of the
    // first open period; the server's date.
    EXPECT_EQ(itemsOf(w.CzyCombo),
              (QStringList{QStringLiteral("001-张三"), QStringLiteral("002-李四"), QStringLiteral("003-王五"),
                           QStringLiteral("004-王五"), QStringLiteral("005-赵六")}));
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("001-张三"));
    const int y = QDate::currentDate().year();
    EXPECT_EQ(itemsOf(w.KjyearCombo),
              (QStringList{QString::number(y - 1), QString::number(y), QString::number(y + 1)}));
    EXPECT_EQ(w.KjyearCombo->currentText(), QString::number(y));
    // The expected date is asked of the server, not taken from the local clock, since the two may
    // differ.
    EXPECT_EQ(w.CzrqText->text(), conn().serverDate().toString(Qt::ISODate));
    EXPECT_TRUE(w.QdCommand->isEnabled());
    EXPECT_TRUE(w.CzyCombo->isEnabled());
    EXPECT_TRUE(w.XgmaCommand->isEnabled());
    EXPECT_TRUE(w.GgszCommand->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.CzyCombo);
    // Nothing is swapped in before OK: the set waits on the pending connection.
    EXPECT_FALSE(session_.DataConnect().isOpen());
    EXPECT_TRUE(session_.env.PendingConnect().isOpen());
    // The currency code stands for the set's parameters: while it is empty, nothing of a merely
    // chosen set has reached the session.
    EXPECT_TRUE(session_.params.Str_StdCurrencyCode.isEmpty());
}

TEST_F(DbLoginWindow, StartUpOnAnUnreachableServerStaysOnTheServerTab)
{
    ScriptedResponder ui;
    const QString missing = scratchDatabase();
    // Number 000 sorts before 001, so choosing the first set later lands on the one whose database
    // cannot be opened.
    makeMasterWith({AccountSetInfo{QStringLiteral("000"), QStringLiteral("Zero"), missing, true}});
    writeClientFile(QStringLiteral("Sqlserver=") + unreachableServer() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow();
    w.show();

    ui.answer(ResultOk);
    QElapsedTimer clock;
    clock.start();
    w.Timer1_Timer();
    // An unreachable server may hold the window up, but only for a bounded time: 15 seconds is the
    // most this test accepts.
    EXPECT_LT(clock.elapsed(), 15000);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().at(0).text, QStringLiteral("数据服务器连接测试失败!"));
    EXPECT_EQ(ui.messages().at(0).icon, IconStop);
    expectOnlyTab(w, 1);
    EXPECT_EQ(w.ZtCombo->count(), 0);
    EXPECT_TRUE(w.DdtsLabel->text().isEmpty());
    EXPECT_FALSE(w.Animation1->isVisible());
    EXPECT_FALSE(session_.BaseInfoConnect().isOpen());

    // The operator corrects the server: the first set is chosen, not the file's.
    w.ServerText->setText(QStringLiteral("  ") + server() + QStringLiteral(" "));
    // Both answers are queued at once because one click raises two messages: the server test
    // succeeds, then opening set 000 fails.
    ui.answer(ResultOk).answer(ResultOk);
    w.LjqdCommand_Click();
    // mid(1) skips the message already recorded at start-up, leaving the two from this click.
    EXPECT_EQ(ui.texts().mid(1), (QStringList{QStringLiteral("连接测试成功!"), QStringLiteral("帐套数据库连接失败!")}));
    EXPECT_EQ(ui.messages().at(1).icon, IconInformation);
    EXPECT_EQ(ui.messages().at(2).icon, IconStop);
    expectOnlyTab(w, 0);
    // The master stays connected although the set failed, so the operator can still choose another
    // set from the list.
    EXPECT_TRUE(session_.BaseInfoConnect().isOpen());
    EXPECT_EQ(w.ZtCombo->currentText(), QStringLiteral("000-Zero"));

    // OK on a set whose database could not be opened.
    ui.answer(ResultOk);
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("帐套数据库连接失败!"));
    EXPECT_EQ(w.focusWidget(), w.ZtCombo);
    EXPECT_FALSE(w.QdCheck->isChecked());
}

// At the workstation login's connection limit the window says so, with the
// server's reason, where it opens a session: at the start (the server test)
// and when it opens the chosen account set. The test's own login, a member
// of the workstation login, lets in as many sessions as the test allows it.
TEST_F(DbLoginWindow, ALoginAtTheConnectionLimitIsToldSo)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no connections to share";
    ScriptedResponder ui;
    // A role belongs to the whole server, not to one database, so the process id keeps test runs
    // apart: process 4711 gets lyt_ws_4711.
    const QString role = QStringLiteral("lyt_ws_%1").arg(QCoreApplication::applicationPid());
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    // Sets how many sessions the role may hold: 0 refuses every new one, -1 lifts the limit.
    // Sessions already open are not cut off by a lower limit.
    const auto limitTo = [&](int sessions) {
        // ALTER ROLE and DO take no bound parameters, so the values travel as session settings and
        // format() quotes the name with %I. The false argument keeps a setting beyond its
        // transaction; both statements must therefore run on the same owner() connection.
        owner().query(QStringLiteral("SELECT set_config('lanyue.role_name', ?, false), set_config('lanyue.role_limit', ?, false)"),
                      {role, QString::number(sessions)});
        owner().executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', "
                                             "current_setting('lanyue.role_name'), "
                                             "CAST(current_setting('lanyue.role_limit') AS integer)); END $$"));
    };
    // The server is given the verifier, while the window later logs in with the password itself.
    // Membership in the settings' own user gives the new role that user's rights without separate
    // grants.
    owner().query(QStringLiteral("SELECT set_config('lanyue.role_name', ?, false), set_config('lanyue.role_secret', ?, false), "
                                 "set_config('lanyue.role_of', ?, false)"),
                  {role, Admin::scramVerifier(password), settings().user});
    owner().executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', "
                                         "current_setting('lanyue.role_name'), current_setting('lanyue.role_secret'), "
                                         "current_setting('lanyue.role_of')); END $$"));
    // Session settings outlive the statement that used them, so the verifier is blanked as soon as
    // the role exists.
    owner().query(QStringLiteral("SELECT set_config('lanyue.role_secret', '', false)"));
    limitTo(0);

    makeMasterWith();
    // Only this copy names the limited role; the fixture's own settings keep their user.
    InstallSettings s = settings();
    s.user = role;
    s.password = password;
    writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow(s);
    w.show();
    // The program's sentence comes first, then the server's reason on a new line. The comparison
    // is exact, so it depends on the server reporting in English.
    const QString told = QStringLiteral("数据服务器连接数已满,请稍后再试或请系统管理员加大连接数!\n"
                                        "too many connections for role \"%1\"")
                             .arg(role);
    ui.answer(ResultOk);
    w.Timer1_Timer();
    EXPECT_EQ(ui.texts(), QStringList{told});
    expectOnlyTab(w, 1);
    EXPECT_FALSE(session_.BaseInfoConnect().isOpen());

    // Let in: the server test, the master and the file's account set.
    limitTo(-1);
    ui.answer(ResultOk);
    w.LjqdCommand_Click();
    EXPECT_EQ(ui.texts().mid(1), QStringList{QStringLiteral("连接测试成功!")});
    EXPECT_TRUE(session_.env.PendingConnect().isOpen());

    // No session more: choosing the account set again is refused by the limit.
    limitTo(0);
    ui.answer(ResultOk);
    w.ZtCombo_Click();
    EXPECT_EQ(ui.texts().mid(2), QStringList{told});
    // The connection from the earlier choice is gone as well: a refused choice leaves no set
    // waiting for OK.
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());

    // The window goes first, then the connections it used, and the role last, so no session
    // outlives its role. The checks above are EXPECT, not ASSERT, so that a failed one still
    // reaches this clean-up.
    window_.reset();
    session_.env.BaseInfoConnect().close();
    session_.env.PendingConnect().close();
    owner().query(QStringLiteral("SELECT set_config('lanyue.role_name', ?, false)"), {role});
    owner().executeDirect(
        QStringLiteral("DO $$ BEGIN EXECUTE format('DROP ROLE %I', current_setting('lanyue.role_name')); END $$"));
}

TEST_F(DbLoginWindow, StartUpWithoutServerNameAsksForOne)
{
    ScriptedResponder ui;
    makeMasterWith();
    writeClientFile(QStringLiteral("Account=001-Alpha\n"));
    // The settings' own server does not fill the box either.
    ASSERT_FALSE(settings().defaultServer.isEmpty());
    XT_login &w = makeWindow();
    EXPECT_TRUE(w.ServerText->text().isEmpty());
    w.show();
    ui.answer(ResultOk);
    w.Timer1_Timer();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("数据服务器名不能为空!")});
    EXPECT_EQ(ui.messages().at(0).icon, IconStop);
    expectOnlyTab(w, 1);
    EXPECT_EQ(w.focusWidget(), w.ServerText);

    // Cancel before any login ends the program.
    w.LjqxCommand_Click();
    EXPECT_EQ(unloads_, 1);
    EXPECT_TRUE(w.isUnloaded());
}

// A PostgreSQL server in the client file and no settings file: the program
// tried SQLite in a folder of that name; the message names the file it missed.
TEST_F(DbLoginWindow, MissingSettingsFileIsNamedWhenTheServerCannotBeReached)
{
    ScriptedResponder ui;
    writeClientFile(QStringLiteral("Sqlserver=db.example:5432\nAccount=001-Alpha\n"));
    const QString keep = InstallSettings::path();
    const QString missing = dir_.filePath(QStringLiteral("config/lanyue.ini"));
    // The override path is shared by the whole process. It points at a file that does not exist
    // just for the one load(), which reports the path in missingFile, and is put back before the
    // window is made.
    InstallSettings::setOverridePath(missing);
    const InstallSettings none = InstallSettings::load();
    InstallSettings::setOverridePath(keep);
    ASSERT_EQ(none.missingFile, missing);

    XT_login &w = makeWindow(none);
    w.show();
    ui.answer(ResultOk);
    w.Timer1_Timer();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().at(0).text,
              QStringLiteral("数据服务器连接测试失败!\n\n没有找到设置文件 %1。连接数据服务器所用的数据库引擎、用户和密码都在"
                             "这个文件里（用 lanyue-admin init-settings 写）。")
                  .arg(missing));
    expectOnlyTab(w, 1);
}

// A workstation is set up with one command (engine, server, its login, no
// owner) and logs in through that file.
TEST_F(DbLoginWindow, WorkstationSettingsFileLogsIn)
{
    ScriptedResponder ui;
    makeMasterWith();
    const QString ini = dir_.filePath(QStringLiteral("workstation/lanyue.ini"));
    const QString keep = InstallSettings::path();
    // The command reads the password from its input stream because of --password-stdin; the
    // newline ends the line.
    QString input = settings().password + u'\n';
    QString out, err;
    {
        QTextStream in(&input, QIODevice::ReadOnly), o(&out), e(&err);
        const int rc = runAdminCommand(
            {QStringLiteral("--settings"), ini, QStringLiteral("--engine"),
             isPostgres() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"), QStringLiteral("--server"), server(),
             QStringLiteral("init-settings"), QStringLiteral("--workstation"), QStringLiteral("--user"), settings().user,
             QStringLiteral("--master"), settings().masterName, QStringLiteral("--password-stdin")},
            in, o, e);
        ASSERT_EQ(rc, 0) << err.toStdString();
    }
    // load() takes no path and relies on the command having left the override at ini, so it must
    // run before the old path is restored.
    const InstallSettings ws = InstallSettings::load();
    InstallSettings::setOverridePath(keep);
    EXPECT_TRUE(ws.missingFile.isEmpty());
    EXPECT_TRUE(ws.ownerUser.isEmpty());
    EXPECT_TRUE(ws.ownerPassword.isEmpty());
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw text is searched too, because the loaded fields are empty both for a missing key and
    // for a key without a value.
    EXPECT_FALSE(file.readAll().contains("owner"));

    writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow(ws);
    w.show();
    w.Timer1_Timer();
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    // SQLite has no users, so the login name can only be checked on PostgreSQL.
    if (isPostgres()) {
        EXPECT_EQ(session_.DataConnect().params().user, settings().user);
    }
}

TEST_F(DbLoginWindow, ServerTabKeepsTheConnectionWhenANewServerFails)
{
    ScriptedResponder ui;
    XT_login &w = start();
    ASSERT_TRUE(ui.texts().isEmpty());

    w.GgszCommand_Click();
    EXPECT_EQ(w.StTab->currentIndex(), 1);
    EXPECT_FALSE(w.StTab->isTabEnabled(0));
    EXPECT_TRUE(w.StTab->isTabEnabled(1));
    // The whole name is selected, so typing replaces it.
    EXPECT_EQ(w.ServerText->selectedText(), w.ServerText->text());

    w.ServerText->setText(unreachableServer());
    ui.answer(ResultOk);
    w.LjqdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("数据服务器连接测试失败!")});
    EXPECT_EQ(w.StTab->currentIndex(), 1);
    // A failed test must not cost the working connection: the master is still open on the old
    // server and the chosen set still stands.
    EXPECT_TRUE(session_.BaseInfoConnect().isOpen());
    EXPECT_EQ(session_.BaseInfoConnect().params().server, server());
    EXPECT_EQ(w.ZtCombo->currentText(), kAlpha);

    w.ServerText->clear();
    ui.answer(ResultOk);
    w.LjqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("数据服务器名不能为空!"));
}

TEST_F(DbLoginWindow, AccountSetWithoutFunctionRowCannotBeLoggedInto)
{
    // The row has to go before start(), which already opens the set and raises the message; the
    // answer is queued ahead for the same reason.
    owner().execute(QStringLiteral("DELETE FROM xt_xtgnb WHERE gnbm = ?"), {QStringLiteral("01")});
    ScriptedResponder ui;
    ui.answer(ResultOk);
    XT_login &w = start();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("请将该系统的操作权限赋予操作员!")});
    EXPECT_EQ(ui.messages().at(0).icon, IconInformation);
    EXPECT_FALSE(w.QdCommand->isEnabled());
    EXPECT_FALSE(w.XgmaCommand->isEnabled());
    EXPECT_FALSE(w.CzyCombo->isEnabled());
    EXPECT_EQ(w.CzyCombo->count(), 0);
    // Calling the handler directly gets past the disabled button, so the handler itself must
    // refuse: no second message and no accepted login.
    w.QdCommand_Click();
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_FALSE(w.QdCheck->isChecked());
}

TEST_F(DbLoginWindow, MissingRequiredDataIsReportedAndBlocksTheLogin)
{
    makeMasterWith();
    writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));
    // No standard currency, then no calendar.
    const QStringList tables{QStringLiteral("Gy_ForeignCurrency"), QStringLiteral("gy_kjrlb")};
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        // The rows are kept so that they can be put back at the end of the pass; otherwise the
        // second pass would lack the currency as well as the calendar.
        RecordSet saved = conn().query(QStringLiteral("SELECT * FROM ") + table); // names from the list above
        conn().execute(QStringLiteral("DELETE FROM ") + table);
        QString expected;
        // The expected text comes from the loader itself, so the test follows its wording. The
        // parameters go into a local that is thrown away, leaving the session untouched. If
        // nothing is thrown, expected stays empty and the next assertion stops the test.
        try {
            AccountSetParams p;
            LoadAccountSetParams(conn(), p);
        } catch (const AccountSetDataMissing &e) {
            expected = e.message();
        }
        ASSERT_FALSE(expected.isEmpty());

        ScriptedResponder ui;
        // Two answers, because the same message appears twice: when start-up opens the set and
        // again when OK is pressed.
        ui.answer(ResultOk, 2);
        XT_login &w = makeWindow();
        w.show();
        w.Timer1_Timer();
        ASSERT_EQ(ui.texts(), QStringList{expected});
        EXPECT_EQ(ui.messages().at(0).icon, IconStop);
        login(w, QStringLiteral("002"), QStringLiteral("pw2"));
        EXPECT_EQ(ui.texts(), (QStringList{expected, expected}));
        EXPECT_EQ(w.focusWidget(), w.ZtCombo);
        EXPECT_FALSE(w.QdCheck->isChecked());
        EXPECT_TRUE(session_.ctx.Str_OperatorCode.isEmpty());
        EXPECT_FALSE(session_.DataConnect().isOpen());

        // Values are put back by column name, so column order does not matter; a table that was
        // empty would simply skip the loop.
        for (; !saved.eof(); saved.moveNext()) {
            QVariantMap row;
            for (int i = 0; i < saved.fieldCount(); ++i)
                row.insert(saved.fieldName(i), saved.value(saved.fieldName(i)));
            conn().insertRow(table, row);
        }
    }
}

} // namespace
