/*
 * Exercises Admin directly and through runAdminCommand, on whichever engine the test run is set
 * to, SQLite or PostgreSQL. The DbAdmin tests work on real databases: each makes a master database
 * under a name of its own, and the account sets are then registered in it. The plain tests check
 * settings files, texts and connection parameters and need no server. The settings path, the list
 * of create steps, the environment and the current folder belong to the whole process, so whoever
 * changes one puts it back. On PostgreSQL roles are shared by the whole server, so tests that
 * alter a login make their own and drop it at the end.
 */
#include "db/Admin.h"
#include "db/Catalog.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <sys/stat.h>

using ly::Admin;
using ly::AccountSetInfo;
using ly::Connection;
using ly::InstallSettings;

namespace {

// Runs f and returns the text of the SchemaError it throws. A normal return gives a marker no real
// message equals, so a missing refusal shows up as a text difference; an exception of another type
// passes through and fails the test.
QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ly::SchemaError &e) {
        return e.message();
    }
    return QStringLiteral("(no refusal)");
}

// What one command run leaves behind. The tests below see 0 for success, 1 for a command that
// failed and 2 for a command line that was not understood.
struct CommandRun {
    int rc = 0;
    QString out;
    QString err;
};

// Runs lanyue-admin in-process; the settings file it is pointed at stays the
// test's, not the process's.
CommandRun runCommand(const QStringList &args, const QString &input = {})
{
    // The --settings option moves a path the whole process shares, so it is read before the run
    // and set again after it.
    const QString keep = InstallSettings::path();
    CommandRun r;
    // QTextStream takes a pointer to a string it may change, so the constant input is copied, and
    // the copy has to live as long as the stream.
    QString inText = input;
    QTextStream in(&inText, QIODevice::ReadOnly);
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.rc = ly::runAdminCommand(args, in, out, err);
    out.flush();
    err.flush();
    InstallSettings::setOverridePath(keep);
    return r;
}

} // namespace

// Fixture for the tests that need a real engine. Code that differs between the two asks
// isPostgres().
class DbAdmin : public DbTest {
protected:
    // An installation whose master database is this test's own.
    InstallSettings ownSettings()
    {
        // Number 001 can be used in one test after another, because account sets are listed in the
        // master database and each test names its own.
        InstallSettings s = settings();
        s.masterName = scratchDatabase(QStringLiteral("lym"));
        return s;
    }
    // Opens a database with the fixture's own parameters, not through Admin::params. The caller
    // owns the connection.
    std::unique_ptr<Connection> open(const QString &database)
    {
        ly::ConnectionParams p = params();
        p.database = database;
        auto c = std::make_unique<Connection>();
        c->open(p);
        return c;
    }
};

TEST_F(DbAdmin, CreatesAccountSetsSideBySideAndRefusesClashes)
{
    const InstallSettings s = ownSettings();
    Admin a(s);
    QStringList said;
    // Progress lines are collected here; said.last() below is the closing line of the step just
    // run.
    a.setProgress([&](const QString &line) { said << line; });
    const QString master = a.masterDatabase();
    // Before createMaster there is nothing to list, and the refusal names the command that comes
    // first.
    EXPECT_EQ(refusalOf([&] { a.list(); }), QStringLiteral("主数据库 %1 不存在，请先执行 create-master。").arg(master));
    a.createMaster();
    EXPECT_EQ(said.last(), QStringLiteral("主数据库 %1 已建立。").arg(master));
    EXPECT_EQ(refusalOf([&] { a.createMaster(); }), QStringLiteral("主数据库 %1 已存在。").arg(master));

    // These are names only. create() refuses a database that already exists, as d3 shows further
    // down, so none of them may be there yet.
    const QString d1 = scratchDatabase(), d2 = scratchDatabase(), d3 = scratchDatabase();
    // The name is given with blanks around it and comes back without them, both in the message and
    // in the list.
    a.create(QStringLiteral("001"), QStringLiteral(" 甲公司 "), d1);
    EXPECT_EQ(said.last(), QStringLiteral("帐套 001-甲公司 已建立，数据库 %1。").arg(d1));
    a.create(QStringLiteral("002"), QStringLiteral("乙公司"), d2);

    const QVector<AccountSetInfo> sets = a.list();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0).number, QStringLiteral("001"));
    EXPECT_EQ(sets.at(0).name, QStringLiteral("甲公司"));
    EXPECT_EQ(sets.at(0).database, d1);
    EXPECT_TRUE(sets.at(0).inUse);
    EXPECT_EQ(sets.at(1).database, d2);

    // The number is taken although d3 is a free name, so this refusal comes from the list of sets
    // and not from the database.
    EXPECT_EQ(refusalOf([&] { a.create(QStringLiteral("001"), QStringLiteral("丙"), d3); }), QStringLiteral("帐套号 001 已存在。"));
    // Capitals are refused on both engines (PostgreSQL would fold them silently).
    EXPECT_EQ(refusalOf([&] { a.create(QStringLiteral("003"), QStringLiteral("丙"), d3.toUpper()); }),
              QStringLiteral("数据库名“%1”不合法：只能用小写字母、数字和下划线，最长 63 个字符。").arg(d3.toUpper()));
    EXPECT_EQ(refusalOf([&] { a.upgrade(d1.toUpper()); }),
              QStringLiteral("数据库名“%1”不合法：只能用小写字母、数字和下划线，最长 63 个字符。").arg(d1.toUpper()));
    // Now the other way round: number 003 is free, but a database named d3 exists without
    // belonging to any account set.
    a.createEmptyDatabase(d3);
    EXPECT_EQ(refusalOf([&] { a.create(QStringLiteral("003"), QStringLiteral("丙"), d3); }), QStringLiteral("数据库 %1 已存在。").arg(d3));
    EXPECT_EQ(refusalOf([&] { a.create(QStringLiteral("004"), QStringLiteral("丁"), QStringLiteral("bad-name")); }),
              QStringLiteral("数据库名“bad-name”不合法：只能用小写字母、数字和下划线，最长 63 个字符。"));
    // An empty number is refused as a bad one, by a rule of its own with a length limit of 10
    // characters.
    EXPECT_EQ(refusalOf([&] { a.create(QStringLiteral(""), QStringLiteral("丁"), scratchDatabase()); }),
              QStringLiteral("帐套号“”不合法：不能为空，最长 10 个字符。"));
    // None of the refused calls has left an entry behind.
    EXPECT_EQ(a.list().size(), 2);

    // Each set is a database of its own, usable by the workstations.
    {
        // The row goes into d1 alone, so counting 1 there and 0 in d2 shows that the sets share no
        // tables. Both connections end with this block, before the upgrades start.
        auto c1 = open(d1);
        c1->execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES (?, ?)"),
                    {QStringLiteral("U1"), QStringLiteral("one")});
        auto c2 = open(d2);
        EXPECT_EQ(c1->scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_UnitSet WHERE UnitName = 'one'")).toInt(), 1);
        EXPECT_EQ(c2->scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_UnitSet WHERE UnitName = 'one'")).toInt(), 0);
    }

    const ly::UpgradeResult r = a.upgrade(d1);
    // A set is created at the current catalog version, so upgrading it at once finds nothing to do
    // and says so.
    EXPECT_EQ(r.fromVersion, ly::Catalog::accountSet().version());
    EXPECT_EQ(said.last(), QStringLiteral("数据库 %1：结构版本 %2，已是最新。").arg(d1).arg(r.toVersion));
    const QVector<ly::UpgradeOutcome> all = a.upgradeAll();
    // The master comes first and the two registered sets follow by number, which makes three. d3
    // exists too but is in no list and is left alone.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(0).database, master);
    EXPECT_EQ(all.at(2).database, d2);
    // upgradeAll reports a failure in the outcome of the database concerned, so each outcome has
    // to be looked at.
    for (const ly::UpgradeOutcome &o : all)
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(refusalOf([&] { a.upgrade(QStringLiteral("no_such_db")); }), QStringLiteral("数据库 no_such_db 不存在。"));
}

