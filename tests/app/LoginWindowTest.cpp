#include "app/ClientFile.h"
#include "app/LoginWindow.h"
#include "core/AccountOptions.h"
#include "widgets/Calendar.h"
#include "core/Password.h"
#include "core/Session.h"
#include "widgets/WaitWindows.h"
#include "db/Admin.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"
#include "support/ScriptedResponder.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ly;

namespace {

const QString kAlpha = QStringLiteral("001-Alpha");

// Seeds an account set with what a login reads: the function row "01",
// operators, a calendar of three years and a standard currency.
void seedAccountSet(Connection &c, const QString &currency = QStringLiteral("RMB"))
{
    // Whatever the installation put there, the test's own rows only.
    for (const char *table : {"System_UserGroupInfo", "Gy_Czygl", "gy_kjrlb", "Gy_ForeignCurrency"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    if (!c.scalar(QStringLiteral("SELECT gnbm FROM xt_xtgnb WHERE gnbm = ?"), {QStringLiteral("01")}).isValid())
        c.insertRow(QStringLiteral("xt_xtgnb"), {{QStringLiteral("gnbm"), QStringLiteral("01")},
                                                  {QStringLiteral("gnmc"), QStringLiteral("系统")},
                                                  {QStringLiteral("ID"), 1}});
    auto op = [&c](const QString &code, const QString &name, const QString &pw) {
        c.insertRow(QStringLiteral("Gy_Czygl"),
                    {{QStringLiteral("czybm"), code}, {QStringLiteral("czymc"), name}, {QStringLiteral("czmm"), pw}});
    };
    op(QStringLiteral("001"), QStringLiteral("张三"), EncodePassword(QStringLiteral("abc"))); // old program's form
    op(QStringLiteral("002"), QStringLiteral("李四"), fixtureHash(QStringLiteral("pw2")));
    op(QStringLiteral("004"), QStringLiteral("王五"), fixtureHash(QStringLiteral("w4")));
    op(QStringLiteral("003"), QStringLiteral("王五"), fixtureHash(QStringLiteral("w3")));
    op(QStringLiteral("005"), QStringLiteral("赵六"), QStringLiteral("")); // no password
    // Last year closed, this year open from period 3, next year open.
    const int y = QDate::currentDate().year();
    for (int year = y - 1; year <= y + 1; ++year) {
        for (int p = 1; p <= 12; ++p) {
            const int closed = year < y || (year == y && p <= 2) ? 1 : 0;
            c.insertRow(QStringLiteral("gy_kjrlb"),
                        {{QStringLiteral("KjYear"), year}, {QStringLiteral("Period"), p},
                         {QStringLiteral("qsrq"), QDate(year, p, 1)},
                         {QStringLiteral("zzrq"), QDate(year, p, 1).addMonths(1).addDays(-1)},
                         {QStringLiteral("cwzzjzbz"), closed}});
        }
    }
    c.insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), currency},
                                                        {QStringLiteral("ForeignCurrName"), currency + u'$'},
                                                        {QStringLiteral("StandardFlag"), 1}});
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class DbLoginWindow : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir_.isValid());
        programDir_ = dir_.filePath(QStringLiteral("bin"));
        QDir().mkpath(programDir_);
        seedAccountSet(owner());
        scope_ = std::make_unique<SessionScope>(session_);
    }

    void TearDown() override
    {
        window_.reset();
        // The databases are dropped next; nothing may still hold them.
        session_.env.BaseInfoConnect().close();
        session_.env.DataConnect().close();
        session_.env.PendingConnect().close();
        scope_.reset();
        DbTest::TearDown();
    }

    ClientFile clientFile() const { return ClientFile(programDir_, dir_.filePath(QStringLiteral("config"))); }

    void writeClientFile(const QString &text)
    {
        QFile f(QDir(programDir_).filePath(ClientFile::fileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QString clientFileText() const
    {
        QFile f(QDir(programDir_).filePath(ClientFile::fileName()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A master listing the test's account set as "001-Alpha" (plus `more`).
    void makeMasterWith(QVector<AccountSetInfo> more = {})
    {
        more.prepend(AccountSetInfo{QStringLiteral("001"), QStringLiteral(" Alpha "), params().database, true});
        makeMaster(more);
    }

    QString server() const { return settings().defaultServer; }
    static QString unreachableServer()
    {
        return isPostgres() ? QStringLiteral("127.0.0.1:1") : QStringLiteral("/nonexistent/lanyue-data");
    }

    XT_login &makeWindow(const InstallSettings &s = settings())
    {
        window_ = std::make_unique<XT_login>(s, clientFile());
        window_->onUnload = [this] { ++unloads_; };
        window_->onLoginAccepted = [this] { ++accepted_; };
        return *window_;
    }

    // The window as the timer leaves it, on a reachable server with the
    // client file naming the account set.
    XT_login &start()
    {
        makeMasterWith();
        writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Old name\n"));
        XT_login &w = makeWindow();
        w.show();
        w.Timer1_Timer();
        return w;
    }

    // Fills the login tab and presses OK.
    void login(XT_login &w, const QString &op, const QString &pw, const QString &date = {})
    {
        w.CzyCombo->setEditText(op);
        w.MmText->setText(pw);
        const QDate d = date.isEmpty() ? QDate(QDate::currentDate().year(), 3, 5) : QDate::fromString(date, Qt::ISODate);
        w.CzrqText->setText(date.isEmpty() ? d.toString(Qt::ISODate) : date);
        if (d.isValid())
            w.KjyearCombo->setCurrentText(QString::number(d.year()));
        w.QdCommand_Click();
    }

    QString storedPassword(const QString &code)
    {
        return owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {code}).toString();
    }

    static void expectOnlyTab(const XT_login &w, int tab)
    {
        EXPECT_EQ(w.StTab->currentIndex(), tab);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w.StTab->isTabEnabled(i), i == tab) << "tab " << i;
            EXPECT_EQ(w.Frame1[i]->isEnabled(), i == tab) << "frame " << i;
        }
    }

    QTemporaryDir dir_;
    QString programDir_;
    Session session_;
    std::unique_ptr<SessionScope> scope_;
    std::unique_ptr<XT_login> window_;
    int unloads_ = 0;
    int accepted_ = 0;
};

// ---- start-up and the server tab --------------------------------------------------

TEST_F(DbLoginWindow, StartUpOnAReachableServerListsSetsAndChoosesTheFileOne)
{
    ScriptedResponder ui;
    const QString db2 = scratchDatabase();
    makeMasterWith({AccountSetInfo{QStringLiteral("000"), QStringLiteral("Zero"), db2, true},
                    AccountSetInfo{QStringLiteral("009"), QStringLiteral("Retired"), QStringLiteral("nodb"), false}});
    writeClientFile(QStringLiteral("sqlserver=") + server() + QStringLiteral("\naccount=001-Old name\n"));
    XT_login &w = makeWindow();

    // Before the timer: only the server tab, with the file's server.
    expectOnlyTab(w, 1);
    EXPECT_EQ(w.ServerText->text(), server());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 100);

    w.show();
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
    EXPECT_EQ(w.CzrqText->text(), conn().serverDate().toString(Qt::ISODate));
    EXPECT_TRUE(w.QdCommand->isEnabled());
    EXPECT_TRUE(w.CzyCombo->isEnabled());
    EXPECT_TRUE(w.XgmaCommand->isEnabled());
    EXPECT_TRUE(w.GgszCommand->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.CzyCombo);
    // Nothing is swapped in before OK: the set waits on the pending connection.
    EXPECT_FALSE(session_.DataConnect().isOpen());
    EXPECT_TRUE(session_.env.PendingConnect().isOpen());
    EXPECT_TRUE(session_.params.Str_StdCurrencyCode.isEmpty());
}

TEST_F(DbLoginWindow, StartUpOnAnUnreachableServerStaysOnTheServerTab)
{
    ScriptedResponder ui;
    const QString missing = scratchDatabase();
    makeMasterWith({AccountSetInfo{QStringLiteral("000"), QStringLiteral("Zero"), missing, true}});
    writeClientFile(QStringLiteral("Sqlserver=") + unreachableServer() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow();
    w.show();

    ui.answer(ResultOk);
    QElapsedTimer clock;
    clock.start();
    w.Timer1_Timer();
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
    ui.answer(ResultOk).answer(ResultOk);
    w.LjqdCommand_Click();
    EXPECT_EQ(ui.texts().mid(1), (QStringList{QStringLiteral("连接测试成功!"), QStringLiteral("帐套数据库连接失败!")}));
    EXPECT_EQ(ui.messages().at(1).icon, IconInformation);
    EXPECT_EQ(ui.messages().at(2).icon, IconStop);
    expectOnlyTab(w, 0);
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
    const QString role = QStringLiteral("lyt_ws_%1").arg(QCoreApplication::applicationPid());
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    const auto limitTo = [&](int sessions) {
        owner().query(QStringLiteral("SELECT set_config('lanyue.role_name', ?, false), set_config('lanyue.role_limit', ?, false)"),
                      {role, QString::number(sessions)});
        owner().executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', "
                                             "current_setting('lanyue.role_name'), "
                                             "CAST(current_setting('lanyue.role_limit') AS integer)); END $$"));
    };
    owner().query(QStringLiteral("SELECT set_config('lanyue.role_name', ?, false), set_config('lanyue.role_secret', ?, false), "
                                 "set_config('lanyue.role_of', ?, false)"),
                  {role, Admin::scramVerifier(password), settings().user});
    owner().executeDirect(QStringLiteral("DO $$ BEGIN EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', "
                                         "current_setting('lanyue.role_name'), current_setting('lanyue.role_secret'), "
                                         "current_setting('lanyue.role_of')); END $$"));
    owner().query(QStringLiteral("SELECT set_config('lanyue.role_secret', '', false)"));
    limitTo(0);

    makeMasterWith();
    InstallSettings s = settings();
    s.user = role;
    s.password = password;
    writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow(s);
    w.show();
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
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());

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
    const InstallSettings ws = InstallSettings::load();
    InstallSettings::setOverridePath(keep);
    EXPECT_TRUE(ws.missingFile.isEmpty());
    EXPECT_TRUE(ws.ownerUser.isEmpty());
    EXPECT_TRUE(ws.ownerPassword.isEmpty());
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("owner"));

    writeClientFile(QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));
    XT_login &w = makeWindow(ws);
    w.show();
    w.Timer1_Timer();
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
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
    EXPECT_EQ(w.ServerText->selectedText(), w.ServerText->text());

    w.ServerText->setText(unreachableServer());
    ui.answer(ResultOk);
    w.LjqdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("数据服务器连接测试失败!")});
    EXPECT_EQ(w.StTab->currentIndex(), 1);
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
        RecordSet saved = conn().query(QStringLiteral("SELECT * FROM ") + table); // names from the list above
        conn().execute(QStringLiteral("DELETE FROM ") + table);
        QString expected;
        try {
            AccountSetParams p;
            LoadAccountSetParams(conn(), p);
        } catch (const AccountSetDataMissing &e) {
            expected = e.message();
        }
        ASSERT_FALSE(expected.isEmpty());

        ScriptedResponder ui;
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

        for (; !saved.eof(); saved.moveNext()) {
            QVariantMap row;
            for (int i = 0; i < saved.fieldCount(); ++i)
                row.insert(saved.fieldName(i), saved.value(saved.fieldName(i)));
            conn().insertRow(table, row);
        }
    }
}

