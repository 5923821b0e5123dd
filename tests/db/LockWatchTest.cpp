// lanyue-admin watch: sessions of the workstation login that fill the
// server's lock table by savepoints kept open are ended long before it is
// full, while every other session goes on and new ones open. The fillers
// aim past the table's room, so the suite runs alone (tests/CMakeLists.txt):
// a watch that failed would fill the table of the server the tests share.
#include "warehouse/no-source/NoSourceFixture.h"

#include "db/Admin.h"
#include "db/LockWatch.h"
#include "support/OwnServer.h"
#include "support/ReadmeSteps.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

using namespace ly;

namespace {

// Savepoints a filler sends in one round trip, each with a row written in it.
constexpr int kBatch = 100;

// How a filler came to its end.
struct Filled {
    long long pid = 0;
    // Savepoints sent, those of the round trip under way when it stopped
    // among them: what it held is at most these and its transaction's id.
    long long sent = 0;
    bool ended = false; // its session was ended under it
    QString why;
};

// A session of the login filling the lock table, as anyone holding the
// shared password can: savepoint after savepoint in one transaction, each
// kept open after a one-row insert, so each holds a lock on a transaction id of its own; until
// `aim` of them, or its session is ended.
Filled fill(const ConnectionParams &login, int filler, long long aim)
{
    Filled f;
    Connection c;
    c.open(login);
    f.pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QString batch;
    for (int i = 0; i < kBatch; ++i)
        batch += QStringLiteral("SAVEPOINT f; INSERT INTO lw_fill VALUES (%1, %2); ").arg(filler).arg(i);
    try {
        c.beginTrans();
        while (f.sent < aim) {
            f.sent += kBatch;
            c.executeDirect(batch);
        }
        f.why = QStringLiteral("reached its aim");
    } catch (const DbError &e) {
        f.ended = e.kind() == DbError::ConnectionLost;
        f.why = e.message();
    }
    try {
        c.rollbackTrans();
    } catch (const DbError &) {
    }
    return f;
}

// A session of the login filling the lock table until the server refuses it
// a lock (the caller sees that no session opens then), then holding what it took (its transaction aborted, its open
// savepoints' locks kept) until its session is ended. `full` gets its pid
// once the table is full. Gives what ended it: nothing when its session
// was ended under it.
QString fillAndHold(const ConnectionParams &login, long long room, std::promise<long long> &full)
{
    Connection c;
    c.open(login);
    const long long pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    QString batch;
    for (int i = 0; i < kBatch; ++i)
        batch += QStringLiteral("SAVEPOINT f; INSERT INTO lw_fill VALUES (0, %1); ").arg(i);
    c.beginTrans();
    try {
        for (long long sent = 0; sent < 3 * room; sent += kBatch)
            c.executeDirect(batch);
        full.set_value(0);
        return QStringLiteral("the table took three times its room");
    } catch (const DbError &e) {
        // The driver tells the failure of a statement past a round trip's
        // first one with the next round trip, as the aborted transaction.
        if (e.kind() == DbError::ConnectionLost) {
            full.set_value(0);
            return e.message();
        }
    }
    full.set_value(pid);
    // Bounded only so that a test whose watch failed ends.
    const QDeadlineTimer bound(30000);
    while (!bound.hasExpired()) {
        try {
            c.executeDirect(QStringLiteral("SELECT 1"));
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost)
                return QString();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return QStringLiteral("never ended");
}

bool isReady(const std::future<QString> &f)
{
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// What a watch says, from whatever thread it says it.
class Said {
public:
    void add(const QString &line)
    {
        std::lock_guard lock(m_);
        lines_ << line;
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_);
        return lines_;
    }

private:
    mutable std::mutex m_;
    QStringList lines_;
};

// The sessions the lines say were ended, each pid with the locks it held.
QMultiMap<long long, long long> endedIn(const QStringList &lines, const QString &login, const QString &database,
                                        const QString &client)
{
    const QRegularExpression ended(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 已结束工作站用户 %1 的会话：数据库 %2，客户端 %3，进程 (\\d+)，"
                       "持有 (\\d+) 个事务号锁（上限 64）。$")
            .arg(QRegularExpression::escape(login), QRegularExpression::escape(database), QRegularExpression::escape(client)));
    QMultiMap<long long, long long> out;
    for (const QString &line : lines)
        if (const auto m = ended.match(line); m.hasMatch())
            out.insert(m.captured(1).toLongLong(), m.captured(2).toLongLong());
    return out;
}

} // namespace