TEST_F(DbAdmin, CreateStepsRunOnNewSetsAndAFailedStepLeavesNothing)
{
    Admin a(ownSettings());
    a.createMaster();
    QStringList seen;
    // Steps are registered for the process, not for this Admin. The step writes the set's name
    // into the new database, which later proves that it was given that set's connection.
    Admin::addCreateStep(QStringLiteral("test step"), [&](Connection &c, const AccountSetInfo &set) {
        seen << set.number;
        c.execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Fingerprint = ?"), {set.name});
        // This is deliberately no SchemaError. refusalOf catches only that type, so create() has
        // to turn the failure into one that names the step and the reason.
        if (set.number == u"009")
            throw std::runtime_error("boom");
    });
    const QString good = scratchDatabase(), bad = scratchDatabase();
    a.create(QStringLiteral("008"), QStringLiteral("好"), good);
    const QString failure = refusalOf([&] { a.create(QStringLiteral("009"), QStringLiteral("坏"), bad); });
    // An empty function under the same name removes the step. It has to go before the test ends,
    // because the lambda refers to the local list, and before the second try at 009, which it
    // would fail again.
    Admin::addCreateStep(QStringLiteral("test step"), {});
    EXPECT_FALSE(Admin::createStepNames().contains(QStringLiteral("test step")));

    EXPECT_EQ(seen, (QStringList{QStringLiteral("008"), QStringLiteral("009")}));
    EXPECT_EQ(open(good)->scalar(QStringLiteral("SELECT Fingerprint FROM Xt_SchemaInfo")).toString(), QStringLiteral("好"));
    EXPECT_EQ(failure, QStringLiteral("帐套 009 的步骤“test step”失败：boom；未建成的数据库 %1 已删除。").arg(bad));
    // The failed set is undone on both sides: its database is dropped and the master does not list
    // it.
    EXPECT_FALSE(a.databaseExists(bad));
    ASSERT_EQ(a.list().size(), 1);
    // The number is free again for a second try.
    a.create(QStringLiteral("009"), QStringLiteral("坏"), bad);
    // Two sets now, 008 and the repeated 009, the latter under the same number and database name
    // as the failed try.
    EXPECT_EQ(a.list().size(), 2);
}