// ---- login -------------------------------------------------------------------------

TEST_F(DbLoginWindow, LoginChecksInTheirOrder)
{
    ScriptedResponder ui;
    // An operator whose name is another operator's code.
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{QStringLiteral("czybm"), QStringLiteral("000")},
                                                   {QStringLiteral("czymc"), QStringLiteral("002")},
                                                   {QStringLiteral("czmm"), fixtureHash(QStringLiteral("w0"))}});
    XT_login &w = start();
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString year = QString::number(QDate::currentDate().year());
    QWidget *const unchanged = nullptr;

    struct Case {
        QString op, pw, date;
        QString message; // empty: nothing happens
        QWidget *focus;
        QString opAfter;
    };
    const QVector<Case> cases{
        {QStringLiteral("  "), QStringLiteral("abc"), year + QStringLiteral("-03-05"), {}, unchanged, QStringLiteral("  ")},
        {QStringLiteral("nobody"), QStringLiteral("abc"), year + QStringLiteral("-03-05"), QStringLiteral("无此用户名!"),
         unchanged, QStringLiteral("nobody")},
        // A code pasted with a NUL character in it names nobody either.
        {QStringLiteral("00") + QChar(u'\0') + QStringLiteral("1"), QStringLiteral("abc"), year + QStringLiteral("-03-05"),
         QStringLiteral("无此用户名!"), unchanged, QStringLiteral("00") + QChar(u'\0') + QStringLiteral("1")},
        // The name alone (or the code) is completed to the entry before the checks.
        {QStringLiteral("张三"), QStringLiteral("abc"), year + QStringLiteral("-13-05"),
         QStringLiteral("非法公历日期!(格式:") + today + u')', w.CzrqText, QStringLiteral("001-张三")},
        {QStringLiteral("001"), QStringLiteral("abc"), QString::number(QDate::currentDate().year() + 1) + QStringLiteral("-03-05"),
         QStringLiteral("所选操作日期与会计年度不一致!"), w.CzrqText, QStringLiteral("001-张三")},
        // Two operators of one name: the lowest code.
        {QStringLiteral("王五"), QStringLiteral("w4"), year + QStringLiteral("-3-5"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("003-王五")},
        // A code wins over the same text as another operator's name.
        {QStringLiteral("002"), QStringLiteral("w0"), year + QStringLiteral("-3-5"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("002-李四")},
        // The password counts as typed, blanks included.
        {QStringLiteral("001-张三"), QStringLiteral("abc "), year + QStringLiteral("-03-05"),
         QStringLiteral("操作员密码录入错误!"), w.MmText, QStringLiteral("001-张三")},
        {QStringLiteral("赵六"), QStringLiteral("x"), year + QStringLiteral("-03-05"), QStringLiteral("操作员密码录入错误!"),
         w.MmText, QStringLiteral("005-赵六")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op.toStdString() + " " + c.message.toStdString());
        const int before = int(ui.messages().size());
        w.KjyearCombo->setCurrentText(year);
        w.CzyCombo->setEditText(c.op);
        w.MmText->setText(c.pw);
        w.CzrqText->setText(c.date);
        w.ZtCombo->setFocus();
        if (!c.message.isEmpty())
            ui.answer(ResultOk);
        w.QdCommand_Click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(ui.messages().size(), before);
        } else {
            ASSERT_EQ(ui.messages().size(), before + 1);
            EXPECT_EQ(ui.messages().last().text, c.message);
            EXPECT_EQ(ui.messages().last().icon, IconStop);
        }
        EXPECT_EQ(w.focusWidget(), c.focus ? c.focus : w.ZtCombo);
        EXPECT_EQ(w.CzyCombo->currentText(), c.opAfter);
        EXPECT_FALSE(w.QdCheck->isChecked());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(session_.ctx.Str_OperatorCode.isEmpty());
    }
    // A readable date is written back in full.
    EXPECT_EQ(w.CzrqText->text(), year + QStringLiteral("-03-05"));
    EXPECT_EQ(accepted_, 0);
    EXPECT_TRUE(clientFileText().contains(QStringLiteral("Old name")));

    // No account set chosen.
    w.ZtCombo->setCurrentIndex(-1);
    ui.answer(ResultOk);
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("公司帐套不能为空,请先建帐套!"));
    EXPECT_EQ(w.focusWidget(), w.ZtCombo);
}