// A login and an owner of the test's own, made as the README makes them and
// after its superuser's steps in the test's database: the owner a member of
// the server's roles the watch needs, the login with the account set's
// rights as an upgrade gives them. The watch ends only this login's
// sessions, whatever else runs on the server.
class DbLockWatch : public NoSourceDbTest {
protected:
    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "SQLite has no lock table its sessions share";
        const QString pid = QString::number(QCoreApplication::applicationPid());
        watched_ = settings();
        watched_.ownerUser = QStringLiteral("lyt_wo_%1").arg(pid);
        watched_.ownerPassword = QStringLiteral("wo-%1").arg(pid);
        watched_.user = QStringLiteral("lyt_wl_%1").arg(pid);
        watched_.password = QStringLiteral("wl-%1").arg(pid);
        {
            Connection server;
            server.open(admin().params(QStringLiteral("postgres"), true));
            server.executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'")
                                     .arg(watched_.ownerUser, watched_.ownerPassword));
        }
        made_ = true;
        InstallSettings asLogin = settings();
        asLogin.user = watched_.user;
        asLogin.password = watched_.password;
        Admin(asLogin).upgradeDatabase(params().database, Catalog::accountSet(), false);
        ASSERT_GT(applyReadmeLockTableSteps(admin(), params().database, watched_.ownerUser, watched_.user), 0)
            << "the README names no superuser steps";
        // The upgrade took CONNECT from PUBLIC, through which the fixture's
        // login had it on the clone.
        owner().executeDirect(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(params().database, settings().user));
        executeAsOwner(QStringLiteral("CREATE TABLE lw_fill (filler integer, n integer)"));
        owner().executeDirect(QStringLiteral("GRANT INSERT ON lw_fill TO %1").arg(watched_.user));
    }

    void TearDown() override
    {
        NoSourceDbTest::TearDown();
        if (!made_)
            return;
        Connection server;
        server.open(admin().params(QStringLiteral("postgres"), true));
        server.query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename IN (?, ?)"),
                     {watched_.user, watched_.ownerUser});
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(watched_.user));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(watched_.ownerUser));
    }

    // The test's account set as the watched login.
    ConnectionParams loginParams() const
    {
        ConnectionParams p = params();
        p.user = watched_.user;
        p.password = watched_.password;
        return p;
    }

    // The entries of the server's lock table as its sizing gives them (it
    // takes somewhat more before it is full).
    long long tableRoom()
    {
        return owner()
            .scalar(QStringLiteral("SELECT current_setting('max_locks_per_transaction')::bigint * "
                                   "(current_setting('max_connections')::bigint + "
                                   "current_setting('max_prepared_transactions')::bigint)"))
            .toLongLong();
    }

    QString startLine(const QString &interval) const
    {
        return QStringLiteral("开始监视数据服务器 %1（数据库 postgres）：每 %2 秒查看一次锁表，结束工作站用户 %3 持有超过 64 个事务号锁的会话。")
            .arg(watched_.defaultServer, interval, watched_.user);
    }

    // A watch in this process, its lines in `said`, until `stop`.
    std::future<QString> watchInProcess(Said &said, const std::atomic_bool &stop, int intervalMs)
    {
        return std::async(std::launch::async, [this, &said, &stop, intervalMs] {
            Admin a(watched_);
            a.setProgress([&said](const QString &line) { said.add(line); });
            WatchOptions o;
            o.intervalMs = intervalMs;
            try {
                a.watch(o, stop);
            } catch (const SchemaError &e) {
                return e.message();
            }
            return QString();
        });
    }

    InstallSettings watched_;
    bool made_ = false;
};