TEST_F(DbAdmin, DemoMakesTheDemoSetOnceAndKeepsItInUse)
{
    // The demo set has a fixed database name, so a scratch name cannot keep it apart. On SQLite a
    // folder of its own does that; on PostgreSQL the test gives way if the name is taken.
    InstallSettings s = ownSettings();
    QString server;
    if (!isPostgres()) {
        server = QDir(params().server).filePath(scratchDatabase(QStringLiteral("demo")));
        QDir().mkpath(server);
    }
    Admin a(s, server);
    // Without this check the drop further down would remove a demo set that this test did not
    // make.
    if (isPostgres() && a.databaseExists(Admin::kDemoDatabase))
        GTEST_SKIP() << "the server already holds a demo account set";
    a.demo();
    {
        // The second argument of params() chooses the login: false for the workstations', true for
        // the owner's.
        Connection ws;
        ws.open(a.params(a.masterDatabase(), false));
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT YNuse FROM KWSystem_Databases WHERE Number = ?"), {QStringLiteral("001")}).toInt(), 1);
        if (isPostgres()) { // the workstations only read the list of account sets
            EXPECT_THROW(ws.execute(QStringLiteral("UPDATE KWSystem_Databases SET YNuse = 0")), ly::DbError);
        }
        Connection owner;
        owner.open(a.params(a.masterDatabase(), true));
        // The set is switched off by hand so that the second demo() has something to put right.
        owner.execute(QStringLiteral("UPDATE KWSystem_Databases SET YNuse = 0"));
    }
    // The second call has to find the set it made before: the list still holds one entry, and that
    // entry is in use again.
    const AccountSetInfo again = a.demo();
    const QVector<AccountSetInfo> sets = a.list();
    // The drop stands before the assertions, because a failed ASSERT leaves the test at once and
    // the database would stay on the server.
    if (isPostgres())
        a.dropDatabase(Admin::kDemoDatabase);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.at(0).number, QStringLiteral("001"));
    EXPECT_EQ(sets.at(0).name, QStringLiteral("演示公司"));
    EXPECT_EQ(sets.at(0).database, QStringLiteral("lanyue_demo"));
    EXPECT_TRUE(sets.at(0).inUse);
    EXPECT_EQ(again.database, QStringLiteral("lanyue_demo"));
}

TEST_F(DbAdmin, CommandReportsEachFailureInOneLine)
{
    // The commands read their settings from a file, so this test's settings are saved to one
    // first. save() writes to the current override path, which is moved for that moment only.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("admin.ini"));
    const InstallSettings s = ownSettings();
    {
        const QString keep = InstallSettings::path();
        InstallSettings::setOverridePath(ini);
        s.save();
        InstallSettings::setOverridePath(keep);
    }
    const QStringList base{QStringLiteral("--settings"), ini};
    const QString master = s.masterName;

    CommandRun r = runCommand(base + QStringList{QStringLiteral("list")});
    EXPECT_EQ(r.rc, 1);
    // The whole error text is compared, prefix and line end included, so a second line would fail
    // the test.
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: 主数据库 %1 不存在，请先执行 create-master。\n").arg(master));

    EXPECT_EQ(runCommand(base + QStringList{QStringLiteral("create-master")}).rc, 0);
    const QString db = scratchDatabase();
    r = runCommand(base + QStringList{QStringLiteral("create"), QStringLiteral("001"), QStringLiteral("甲公司"), db});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // The same command again: both number and database are taken now, and the number is what gets
    // reported.
    r = runCommand(base + QStringList{QStringLiteral("create"), QStringLiteral("001"), QStringLiteral("甲公司"), db});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: 帐套号 001 已存在。\n"));
    r = runCommand(base + QStringList{QStringLiteral("list")});
    EXPECT_EQ(r.rc, 0);
    // The list is a heading and one line per set, separated by tabs, with the last column 1 for a
    // set in use.
    EXPECT_EQ(r.out, QStringLiteral("编号\t名称\t数据库\t启用\n001\t甲公司\t%1\t1\n").arg(db));
    r = runCommand(base + QStringList{QStringLiteral("upgrade"), QStringLiteral("--all")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    const QString version = QString::number(ly::Catalog::accountSet().version());
    // Each arg() fills the lowest numbers still open: the master's name and version take %1 and
    // %2, then the call with two strings fills %3 and %4 together.
    EXPECT_EQ(r.out, QStringLiteral("数据库 %1：结构版本 %2，已是最新。\n数据库 %3：结构版本 %4，已是最新。\n")
                         .arg(Admin(s).masterDatabase())
                         .arg(ly::Catalog::master().version())
                         .arg(db, version));

    // An unreachable server, and on PostgreSQL a refused login: one line, no secret.
    const QString nowhere = isPostgres() ? QStringLiteral("127.0.0.1:1") : dir.filePath(QStringLiteral("missing"));
    r = runCommand(base + QStringList{QStringLiteral("--server"), nowhere, QStringLiteral("list")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    if (isPostgres()) {
        // The message names the database postgres and not the master: the connection that fails is
        // the one to the server's maintenance database.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("lanyue-admin: 无法连接数据服务器 127.0.0.1:1（数据库 postgres）："))) << r.err.toStdString();
    } else {
        EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: 数据文件夹 %1 不存在。\n").arg(nowhere));
    }

    if (isPostgres()) {
        const QString secret = QStringLiteral("wrong-secret-4711");
        // The temporary QSettings writes the file when it is destroyed at the end of this
        // statement, so the next command already reads the wrong password.
        QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("database/owner_password"), secret);
        r = runCommand(base + QStringList{QStringLiteral("list")});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("lanyue-admin: 无法连接数据服务器"))) << r.err.toStdString();
        // The one line may say that the login failed, but not with which password.
        EXPECT_FALSE(r.err.contains(secret));
    }
}

// The SQLite files hold password hashes: the default data folder is its
// owner's alone, every database file readable by its owner only (also one an
// older program made wider), and a commit is on disk when it returns.
TEST_F(DbAdmin, SqliteFilesAreTheOwnersAloneAndDurable)
{
    if (isPostgres())
        GTEST_SKIP() << "the PostgreSQL server keeps its own files";
    QTemporaryDir home;
    // On Linux XDG_DATA_HOME decides where an application's data folder lies. Pointing it at a
    // temporary folder keeps the test away from the user's own data.
    const QByteArray keep = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    // The destructor restores the variable on every way out, a failed ASSERT included. An empty
    // old value means the variable is removed again.
    struct Restore {
        QByteArray value;
        ~Restore() { value.isEmpty() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", value); }
    } restore{keep};
    // Returns the nine permission bits without the file type, or -1 if the path cannot be read,
    // which equals none of the expected modes.
    auto mode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };

    InstallSettings s = ownSettings();
    // With no server in the settings Admin falls back on the default data folder, the one whose
    // permissions are tested here.
    s.defaultServer.clear();
    Admin a(s);
    // This has to stop the test: the chmod calls below would otherwise reach a folder outside the
    // temporary one.
    ASSERT_TRUE(a.server().startsWith(home.path()));
    a.createMaster();
    const QString db = scratchDatabase();
    a.create(QStringLiteral("001"), QStringLiteral("甲公司"), db);
    const QString file = a.params(db, true).sqliteFile();
    EXPECT_EQ(mode(a.server()), 0700);
    EXPECT_EQ(mode(a.params(a.masterDatabase(), true).sqliteFile()), 0600);
    EXPECT_EQ(mode(file), 0600);

    // Widens the file and the folder as an older program might have left them. Both must be narrow
    // again after the upgrade.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(a.server()).constData(), 0755), 0);
    a.upgrade(db);
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(a.server()), 0700);

    // The program itself narrows them as it opens the set.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(a.server()).constData(), 0755), 0);
    // This time nothing of Admin's work runs: opening the connection is enough to narrow the file
    // and the folder.
    Connection c;
    c.open(a.params(db, false));
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(a.server()), 0700);
    // SQLite keeps this setting and the cache size below in the connection, not in the file, so
    // they are read through the very connection that was opened.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
    // A search among many rows keeps what it read in a 64 MB page cache.
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA cache_size")).toInt(), -65536);
}