TEST_F(DbLoginWindow, AcceptedLoginSwapsTheSetInAndRewritesTheClientFile)
{
    ScriptedResponder ui;
    XT_login &w = start();
    login(w, QStringLiteral("张三"), QStringLiteral("abc"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();

    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    EXPECT_EQ(w.acceptedOperatorName(), QStringLiteral("张三"));
    EXPECT_TRUE(w.QdCheck->isChecked());
    EXPECT_TRUE(w.CtdrCheck->isChecked());
    EXPECT_FALSE(w.GgszCommand->isEnabled());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(accepted_, 1);
    // What the main window reads from the boxes.
    EXPECT_EQ(w.ZtCombo->currentText(), kAlpha);
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("001-张三"));
    EXPECT_EQ(w.CzrqText->text(), QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    // The set and its parameters are the ones in use now.
    ASSERT_TRUE(session_.DataConnect().isOpen());
    EXPECT_EQ(session_.DataConnect().params().database, params().database);
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());
    EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("RMB"));
    EXPECT_EQ(session_.params.Int_AmountDecimals, 2);
    EXPECT_EQ(clientFileText(), QStringLiteral("Sqlserver=") + server() + QStringLiteral("\nAccount=001-Alpha\n"));

    // After a login, Cancel only hides the window.
    w.QxCommand_Click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(unloads_, 0);
}