// One session of the login and twenty, each aiming at twice the table's
// room between them: every one is ended, having held far less than the
// room, and only they: a session of the program saving documents beside
// them, and a session of another role holding more than the bound, go on;
// new sessions of the login and of the owner open all the while.
TEST_F(DbLockWatch, SessionsOfTheLoginFillingTheTableAreEndedAndEveryoneElseGoesOn)
{
    const long long room = tableRoom();
    for (const int fillers : {1, 20}) {
        SCOPED_TRACE(fillers);
        Said said;
        std::atomic_bool stop{false};
        auto watching = watchInProcess(said, stop, 20);
        const auto stopped = qScopeGuard([&] { stop = true; });
        ASSERT_TRUE(waitUntil([&] { return !said.lines().isEmpty() || isReady(watching); }));
        ASSERT_FALSE(isReady(watching)) << "the watch stopped: " << watching.get().toStdString();
        ASSERT_EQ(said.lines(), QStringList{startLine(QStringLiteral("0.02"))});

        // Another role's session, holding more than the bound.
        const auto other = openSecond();
        Transaction held(*other);
        const long long otherPid = other->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        for (int i = 0; i < 100; ++i)
            other->executeDirect(QStringLiteral("SAVEPOINT o; INSERT INTO lw_fill VALUES (-1, %1)").arg(i));

        std::atomic_bool filling{true};
        auto opening = std::async(std::launch::async, [&] {
            QStringList failed;
            int opened = 0;
            ConnectionParams owner = Admin(watched_).params(QStringLiteral("postgres"), true);
            do {
                for (const ConnectionParams &p : {loginParams(), owner}) {
                    try {
                        Connection c;
                        c.open(p);
                        c.scalar(QStringLiteral("SELECT 1"));
                        ++opened;
                    } catch (const DbError &e) {
                        failed << p.user + QStringLiteral(": ") + e.message();
                    }
                }
            } while (filling.load());
            return std::pair{opened, failed};
        });
        auto saving = std::async(std::launch::async, [&] {
            QStringList failed;
            Connection c;
            c.open(loginParams());
            const long long pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            NoSourceStore store = nsStoreOn(c, otherInKind());
            int saves = 0;
            while (filling.load() || saves < 3) {
                NoSourceDraft d = nsDraft();
                d.lines.append(nsLine("M3", "1", "A1"));
                if (const BillOutcome o = store.save(d); !o)
                    failed << o.message;
                ++saves;
            }
            const bool same = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() == pid;
            return std::tuple{pid, same, failed};
        });
        const auto filled = qScopeGuard([&] { filling = false; });

        const long long aim = 2 * room / fillers + kBatch;
        std::vector<std::future<Filled>> fillerRuns;
        for (int i = 0; i < fillers; ++i)
            fillerRuns.push_back(std::async(std::launch::async, [this, i, aim] { return fill(loginParams(), i, aim); }));
        QVector<Filled> fillersDone;
        for (auto &f : fillerRuns)
            fillersDone << f.get();
        filling = false;
        const auto [opened, openFailures] = opening.get();
        const auto [saverPid, saverStayed, saveFailures] = saving.get();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(), otherPid)
            << "the other role's session was ended";
        held.rollback();
        stop = true;
        EXPECT_EQ(watching.get(), QString());

        const QStringList lines = said.lines();
        const auto ended = endedIn(lines, watched_.user, params().database, QStringLiteral("127.0.0.1"));
        long long heldAtMost = 0;
        QList<long long> pids;
        for (const Filled &f : fillersDone) {
            SCOPED_TRACE(f.pid);
            EXPECT_TRUE(f.ended) << f.why.toStdString();
            ASSERT_EQ(ended.count(f.pid), 1) << lines.join(u'\n').toStdString();
            EXPECT_GT(ended.value(f.pid), 64);
            EXPECT_LE(ended.value(f.pid), f.sent + 1);
            heldAtMost += f.sent + 1;
            pids << f.pid;
        }
        long long most = 0;
        for (const long long locks : ended)
            most = std::max(most, locks);
        std::printf("%d fillers: held at most %lld of the table's %lld entries between them; "
                    "the most one was seen holding when ended: %lld\n",
                    fillers, heldAtMost, room, most);
        EXPECT_LT(heldAtMost, room / 10) << "the fillers held up to " << heldAtMost << " of the table's room " << room;
        std::sort(pids.begin(), pids.end());
        EXPECT_EQ(ended.uniqueKeys(), pids) << "some other session was ended";
        EXPECT_FALSE(ended.contains(saverPid));
        EXPECT_TRUE(saverStayed) << "the program's session was ended";
        EXPECT_EQ(saveFailures, QStringList());
        EXPECT_GE(opened, 2);
        EXPECT_EQ(openFailures, QStringList());
        EXPECT_EQ(lines.size(), 2 + fillers) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("已停止监视数据服务器 %1。").arg(watched_.defaultServer));
    }
}