// A database the admin makes lets in its owner and the workstations' login
// only, and nobody makes temporary tables in it.
TEST_F(DbAdmin, MadeDatabasesAdmitTheOwnerAndTheWorkstationLoginOnly)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite files are their owner's alone (see below)";
    Admin a(ownSettings());
    a.createMaster();
    const QString db = scratchDatabase();
    a.create(QStringLiteral("001"), QStringLiteral("甲公司"), db);
    const QString role = settings().user;
    // The master and an account set are made by different calls, so the rights are checked on
    // both.
    for (const QString &name : {a.masterDatabase(), db}) {
        SCOPED_TRACE(name.toStdString());
        // Grantee 0 in a PostgreSQL access list stands for PUBLIC. Each right it still held would
        // be a row here.
        EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database d, aclexplode(d.datacl) x "
                                                "WHERE d.datname = ? AND x.grantee = 0"),
                                 {name})
                      .toInt(),
                  0)
            << "PUBLIC keeps a right";
        // has_database_privilege also counts what a role gets through PUBLIC, so a false for
        // TEMPORARY means that no grant at all gives it. The name and role go in twice, once for
        // each call.
        const ly::RecordSet rs = owner().query(QStringLiteral("SELECT has_database_privilege(?, ?, 'CONNECT') AS c, "
                                                              "has_database_privilege(?, ?, 'TEMPORARY') AS t"),
                                               {role, name, role, name});
        EXPECT_TRUE(rs.at(0, u"c").toBool());
        EXPECT_FALSE(rs.at(0, u"t").toBool());
    }
    EXPECT_THROW(open(db)->executeDirect(QStringLiteral("CREATE TEMPORARY TABLE t_mine (a integer)")), ly::DbError);
}

// The workstation login may take the server's connections less those kept
// for superusers and a reserve of the owner's, which always finds one free.
TEST(AdminConnectionLimit, LeavesTheOwnersReserve)
{
    // The limit is most less superusers less owner: 100 - 3 - 5 = 92. When the reserve is larger
    // than what is left, as in 10 - 3 - 9, the result is 0 and not -2, and a negative reserve
    // counts as none, so 10 - 3 gives 7.
    struct Case {
        int most, superusers, owner, limit;
    };
    for (const Case &c : {Case{100, 3, 5, 92}, Case{300, 3, 5, 292}, Case{10, 3, 7, 0}, Case{10, 3, 9, 0}, Case{10, 3, -2, 7}})
        EXPECT_EQ(Admin::workstationConnectionLimit(c.most, c.superusers, c.owner), c.limit)
            << c.most << " " << c.superusers << " " << c.owner;

    // What the admin says when it sets the limit: the workstations it allows
    // at six sessions each (whole ones only), or that it allows none.
    EXPECT_EQ(Admin::workstationLimitText(QStringLiteral("lanyue_user"), 92),
              QStringLiteral("工作站用户 lanyue_user 的连接数上限设为 92（CONNECTION LIMIT），可供 15 个工作站同时使用"
                             "（每个工作站最多 6 个连接）。"));
    // Exactly six connections are the smallest limit that serves one workstation. The 92 above
    // makes 15, with two connections left over.
    EXPECT_EQ(Admin::workstationLimitText(QStringLiteral("lanyue_user"), 6),
              QStringLiteral("工作站用户 lanyue_user 的连接数上限设为 6（CONNECTION LIMIT），可供 1 个工作站同时使用"
                             "（每个工作站最多 6 个连接）。"));
    // Five is less than one workstation needs, so the text names no number of workstations and
    // advises raising max_connections instead.
    EXPECT_EQ(Admin::workstationLimitText(QStringLiteral("ws"), 5),
              QStringLiteral("工作站用户 ws 的连接数上限设为 5（CONNECTION LIMIT），不够一个工作站使用（每个工作站最多 6 个连接），"
                             "请加大数据服务器的 max_connections。"));
}