TEST_F(DbLoginWindow, EnterWalksTheFieldsThenPressesOk)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.activateWindow();
    w.KjyearCombo->setCurrentText(QString::number(QDate::currentDate().year()));
    w.CzrqText->setText(QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    w.CzyCombo->setEditText(QStringLiteral("002"));
    w.CzyCombo->setFocus();
    QTest::keyClick(w.CzyCombo, Qt::Key_Return);
    ASSERT_EQ(w.focusWidget(), w.MmText);
    QTest::keyClicks(w.MmText, QStringLiteral("p'w2"));
    EXPECT_EQ(w.MmText->text(), QStringLiteral("pw2")); // the apostrophe never arrives
    QTest::keyClick(w.MmText, Qt::Key_Return);
    ASSERT_EQ(w.focusWidget(), w.QdCommand);
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QString());
    QTest::keyClick(w.QdCommand, Qt::Key_Return);
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
}

TEST_F(DbLoginWindow, BothPasswordFormsLogIn)
{
    const QString y = QString::number(QDate::currentDate().year());
    struct Case {
        QString op, pw, code;
    };
    for (const Case &c : {Case{QStringLiteral("002"), QStringLiteral("pw2"), QStringLiteral("002")},
                          Case{QStringLiteral("001-张三"), QStringLiteral("abc"), QStringLiteral("001")},
                          Case{QStringLiteral("赵六"), QString(), QStringLiteral("005")}}) {
        SCOPED_TRACE(c.code.toStdString());
        ScriptedResponder ui;
        window_.reset();
        XT_login &w = start();
        login(w, c.op, c.pw);
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
        EXPECT_EQ(session_.ctx.Str_OperatorCode, c.code);
    }
}