// The command as a service manager runs it: with the settings file, until
// it is asked to terminate. It ends a filler; when its own session is ended
// it says so, connects again by itself and ends the next filler; asked to
// terminate, it says it stopped and exits 0.
TEST_F(DbLockWatch, TheCommandWatchesUntilAskedToStopAndComesBackWhenItsSessionIsLost)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("watch.ini"));
    {
        const QString keep = InstallSettings::path();
        InstallSettings::setOverridePath(file);
        watched_.save();
        InstallSettings::setOverridePath(keep);
    }
    QProcess watch;
    watch.start(QStringLiteral(LANYUE_PROGRAM_DIR "/lanyue-admin"),
                {QStringLiteral("--settings"), file, QStringLiteral("watch"), QStringLiteral("--interval"), QStringLiteral("0.05")});
    ASSERT_TRUE(watch.waitForStarted());
    QString out;
    const auto lines = [&] {
        out += QString::fromUtf8(watch.readAllStandardOutput());
        return out.split(u'\n', Qt::SkipEmptyParts);
    };
    const auto sees = [&](const QRegularExpression &line) {
        return waitUntil([&] {
            for (const QString &l : lines())
                if (line.match(l).hasMatch())
                    return true;
            return watch.state() == QProcess::NotRunning;
        }) && watch.state() == QProcess::Running;
    };
    const QString at = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    const QString server = QRegularExpression::escape(watched_.defaultServer);
    ASSERT_TRUE(sees(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(startLine(QStringLiteral("0.05"))) + u'$')))
        << out.toStdString() << watch.readAllStandardError().toStdString();

    const long long aim = 2 * tableRoom();
    const Filled first = fill(loginParams(), 1, aim);
    EXPECT_TRUE(first.ended) << first.why.toStdString();

    // Its own session ended by the server's superuser, as a restart ends it.
    EXPECT_EQ(owner()
                  .scalar(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = ?"),
                          {watched_.ownerUser})
                  .toInt(),
              1);
    EXPECT_TRUE(sees(QRegularExpression(QStringLiteral("^%1与数据服务器 %2 的连接断了（.+），正在重新连接。$").arg(at, server))))
        << out.toStdString();
    ASSERT_TRUE(sees(QRegularExpression(QStringLiteral("^%1已重新连上数据服务器 %2，继续监视。$").arg(at, server))))
        << out.toStdString();
    const Filled second = fill(loginParams(), 2, aim);
    EXPECT_TRUE(second.ended) << second.why.toStdString();

    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(60000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);
    const QStringList said = lines();
    const auto ended = endedIn(said, watched_.user, params().database, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ended.uniqueKeys(), (QList<long long>{std::min(first.pid, second.pid), std::max(first.pid, second.pid)}))
        << out.toStdString();
    EXPECT_EQ(said.size(), 6) << out.toStdString();
    EXPECT_EQ(said.value(said.size() - 1), QStringLiteral("已停止监视数据服务器 %1。").arg(watched_.defaultServer));
    // (The driver's own warnings on the lost session may stand there.)
    EXPECT_FALSE(QString::fromUtf8(watch.readAllStandardError()).contains(QStringLiteral("lanyue-admin:")));
}