// The admin's connections, the owner's and the workstation login's, give up
// on a silent server at the bound the settings give the workstations.
TEST(AdminConnections, TakeTheSettingsBoundOnASilentServer)
{
    // The parameters are only computed, nothing connects, so the host name need not exist.
    InstallSettings settings;
    settings.engine = ly::Engine::PostgreSQL;
    settings.ownerUser = QStringLiteral("lanyue_owner");
    settings.user = QStringLiteral("lanyue_user");
    // Two different bounds, so that a fixed value built in somewhere could match one of them at
    // most.
    for (const int wait : {7, 60}) {
        settings.serverWaitSec = wait;
        const Admin admin(settings, QStringLiteral("dbhost:5432"));
        for (const bool asOwner : {true, false}) {
            const ly::ConnectionParams p = admin.params(QStringLiteral("lanyue_001"), asOwner);
            EXPECT_EQ(p.serverWait(), wait) << asOwner;
            // The settings count in seconds, tcp_user_timeout in milliseconds: 7 becomes 7000.
            EXPECT_TRUE(p.waitOptions().contains(QStringLiteral(";tcp_user_timeout=%1").arg(wait * 1000))) << asOwner;
        }
    }
}

// On a server, with a login of its own (the others' sessions are not
// counted): its limit leaves the owner the slots asked for, and a reserve
// that leaves the login nothing is refused.
TEST_F(DbAdmin, TheWorkstationLoginLeavesTheOwnerItsSlots)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no connections to share";
    // Both figures come from the running server, so the expected limits fit however it is
    // configured.
    const ly::RecordSet server = owner().query(
        QStringLiteral("SELECT CAST(current_setting('max_connections') AS integer) AS most, "
                       "CAST(current_setting('superuser_reserved_connections') AS integer) AS reserved"));
    const int most = server.toInt(u"most");
    const int reserved = server.toInt(u"reserved");
    // Reads the limit the server itself holds for a role, where -1 would mean none was set.
    const auto limitOf = [&](const QString &role) {
        return owner().scalar(QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = ?"), {role}).toInt();
    };
    // The login the other tests share was given its limit with the default reserve, which a fresh
    // InstallSettings supplies.
    EXPECT_EQ(limitOf(settings().user), Admin::workstationConnectionLimit(most, reserved, InstallSettings().ownerConnections));

    InstallSettings s = ownSettings();
    // Roles belong to the whole server, so the process id keeps two test runs at the same time
    // from meeting on one name.
    s.user = QStringLiteral("lyt_limit_%1").arg(QCoreApplication::applicationPid());
    s.password = QStringLiteral("limit-secret-%1").arg(QCoreApplication::applicationPid());
    // Reserves all there is: with 100 connections and 3 for superusers the owner asks for 97,
    // which leaves the login 0.
    s.ownerConnections = most - reserved;
    const QString db = scratchDatabase();
    // The empty database can still be made; it is the upgrade, which sets up the login, that is
    // refused. The message spells out the whole sum.
    EXPECT_EQ(refusalOf([&] {
                  Admin a(s);
                  a.createEmptyDatabase(db);
                  a.upgradeDatabase(db, ly::Catalog::master());
              }),
              QStringLiteral("数据服务器最多 %1 个连接（max_connections），减去超级用户保留的 %2 个和留给数据库所有者的 %3 个"
                             "（设置 owner_connections）后，工作站用户 %4 没有连接可用。")
                  .arg(most)
                  .arg(reserved)
                  .arg(most - reserved)
                  .arg(s.user));

    // Two fewer for the owner leaves the login exactly two, few enough to use up below.
    s.ownerConnections = most - reserved - 2;
    Admin a(s);
    QStringList said;
    a.setProgress([&](const QString &line) { said << line; });
    // The database is still there from the refused attempt, so it is upgraded without being
    // created again.
    a.upgradeDatabase(db, ly::Catalog::master());
    EXPECT_EQ(limitOf(s.user), 2);
    EXPECT_TRUE(said.contains(Admin::workstationLimitText(s.user, 2))) << said.join(u'|').toStdString();
    {
        // All three live until the end of the block. The first two therefore still hold their
        // places when the third tries, and also when the owner comes in.
        Connection first, second, third;
        first.open(a.params(db, false));
        second.open(a.params(db, false));
        try {
            third.open(a.params(db, false));
            // Reached only if the third open succeeds, which would mean the limit is not in force.
            ADD_FAILURE() << "a third session of the login was let in";
        } catch (const ly::DbError &e) {
            // The kind alone is shared with other lost connections. isConnectionLimit() and the
            // server's own reason tell this case apart.
            EXPECT_EQ(e.kind(), ly::DbError::ConnectionLost);
            EXPECT_TRUE(e.isConnectionLimit()) << e.message().toStdString();
            EXPECT_EQ(e.serverReason(), QStringLiteral("too many connections for role \"%1\"").arg(s.user));
        }
        // The owner is another role, so the full limit of the workstation login does not count
        // against it.
        Connection theOwner;
        EXPECT_NO_THROW(theOwner.open(a.params(db, true)));
    }
    // The order matters: PostgreSQL does not drop a role that still has rights in a database, nor
    // a database with sessions in it, which is why the connections above end with their block.
    a.dropDatabase(db);
    owner().executeDirect(QStringLiteral("DROP ROLE %1").arg(s.user));
}