// Several texts match one value of the old form ("abc", "cba" and "bbb" all
// give "200201202"), and it is cheap to guess. The first login it lets in
// stores the text typed as a hash, with nothing to tell: from then on that
// text alone logs in.
TEST_F(DbLoginWindow, AnOldFormPasswordLogsInOnceAndIsThenStoredAsAHash)
{
    ScriptedResponder ui;
    XT_login &w = start();
    const QString oldForm = storedPassword(QStringLiteral("001"));
    ASSERT_EQ(EncodePassword(QStringLiteral("cba")), oldForm);
    ASSERT_EQ(EncodePassword(QStringLiteral("bbb")), oldForm);

    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    const QString hash = storedPassword(QStringLiteral("001"));
    EXPECT_FALSE(IsLegacyPassword(hash));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), hash));

    for (const QString &pw : {QStringLiteral("cba"), QStringLiteral("bbb")}) {
        SCOPED_TRACE(pw.toStdString());
        w.showForRelogin();
        ui.answer(ResultOk);
        login(w, QStringLiteral("001"), pw);
        EXPECT_EQ(ui.texts().last(), QStringLiteral("操作员密码录入错误!"));
    }
    const qsizetype told = ui.texts().size();
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(ui.texts().size(), told);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedPassword(QStringLiteral("001")), hash);
}