// An owner without the rights the README's step gives him: without
// pg_signal_backend the watch refuses to start, saying what to run; without
// pg_read_all_stats it says so, and ends the holders all the same, without
// the address it cannot see.
TEST_F(DbLockWatch, WhatTheOwnerLacksIsSaid)
{
    Connection server;
    server.open(admin().params(QStringLiteral("postgres"), true));
    server.executeDirect(QStringLiteral("REVOKE pg_signal_backend FROM %1").arg(watched_.ownerUser));
    {
        Said said;
        std::atomic_bool stop{false};
        EXPECT_EQ(watchInProcess(said, stop, 20).get(),
                  QStringLiteral("数据库所有者 %1 不是服务器角色 pg_signal_backend 的成员，lanyue-admin watch 无法结束工作站用户"
                                 "占满服务器锁表的会话：请由超级用户执行 GRANT pg_signal_backend TO %1。")
                      .arg(watched_.ownerUser));
        EXPECT_EQ(said.lines(), QStringList());
    }
    server.executeDirect(QStringLiteral("GRANT pg_signal_backend TO %1").arg(watched_.ownerUser));
    server.executeDirect(QStringLiteral("REVOKE pg_read_all_stats FROM %1").arg(watched_.ownerUser));
    Said said;
    std::atomic_bool stop{false};
    auto watching = watchInProcess(said, stop, 20);
    const auto stopped = qScopeGuard([&] { stop = true; });
    ASSERT_TRUE(waitUntil([&] { return said.lines().size() >= 2 || isReady(watching); }));
    ASSERT_FALSE(isReady(watching)) << "the watch stopped: " << watching.get().toStdString();
    const Filled f = fill(loginParams(), 1, 2 * tableRoom());
    stop = true;
    EXPECT_EQ(watching.get(), QString());
    EXPECT_TRUE(f.ended) << f.why.toStdString();
    const QStringList lines = said.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), QStringLiteral("注意：数据库所有者 %1 不是服务器角色 pg_read_all_stats 的成员，lanyue-admin watch "
                                            "说不出它结束的会话来自哪台机器：请由超级用户执行 GRANT pg_read_all_stats TO %1。")
                                 .arg(watched_.ownerUser));
    EXPECT_EQ(endedIn(lines, watched_.user, params().database, QStringLiteral("不明")).uniqueKeys(), QList<long long>{f.pid})
        << lines.join(u'\n').toStdString();
}