// The workstation login gives its own role defaults (for every database
// and for one) and another password, which keeps every workstation out.
// `lanyue-admin upgrade` puts the role back: no default of its own is left
// anywhere and the settings' password lets it in again; an upgrade that
// finds nothing to undo changes nothing and says nothing of it. (A login
// of the test's own: the others' sessions never meet what it does.)
TEST_F(DbAdmin, AnUpgradePutsBackWhatTheLoginDidToItsOwnRole)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no roles";
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("admin.ini"));
    // The same settings serve twice: saved to the file for the command, and in memory for the
    // Admin that prepares and inspects the database.
    InstallSettings s = ownSettings();
    s.user = QStringLiteral("lyt_own_%1").arg(QCoreApplication::applicationPid());
    s.password = QStringLiteral("own-secret-%1").arg(QCoreApplication::applicationPid());
    {
        const QString keep = InstallSettings::path();
        InstallSettings::setOverridePath(ini);
        s.save();
        InstallSettings::setOverridePath(keep);
    }
    Admin a(s);
    a.createMaster();
    const QString master = a.masterDatabase();
    // Counts the rows PostgreSQL keeps for defaults of this role, over all databases.
    const auto defaultsOfTheRole = [&] {
        return owner()
            .scalar(QStringLiteral("SELECT count(*) FROM pg_db_role_setting x JOIN pg_roles r ON r.oid = x.setrole "
                                   "WHERE r.rolname = ?"),
                    {s.user})
            .toInt();
    };
    // Tries the password from the settings. Any DbError counts as being kept out, whatever the
    // reason.
    const auto letIn = [&] {
        try {
            Connection c;
            c.open(a.params(master, false));
            return true;
        } catch (const ly::DbError &) {
            return false;
        }
    };
    {
        // The login may change its own role without any help from the owner. New defaults apply
        // from the next session on, so the 1 ms timeout does not cut off the statements that
        // follow here.
        Connection login;
        login.open(a.params(master, false));
        for (const QString &sql : {QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1ms'"),
                                   QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE %1 SET default_transaction_read_only = on"),
                                   QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE %1 SET search_path = pg_catalog")})
            login.executeDirect(sql.arg(master));
        // A verifier of another password, as a client would send it.
        login.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD '%1'")
                                .arg(Admin::scramVerifier(QStringLiteral("taken-over"))));
    }
    // Three defaults make two rows: one for all databases, holding the timeout, and one for the
    // master, holding the other two together.
    EXPECT_EQ(defaultsOfTheRole(), 2);
    EXPECT_FALSE(letIn());

    const QStringList base{QStringLiteral("--settings"), ini};
    CommandRun r = runCommand(base + QStringList{QStringLiteral("upgrade"), s.masterName});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    // What was undone is told before the usual line on the version: first the password, then the
    // places where defaults were cleared, meaning all databases and the master.
    EXPECT_EQ(r.out, QStringLiteral("已重设数据库用户 %1 的密码。\n已清除数据库用户 %1 自设的会话默认值（所有数据库，%2）。\n"
                                    "数据库 %2：结构版本 %3，已是最新。\n")
                         .arg(s.user, master)
                         .arg(ly::Catalog::master().version()));
    EXPECT_EQ(defaultsOfTheRole(), 0);
    EXPECT_TRUE(letIn());

    // The same command once more. With the role in order, the line on the version is all that
    // remains.
    r = runCommand(base + QStringList{QStringLiteral("upgrade"), s.masterName});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("数据库 %1：结构版本 %2，已是最新。\n").arg(master).arg(ly::Catalog::master().version()));

    // The database goes first again, since the role still has rights in it.
    a.dropDatabase(master);
    owner().executeDirect(QStringLiteral("DROP ROLE %1").arg(s.user));
}