// ---- password change ------------------------------------------------------------------

TEST_F(DbLoginWindow, PasswordChangeChecksAndStoresAHash)
{
    ScriptedResponder ui;
    XT_login &w = start();

    // Empty operator box: the tab does not open; an unknown one is refused.
    w.CzyCombo->setEditText(QStringLiteral(" "));
    w.XgmaCommand_Click();
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(w.StTab->currentIndex(), 0);
    w.CzyCombo->setEditText(QStringLiteral("nobody"));
    ui.answer(ResultOk);
    w.XgmaCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("无此用户名!")});
    EXPECT_EQ(w.StTab->currentIndex(), 0);

    // The password typed on the login tab becomes the old one.
    w.CzyCombo->setEditText(QStringLiteral("李四"));
    w.MmText->setText(QStringLiteral(" pw2 "));
    w.LrText[1]->setText(QStringLiteral("left over"));
    w.XgmaCommand_Click();
    EXPECT_EQ(w.CzyCombo->currentText(), QStringLiteral("002-李四"));
    expectOnlyTab(w, 2);
    EXPECT_EQ(w.LrText[0]->text(), QStringLiteral("pw2"));
    EXPECT_TRUE(w.LrText[1]->text().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);

    struct Case {
        QString oldPw, newPw, confirm, message;
        int focus; // LrText index
    };
    const QVector<Case> refusals{
        {QStringLiteral("wrong"), QStringLiteral("n1"), QStringLiteral("n1"), QStringLiteral("输入旧密码错误!"), 0},
        {QStringLiteral("pw2"), QStringLiteral("   "), QStringLiteral(""), QStringLiteral("操作员密码不能为空!"), 1},
        {QStringLiteral("pw2"), QStringLiteral(" pw2  "), QStringLiteral("pw2"), QStringLiteral("密码没有发生改变!"), 1},
        {QStringLiteral("pw2"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("输入密码与确认密码不一致!"), 1},
    };
    const QString before = storedPassword(QStringLiteral("002"));
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.message.toStdString());
        w.LrText[0]->setText(c.oldPw);
        w.LrText[1]->setText(c.newPw);
        w.LrText[2]->setText(c.confirm);
        ui.answer(ResultOk);
        w.MmqdCommand_Click();
        EXPECT_EQ(ui.messages().last().text, c.message);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
        EXPECT_EQ(w.focusWidget(), w.LrText[c.focus]);
        EXPECT_EQ(w.StTab->currentIndex(), 2);
    }
    EXPECT_EQ(storedPassword(QStringLiteral("002")), before);

    // Stored trimmed, as a hash, with today's date; the login tab takes it.
    w.LrText[0]->setText(QStringLiteral("pw2"));
    w.LrText[1]->setText(QStringLiteral(" abc "));
    w.LrText[2]->setText(QStringLiteral("abc"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.messages().last().text, QStringLiteral("用户密码修改完毕!"));
    EXPECT_EQ(ui.messages().last().icon, IconInformation);
    const QString stored = storedPassword(QStringLiteral("002"));
    EXPECT_FALSE(IsLegacyPassword(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), stored));
    EXPECT_FALSE(VerifyPassword(QStringLiteral(" abc "), stored));
    EXPECT_EQ(RecordSet::variantDate(conn().scalar(QStringLiteral("SELECT xgrq FROM Gy_Czygl WHERE czybm = ?"),
                                                   {QStringLiteral("002")})),
              QDate::currentDate());
    EXPECT_EQ(w.MmText->text(), QStringLiteral("abc"));
    expectOnlyTab(w, 0);

    // OK logs in with it at once.
    w.KjyearCombo->setCurrentText(QString::number(QDate::currentDate().year()));
    w.CzrqText->setText(QDate(QDate::currentDate().year(), 3, 5).toString(Qt::ISODate));
    w.QdCommand_Click();
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    EXPECT_EQ(ui.messages().size(), 6);
}