// The command's own refusals, before it reaches any server.
TEST(AdminWatchCommand, RefusesOptionsOutOfRangeAndAnEngineWithoutALockTable)
{
    const QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("none.ini"));
    struct Case {
        QStringList args;
        int rc;
        QString err;
    } cases[] = {
        {{QStringLiteral("--interval"), QStringLiteral("0")}, 2,
         QStringLiteral("lanyue-admin: --interval 是查看锁表的间隔，以秒计，在 0.01 到 60 之间。\nlanyue-admin --help 显示用法。\n")},
        {{QStringLiteral("--interval"), QStringLiteral("soon")}, 2,
         QStringLiteral("lanyue-admin: --interval 是查看锁表的间隔，以秒计，在 0.01 到 60 之间。\nlanyue-admin --help 显示用法。\n")},
        {{QStringLiteral("--max-locks"), QStringLiteral("0")}, 2,
         QStringLiteral("lanyue-admin: --max-locks 是工作站用户的一个会话最多可持有的事务号锁数，须是正整数。\nlanyue-admin --help 显示用法。\n")},
        {{QStringLiteral("--engine"), QStringLiteral("sqlite")}, 1,
         QStringLiteral("lanyue-admin: watch 只用于 PostgreSQL：SQLite 的数据库没有各会话共用的锁表。\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const QString keep = InstallSettings::path();
        QString input, out, err;
        QTextStream in(&input, QIODevice::ReadOnly), o(&out), e(&err);
        const int rc = runAdminCommand(QStringList{QStringLiteral("--settings"), settings, QStringLiteral("watch")} + c.args, in, o, e);
        e.flush();
        InstallSettings::setOverridePath(keep);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(err, c.err);
    }
}

// Once the table is full no new session of any role opens, the
// superuser's included; the watch's session, opened before and having
// looked once, still finds the login's holder and ends it, and the server
// lets sessions in again. On a server of the test's own, whose table is
// small enough to fill at once.
TEST(DbFullLockTable, TheWatchsSessionOpenedBeforeEndsTheHolderOfAFullTable)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "SQLite has no lock table its sessions share";
    OwnServer server(64);
    ASSERT_TRUE(server.running());
    Connection superuser;
    superuser.open(server.params());
    for (const char *sql : {"CREATE ROLE lw_owner LOGIN PASSWORD 'lw-owner'", "CREATE ROLE lw_login LOGIN PASSWORD 'lw-login'",
                            "GRANT pg_signal_backend, pg_read_all_stats TO lw_owner",
                            "CREATE TABLE lw_fill (filler integer, n integer)", "GRANT INSERT ON lw_fill TO lw_login"})
        superuser.executeDirect(QLatin1String(sql));
    ConnectionParams owner = server.params();
    owner.user = QStringLiteral("lw_owner");
    owner.password = QStringLiteral("lw-owner");
    ConnectionParams login = server.params();
    login.user = QStringLiteral("lw_login");
    login.password = QStringLiteral("lw-login");
    const long long room = superuser
                               .scalar(QStringLiteral("SELECT current_setting('max_locks_per_transaction')::bigint * "
                                                      "(current_setting('max_connections')::bigint + "
                                                      "current_setting('max_prepared_transactions')::bigint)"))
                               .toLongLong();

    Said said;
    LockWatch watch(owner, QStringLiteral("lw_login"), WatchOptions{}, [&said](const QString &line) { said.add(line); });
    watch.connect();
    watch.look();
    // The superuser's own look at what a session holds, run once while the table has room.
    const QString heldBy = QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = CAST(? AS integer)");
    EXPECT_EQ(superuser.scalar(heldBy, {0}).toInt(), 0);

    std::promise<long long> full;
    std::future<long long> filled = full.get_future();
    auto holding = std::async(std::launch::async, [&] { return fillAndHold(login, room, full); });
    const long long pid = filled.get();
    ASSERT_GT(pid, 0) << holding.get().toStdString();
    for (const ConnectionParams &p : {login, owner, server.params()}) {
        SCOPED_TRACE(p.user.toStdString());
        try {
            Connection c;
            c.open(p);
            ADD_FAILURE() << "a session opened with the table full";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("out of shared memory"))) << e.message().toStdString();
        }
    }

    EXPECT_NO_THROW(watch.look());
    EXPECT_EQ(holding.get(), QString());
    ASSERT_TRUE(waitUntil([&] { return superuser.scalar(heldBy, {pid}).toInt() == 0; }));
    for (const ConnectionParams &p : {login, owner, server.params()}) {
        SCOPED_TRACE(p.user.toStdString());
        Connection c;
        EXPECT_NO_THROW(c.open(p));
    }
    const auto ended = endedIn(said.lines(), QStringLiteral("lw_login"), QStringLiteral("postgres"), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ended.uniqueKeys(), QList<long long>{pid}) << said.lines().join(u'\n').toStdString();
    EXPECT_GT(ended.value(pid), room / 2);
}