// The TLS keys are written when given, checked, and read back into every
// connection the settings make; without them the file holds none.
TEST(AdminCommand, TlsSettingsAreWrittenWhenGiven)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lanyue.ini"));
    // The blank in the name checks that the path survives the command line and the settings file
    // in one piece.
    const QString cert = dir.filePath(QStringLiteral("root ca.crt"));
    {
        // An empty file will do: init-settings checks that the certificate file is there and
        // accepts it without looking at its content.
        QFile f(cert);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With --workstation one password is read from the input, so each run below is given a single
    // line.
    const QStringList pg{QStringLiteral("--settings"), ini, QStringLiteral("--engine"), QStringLiteral("postgresql"),
                         QStringLiteral("--server"), QStringLiteral("db.example:5433"), QStringLiteral("init-settings"),
                         QStringLiteral("--workstation"), QStringLiteral("--password-stdin")};
    CommandRun r = runCommand(pg, QStringLiteral("ws-secret\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    {
        // Neither key may be present at all; an empty value would already count as contained. The
        // block ends the reader before the file is written again.
        QSettings written(ini, QSettings::IniFormat);
        EXPECT_FALSE(written.contains(QStringLiteral("database/sslmode")));
        EXPECT_FALSE(written.contains(QStringLiteral("database/sslrootcert")));
    }

    // Options added to a command line that is otherwise good, and the exact error they cause.
    struct Refusal {
        QStringList options;
        QString err;
    };
    const Refusal refusals[] = {
        {{QStringLiteral("--sslmode"), QStringLiteral("always")},
         QStringLiteral("lanyue-admin: --sslmode 只能是 disable、allow、prefer、require、verify-ca 或 verify-full。\n")},
        {{QStringLiteral("--sslrootcert"), dir.filePath(QStringLiteral("missing.crt"))},
         QStringLiteral("lanyue-admin: 根证书文件 %1 不存在。\n").arg(dir.filePath(QStringLiteral("missing.crt")))},
    };
    for (const Refusal &bad : refusals) {
        r = runCommand(pg + bad.options, QStringLiteral("ws-secret\n"));
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err, bad.err);
    }
    // The mode itself is valid here, but SQLite has no connection to a server that it could apply
    // to.
    r = runCommand({QStringLiteral("--settings"), ini, QStringLiteral("--engine"), QStringLiteral("sqlite"),
                    QStringLiteral("init-settings"), QStringLiteral("--sslmode"), QStringLiteral("require")});
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: --sslmode 和 --sslrootcert 只用于 PostgreSQL。\n"));

    // A file named relative to the folder the command runs in.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    r = runCommand(pg + QStringList{QStringLiteral("--sslmode"), QStringLiteral("verify-full"), QStringLiteral("--sslrootcert"),
                                    QStringLiteral("root ca.crt")},
                   QStringLiteral("ws-secret\n"));
    // The old folder is set again before the ASSERT, which could leave the test and let later
    // tests run in the temporary folder.
    QDir::setCurrent(cwd);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString keep = InstallSettings::path();
    // Loads the file the way the program does, through the override path, instead of looking at
    // single keys.
    InstallSettings::setOverridePath(ini);
    const InstallSettings s = InstallSettings::load();
    InstallSettings::setOverridePath(keep);
    EXPECT_EQ(s.sslMode, QStringLiteral("verify-full"));
    // A relative name would point elsewhere as soon as the program is started from another folder.
    EXPECT_EQ(s.sslRootCert, QFileInfo(cert).absoluteFilePath()) << "kept by its full name";
    // Shows the way from the file into the parameters of a connection; nothing is opened.
    const ly::ConnectionParams p = Admin(s).params(QStringLiteral("master"), false);
    EXPECT_EQ(p.sslMode, QStringLiteral("verify-full"));
    EXPECT_EQ(p.sslRootCert, s.sslRootCert);

    // A root certificate is there to check the server: without a mode, or
    // with one that checks nothing, the file says verify-full.
    struct Written {
        // The mode given, the mode found in the file afterwards, and whether the command says it
        // replaced the one given. With no mode given nothing is replaced, so nothing is told.
        const char *mode, *written;
        bool told;
    };
    for (const Written &w : {Written{"", "verify-full", false}, Written{"require", "verify-full", true},
                             Written{"prefer", "verify-full", true}, Written{"verify-ca", "verify-ca", false}}) {
        SCOPED_TRACE(w.mode);
        QStringList options{QStringLiteral("--sslrootcert"), cert};
        // An empty text stands for leaving the option out, which is not the same as passing an
        // empty mode.
        if (*w.mode)
            options << QStringLiteral("--sslmode") << QString::fromUtf8(w.mode);
        r = runCommand(pg + options, QStringLiteral("ws-secret\n"));
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        QSettings written(ini, QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("database/sslmode")).toString(), QString::fromUtf8(w.written));
        // The notice is built for each mode, and told says whether it has to appear: for require
        // and prefer, but not for verify-ca, which is kept as given.
        EXPECT_EQ(r.out.contains(QStringLiteral("给了根证书：TLS 模式写为 verify-full（核对服务器的证书和主机名），不是 %1。")
                                     .arg(QString::fromUtf8(w.mode))),
                  w.told)
            << r.out.toStdString();
    }
}