TEST_F(DbLoginWindow, PasswordChangeOfAnEmptyOrDeletedOperator)
{
    ScriptedResponder ui;
    XT_login &w = start();
    // An operator without a password changes it with an empty old one.
    w.CzyCombo->setEditText(QStringLiteral("005"));
    w.MmText->clear();
    w.XgmaCommand_Click();
    w.LrText[1]->setText(QStringLiteral("new5"));
    w.LrText[2]->setText(QStringLiteral("new5"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("用户密码修改完毕!")});
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new5"), storedPassword(QStringLiteral("005"))));

    // Cancel goes back and leaves the boxes as they are.
    w.CzyCombo->setEditText(QStringLiteral("001"));
    w.XgmaCommand_Click();
    w.LrText[1]->setText(QStringLiteral("typed"));
    w.MmqxCommand_Click();
    expectOnlyTab(w, 0);
    EXPECT_EQ(w.LrText[1]->text(), QStringLiteral("typed"));

    // Deleted after the tab opened.
    w.XgmaCommand_Click();
    owner().execute(QStringLiteral("DELETE FROM Gy_Czygl WHERE czybm = ?"), {QStringLiteral("001")});
    w.LrText[0]->setText(QStringLiteral("abc"));
    w.LrText[1]->setText(QStringLiteral("n"));
    w.LrText[2]->setText(QStringLiteral("n"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("此操作员已删除!"));
    EXPECT_EQ(w.StTab->currentIndex(), 2);

    // The database gone meanwhile: told, nothing taken as stored.
    session_.env.PendingConnect().close();
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("用户密码修改失败,密码未改变!"));
    EXPECT_EQ(w.StTab->currentIndex(), 2);
    EXPECT_EQ(w.MmText->text(), QStringLiteral("new5")); // from the change before, untouched
}