TEST(AdminCommand, UsageErrorsAndSettingsWithSecretsFromStdin)
{
    CommandRun r = runCommand({QStringLiteral("frobnicate")});
    EXPECT_EQ(r.rc, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("lanyue-admin: 不认识的命令 frobnicate。\n")));
    // Only the first line is compared, so what may follow the error does not matter here.
    EXPECT_EQ(runCommand({QStringLiteral("create"), QStringLiteral("001")}).err.section(u'\n', 0, 0),
              QStringLiteral("lanyue-admin: create 的参数不对。"));
    EXPECT_EQ(runCommand({QStringLiteral("--engine"), QStringLiteral("oracle"), QStringLiteral("list")}).rc, 2);
    r = runCommand({QStringLiteral("--help")});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("data-folder")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--end-idle-sessions")));

    QTemporaryDir dir;
    // An option that does not belong to the command is a usage error, with code 2.
    r = runCommand({QStringLiteral("list"), QStringLiteral("--end-idle-sessions")});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err.section(u'\n', 0, 0), QStringLiteral("lanyue-admin: --end-idle-sessions 只用于 upgrade。"));
    // Here the option fits the command but not the engine, so the code is 1. The text is compared
    // whole: with the engine named on the command line, the missing file gets no mention.
    r = runCommand({QStringLiteral("--settings"), dir.filePath(QStringLiteral("none.ini")), QStringLiteral("--engine"),
                    QStringLiteral("sqlite"), QStringLiteral("--server"), dir.path(), QStringLiteral("upgrade"),
                    QStringLiteral("--all"), QStringLiteral("--end-idle-sessions")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: --end-idle-sessions 只用于 PostgreSQL：SQLite 的数据库没有工作站用户的会话。\n"));
    const QString ini = dir.filePath(QStringLiteral("lanyue.ini"));
    const QStringList args{QStringLiteral("--settings"), ini, QStringLiteral("--engine"), QStringLiteral("postgresql"),
                           QStringLiteral("--server"), QStringLiteral("db.example:5433"), QStringLiteral("init-settings"),
                           QStringLiteral("--password-stdin")};
    // Without --workstation two passwords are expected, the workstation login's first and the
    // owner's second. The one line given is taken as the first, so the owner's is reported
    // missing.
    r = runCommand(args, QStringLiteral("only-one-line\n"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: 标准输入中缺少数据库所有者 lanyue_owner 的密码。\n"));
    // Nothing is written until all the input is there.
    EXPECT_FALSE(QFile::exists(ini));

    r = runCommand(args, QStringLiteral("ws-secret\nowner-secret\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("设置已写入 %1。\n").arg(ini));
    // Both passwords contain this word, so one look covers them both.
    EXPECT_FALSE(r.out.contains(QStringLiteral("secret")));
    // Masks out the read bits of group and others; none may be left, as the file now holds two
    // passwords.
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QSettings written(ini, QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("database/engine")).toString(), QStringLiteral("postgresql"));
    EXPECT_EQ(written.value(QStringLiteral("database/server")).toString(), QStringLiteral("db.example:5433"));
    EXPECT_EQ(written.value(QStringLiteral("database/user")).toString(), QStringLiteral("lanyue_user"));
    EXPECT_EQ(written.value(QStringLiteral("database/password")).toString(), QStringLiteral("ws-secret"));
    EXPECT_EQ(written.value(QStringLiteral("database/owner_password")).toString(), QStringLiteral("owner-secret"));
}

// The administering machine's file holds both logins; a workstation's file,
// written with one command, holds the workstation login only.
TEST(AdminCommand, WorkstationSettingsHoldNoOwner)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lanyue.ini"));
    const QStringList pg{QStringLiteral("--settings"), ini, QStringLiteral("--engine"), QStringLiteral("postgresql"),
                         QStringLiteral("--server"), QStringLiteral("db.example:5433")};
    // Starts from a file with both logins, so that the next command has owner keys to remove.
    CommandRun r = runCommand(pg + QStringList{QStringLiteral("init-settings"), QStringLiteral("--password-stdin")},
                              QStringLiteral("ws-secret\nowner-secret\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    // One password read, the owner's keys gone, the rest kept.
    r = runCommand(pg + QStringList{QStringLiteral("init-settings"), QStringLiteral("--workstation"),
                                    QStringLiteral("--user"), QStringLiteral("ws_clerk"), QStringLiteral("--password-stdin")},
                   QStringLiteral("clerk-secret\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("设置已写入 %1。\n").arg(ini));
    // Engine and server are the same in both commands, while the user and password have to be the
    // new ones.
    QSettings written(ini, QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("database/engine")).toString(), QStringLiteral("postgresql"));
    EXPECT_EQ(written.value(QStringLiteral("database/server")).toString(), QStringLiteral("db.example:5433"));
    EXPECT_EQ(written.value(QStringLiteral("database/user")).toString(), QStringLiteral("ws_clerk"));
    EXPECT_EQ(written.value(QStringLiteral("database/password")).toString(), QStringLiteral("clerk-secret"));
    EXPECT_FALSE(written.contains(QStringLiteral("database/owner_user")));
    EXPECT_FALSE(written.contains(QStringLiteral("database/owner_password")));
    // Qt reports the current user's rights in the User flags next to the Owner flags, so both are
    // allowed. Any other bit, for group, others or execution, fails the check.
    EXPECT_EQ(QFile::permissions(ini) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());

    // A workstation file that names an owner contradicts itself, so the command refuses it.
    r = runCommand(pg + QStringList{QStringLiteral("init-settings"), QStringLiteral("--workstation"),
                                    QStringLiteral("--owner"), QStringLiteral("x"), QStringLiteral("--password-stdin")},
                   QStringLiteral("s\n"));
    EXPECT_EQ(r.rc, 1);
}

// A file others could read is narrowed, and the command says so; a file that
// cannot be written is a failure, not a success.
TEST(AdminCommand, SettingsFileNarrowedOrNotWritten)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("lanyue.ini"));
    {
        QFile f(ini);
        // The file exists before the command runs, so its wide permissions are met and not chosen
        // by the command. The block closes it before they are set.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[database]\nengine=sqlite\n");
    }
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    CommandRun r = runCommand({QStringLiteral("--settings"), ini, QStringLiteral("init-settings")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("设置文件 %1 原来别人也能读写，已改为只有所有者能读写。").arg(ini)))
        << r.out.toStdString();
    EXPECT_EQ(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // A folder in the way of the file: nothing can be written there.
    const QString blocked = dir.filePath(QStringLiteral("plain-file"));
    {
        // A plain file stands where the path needs a folder. That stops any user, while missing
        // write permission would not stop a test running as root.
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString unwritable = blocked + QStringLiteral("/lanyue.ini");
    r = runCommand({QStringLiteral("--settings"), unwritable, QStringLiteral("init-settings")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("lanyue-admin: 无法写入设置文件 %1。\n").arg(unwritable));
    // The success line must not have been printed before the failure was noticed.
    EXPECT_FALSE(r.out.contains(QStringLiteral("设置已写入")));
}

// Without its settings file the command works on SQLite, and says so.
TEST(AdminCommand, MissingSettingsFileIsNamed)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("none.ini"));
    const QString folder = dir.filePath(QStringLiteral("data"));
    // The data folder has to exist, since a missing one is an error with a message of its own.
    QDir().mkpath(folder);
    // No --engine is given here, so the engine would have to come from the file that is not there.
    CommandRun r = runCommand({QStringLiteral("--settings"), ini, QStringLiteral("--server"), folder,
                               QStringLiteral("list")});
    // The notice comes first and names both the file looked for and the folder used instead. What
    // list itself reports after it is not checked.
    EXPECT_EQ(r.err.section(u'\n', 0, 0),
              QStringLiteral("lanyue-admin: 没有找到设置文件 %1，按 SQLite 工作（数据文件夹 %2）。").arg(ini, folder));
    // Looking for the settings must not create the file.
    EXPECT_FALSE(QFile::exists(ini));
}