// On the shared server a try that comes too soon after refused ones is
// refused without being checked, the right password included, and the window
// tells how long to wait: on the login tab and in the password change alike.
TEST_F(DbLoginWindow, ATryTooSoonAfterRefusalsIsToldHowLongToWait)
{
    if (!isPostgres())
        GTEST_SKIP() << "the server holds guessing back";
    ScriptedResponder ui;
    XT_login &w = start();
    // Twelve refusals of 002 from this place a moment ago: the next try in a minute.
    const QString here = conn().scalar(QStringLiteral("SELECT host(inet_client_addr())")).toString();
    owner().execute(QStringLiteral("INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, "
                                   "refused_before, waited) SELECT '002', clock_timestamp(), CAST(? AS inet), true, n, "
                                   "interval '0' FROM generate_series(0, 11) n"),
                    {here.isEmpty() ? QVariant() : QVariant(here)});
    const QRegularExpression told(QStringLiteral("^密码错误次数过多,请(\\d+)秒后再试!$"));
    const auto expectTold = [&] {
        ASSERT_FALSE(ui.messages().isEmpty());
        const auto m = told.match(ui.messages().last().text);
        ASSERT_TRUE(m.hasMatch()) << ui.messages().last().text.toStdString();
        EXPECT_LE(m.captured(1).toInt(), 60);
        EXPECT_GE(m.captured(1).toInt(), 50);
        EXPECT_EQ(ui.messages().last().icon, IconStop);
    };

    ui.answer(ResultOk);
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.MmText);
    EXPECT_EQ(accepted_, 0);
    EXPECT_TRUE(session_.ctx.Str_OperatorCode.isEmpty());

    const QString before = storedPassword(QStringLiteral("002"));
    w.XgmaCommand_Click();
    w.LrText[0]->setText(QStringLiteral("pw2"));
    w.LrText[1]->setText(QStringLiteral("n1"));
    w.LrText[2]->setText(QStringLiteral("n1"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);
    EXPECT_EQ(storedPassword(QStringLiteral("002")), before);
    // With the new password refused, the old one's check tells the same.
    w.LrText[2]->setText(QStringLiteral("n2"));
    ui.answer(ResultOk);
    w.MmqdCommand_Click();
    expectTold();
    EXPECT_EQ(w.focusWidget(), w.LrText[0]);
    EXPECT_EQ(ui.messages().size(), 3);
}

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
        c.execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = ? WHERE ItemCode = ?"),
                  {QStringLiteral("3"), QStringLiteral("cwjexsws")});
        c.execute(QStringLiteral("UPDATE Gy_Czygl SET czymc = ? WHERE czybm = ?"),
                  {QStringLiteral("Beta op"), QStringLiteral("002")});
    }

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
    EXPECT_EQ(w.CzyCombo->itemText(1), QStringLiteral("002-Beta op"));
    w.CzyCombo->setEditText(QStringLiteral("Beta op"));
    w.QxCommand_Click();
    EXPECT_FALSE(w.isVisible());
    expectStillOnAlpha(w);

    // A failed login on the other set changes nothing either.
    w.showForRelogin();
    ui.answer(ResultOk);
    login(w, QStringLiteral("002"), QStringLiteral("wrong"));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("操作员密码录入错误!")});
    expectStillOnAlpha(w);

    // A window on the old set refuses to close: the login stops.
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(w.isVisible());
    expectStillOnAlpha(w);

    // Now it may: the other set, its parameters and operator are in use.
    allow = true;
    login(w, QStringLiteral("002"), QStringLiteral("pw2"));
    EXPECT_EQ(switches, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(session_.DataConnect().params().database, beta_);
    EXPECT_EQ(session_.params.Str_StdCurrencyCode, QStringLiteral("USD"));
    EXPECT_EQ(session_.params.Int_AmountDecimals, 3);
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("002"));
    EXPECT_TRUE(w.QdCheck->isChecked());
    EXPECT_TRUE(clientFileText().endsWith(QStringLiteral("Account=002-Beta\n")));
    EXPECT_EQ(ui.messages().size(), 1);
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
    w.ZtCombo->setCurrentText(QStringLiteral("002-Beta"));
    w.ZtCombo->setCurrentText(kAlpha);
    login(w, QStringLiteral("001"), QStringLiteral("abc"));
    EXPECT_EQ(session_.ctx.Str_OperatorCode, QStringLiteral("001"));
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(session_.DataConnect().params().database, params().database);
    EXPECT_FALSE(session_.env.PendingConnect().isOpen());
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(DbLoginWindow, CalendarButtonFillsTheDate)
{
    ScriptedResponder ui;
    XT_login &w = start();
    w.CzrqText->setText(QStringLiteral("2006-03-07"));
    ui.onDialog([](QDialog &d) {
        auto &cal = static_cast<XT_calendar &>(d);
        cal.MonthView1->setSelectedDate(QDate(2006, 3, 15));
        QTest::mousePress(cal.QdCommand, Qt::LeftButton);
        return d.result();
    });
    w.Rlcommand->click();
    EXPECT_EQ(w.CzrqText->text(), QStringLiteral("2006-03-15"));
    // Cancelled: the date stays; F2 opens it as well.
    ui.onDialog([](QDialog &d) {
        QTest::mousePress(static_cast<XT_calendar &>(d).QxCommand, Qt::LeftButton);
        return d.result();
    });
    QTest::keyClick(w.CzrqText, Qt::Key_F2);
    EXPECT_EQ(w.CzrqText->text(), QStringLiteral("2006-03-15"));
    EXPECT_EQ(ui.dialogs().size(), 2);
    EXPECT_EQ(ui.pendingDialogs(), 0);
}

} // namespace
