#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "RoleDefaultsFixture.h"
#include "db/Admin.h"
#include "support/DbTest.h"
#include "support/QtPrinters.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <mutex>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

using ly::Admin;
using ly::Connection;
using ly::DbError;
using role_defaults::openFailure;
using role_defaults::roleDefaultsOf;
using role_defaults::lateNoteText;
using role_defaults::saidOfTheRole;
using role_defaults::stillHeldText;

namespace {

// The lines the admin says as it resets the defaults with the login's
// LOGIN taken away: those it ended for holding a change, for waiting to
// make one, and the LOGIN it took and gave back.
QStringList linesPastHolders(const QString &role, int holding, int queued)
{
    QStringList out{QStringLiteral("已结束数据库用户 %1 的 %2 个会话：它们改动了该用户的会话默认值而一直未提交。").arg(role).arg(holding)};
    if (queued > 0)
        out << QStringLiteral("已结束数据库用户 %1 的 %2 个会话：它们正等着改动该用户的会话默认值。").arg(role).arg(queued);
    out << QStringLiteral("为清除会话默认值，已暂时取消数据库用户 %1 的登录权限（LOGIN），清除后已恢复。").arg(role)
        << QStringLiteral("已清除数据库用户 %1 自设的会话默认值（所有数据库）。").arg(role);
    return out;
}

QString stillHeldText(const QString &role, qint64 pid, bool endIdle)
{
    return role_defaults::stillHeldText(role, {pid}, {}, {}, endIdle);
}

} // namespace

// A session of the login commits a default on its own role, then holds a
// second change to it uncommitted (plainly, or in a subtransaction that has
// ended into its transaction). A workstation's clear waits for it to its
// lock timeout: the operator is told what holds the defaults, and to have
// the admin command run. `upgrade --all` takes the login's LOGIN away, ends
// that session (as the owner where he may, else through a session of the
// login's own opened before, since the README's owner without
// pg_signal_backend may not end another role's sessions; one the settings'
// password lets in again when the login had given its role another) and
// any session of the login queued to change the row next, told apart, puts
// the role back, gives LOGIN back and says so; a workstation then connects
// with none of the defaults. A session of the login in the middle of a
// transaction of its own, begun before the change, which never touched the
// rows, is left alone, even where the change was made in a savepoint since
// released, whose transaction the lock table does not name.
TEST_F(DbRoleDefaults, AChangeTheLoginHoldsOnItsDefaultsIsToldAndTheUpgradeEndsItsHolder)
{
    struct Case {
        const char *name;
        bool readmeOwner;  // a CREATEDB CREATEROLE owner, no superuser
        bool inSavepoint;  // the change made in a savepoint since released
        bool newPassword;  // the login gave its role another password first
        bool queued;       // another session of the login waits to change the row next
        bool honest;       // a session of the login mid-transaction, begun before the change
    };
    const Case cases[] = {{"superuser owner, plain change", false, false, false, false, false},
                          {"README's owner, released savepoint, a change queued, a save under way", true, true, false, true, true},
                          {"README's owner, another password", true, false, true, false, false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString db;
        std::function<void()> dropAll;
        const ly::InstallSettings s = accountSetOfItsOwn(QString::number(++n), c.readmeOwner, false, db, dropAll);
        const auto dropped = qScopeGuard([&] { dropAll(); });
        const std::pair<bool, int> loginBefore = loginOf(s.user);
        ly::ConnectionParams p = Admin(settings()).params(db, false);
        p.user = s.user;
        p.password = s.password;
        p.lockTimeoutMs = 300;

        // The honest one: a workstation's session with its save's
        // transaction begun (its id taken, as every save's BEGIN takes it).
        Connection saving;
        if (c.honest) {
            saving.open(p);
            saving.beginTrans();
        }
        Connection holder;
        holder.open(p);
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
        if (c.newPassword)
            holder.executeDirect(
                QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD '%1'").arg(Admin::scramVerifier(QStringLiteral("taken-over"))));
        holder.beginTrans();
        if (c.inSavepoint)
            holder.beginTrans();
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));
        if (c.inSavepoint)
            holder.commitTrans();

        if (!c.newPassword) {
            const DbError held = openFailure(p);
            EXPECT_TRUE(held.isRoleDefaultsHeld()) << held.message().toStdString();
            EXPECT_EQ(ly::connectionFailureMessage(held),
                      QStringLiteral("工作站连接数据服务器所用的数据库用户 %1 的会话默认值正被该用户的另一个会话改动而未提交，本机没能清除。"
                                     "请系统管理员在管理机上运行 lanyue-admin upgrade --all，然后再登录!")
                          .arg(s.user));
        }

        // The queued one waits for the row as a client would, with no look
        // at the defaults as it connects and a long lock timeout.
        std::promise<void> release;
        std::thread queued;
        bool queuedChangeMade = false;
        DbError::Kind queuedFailure = DbError::Other;
        const auto joinQueued = qScopeGuard([&] {
            if (queued.joinable()) {
                release.set_value();
                queued.join();
            }
        });
        if (c.queued) {
            queued = std::thread([&, q = p, done = release.get_future()]() mutable {
                q.skipRoleDefaults = true;
                q.lockTimeoutMs = 60000;
                try {
                    Connection b;
                    b.open(q);
                    b.beginTrans();
                    try {
                        b.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET search_path = pg_catalog"));
                        queuedChangeMade = true;
                    } catch (const DbError &e) {
                        queuedFailure = e.kind();
                    }
                    done.wait();
                    while (b.inTransaction())
                        b.rollbackTrans();
                } catch (const DbError &) {
                }
            });
            ASSERT_TRUE(waitUntil([&] {
                return owner()
                           .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = ? AND wait_event_type = 'Lock'"),
                                   {s.user})
                           .toInt() > 0;
            }));
        }

        Admin a(s);
        QStringList said;
        a.setProgress([&](const QString &line) {
            if (saidOfTheRole(line))
                said << line;
        });
        QElapsedTimer took;
        took.start();
        QVector<ly::UpgradeOutcome> all;
        try {
            all = a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            FAIL() << e.message().toStdString();
        }
        std::cout << "[ measured ] upgrade --all past a held role row (" << c.name << "): " << took.elapsed() << " ms\n";
        ASSERT_EQ(all.size(), 2);
        for (const ly::UpgradeOutcome &o : all)
            EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        QStringList expected = linesPastHolders(s.user, 1, c.queued ? 1 : 0);
        if (c.newPassword)
            expected.prepend(QStringLiteral("已重设数据库用户 %1 的密码。").arg(s.user));
        EXPECT_EQ(said, expected);
        EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";
        try {
            holder.executeDirect(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "the holder's session is still there";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConnectionLost) << e.message().toStdString();
        }
        while (holder.inTransaction())
            holder.rollbackTrans();
        if (c.queued) {
            release.set_value();
            queued.join();
            EXPECT_FALSE(queuedChangeMade) << "the queued change took the row once its holder went";
            EXPECT_EQ(queuedFailure, DbError::ConnectionLost);
        }
        if (c.honest) {
            EXPECT_NO_THROW(saving.executeDirect(QStringLiteral("SELECT 1"))) << "the save under way was ended";
            EXPECT_NO_THROW(saving.commitTrans());
        }

        Connection ws;
        ASSERT_NO_THROW(ws.open(p));
        EXPECT_EQ(roleDefaultsOf(ws, s.user), 0);
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString(),
                  owner().scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString());
    }
}

namespace {

// A session of the login in a loop, on a thread of its own: it connects,
// commits a default on its role, then changes another and holds that
// uncommitted until its session is ended, and does it all again at once;
// it stops when it cannot connect. What refused it, and how often it held
// the row, are there to read.
class RoleRowLoop {
public:
    // `again`: a client that is refused tries to log in again at once, as a
    // pool that reconnects does, until it is stopped. `restMs`: each
    // session after the first rests that long, idle, before it takes the
    // row (the client's own pace: a loop that waits out a last look).
    explicit RoleRowLoop(ly::ConnectionParams p, bool again = false, int restMs = 0) : again_(again), restMs_(restMs)
    {
        p.skipRoleDefaults = true;
        p.lockTimeoutMs = 60000;
        done_ = std::async(std::launch::async, [this, p] { run(p); });
    }
    ~RoleRowLoop()
    {
        stop_ = true;
        done_.wait();
    }
    int held() const { return held_; }
    // The server process of its session now.
    qint64 pid() const { return pid_; }
    // Waits until it stopped; false when it never did (and it is stopped).
    bool stopped()
    {
        if (done_.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
            return true;
        stop_ = true;
        return false;
    }
    QString refusedWith() const
    {
        std::lock_guard<std::mutex> held(refusedLock_);
        return refusedWith_;
    }

private:
    void run(const ly::ConnectionParams &p)
    {
        while (!stop_) {
            Connection c;
            try {
                c.open(p);
            } catch (const DbError &e) {
                {
                    std::lock_guard<std::mutex> held(refusedLock_);
                    refusedWith_ = e.message();
                }
                if (!again_)
                    return;
                // The client's own pace between its tries.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            try {
                pid_ = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                if (held_ > 0 && restMs_ > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(restMs_));
                c.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
                c.beginTrans();
                c.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));
                ++held_;
                // Until its session goes: each statement finds out.
                while (!stop_) {
                    c.executeDirect(QStringLiteral("SELECT 1"));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                c.rollbackTrans();
            } catch (const DbError &) {
                while (c.inTransaction())
                    c.rollbackTrans();
            }
        }
    }

    const bool again_;
    const int restMs_;
    std::atomic<bool> stop_{false};
    std::atomic<int> held_{0};
    std::atomic<qint64> pid_{0};
    mutable std::mutex refusedLock_;
    QString refusedWith_;
    std::future<void> done_;
};

} // namespace

// One or two sessions of the login take the role's row again as soon as
// they lose it, round after round (ended once here to show it): the one
// that holds it, and the one queued behind, come back at once. With the
// login's LOGIN taken away first, `upgrade --all` ends them for good, both
// told apart, and puts the role back; the loop is refused while it works,
// LOGIN and the connection limit are given back, and a workstation
// connects with none of the defaults. As the README's owner ends them
// himself with pg_signal_backend, and without it through a session of the
// login's own.
TEST_F(DbRoleDefaults, ARowTakenAgainInALoopKeepsNobodyOutOfTheUpgrade)
{
    struct Case {
        const char *name;
        int sessions;
        bool signalGrant;
    };
    const Case cases[] = {{"one session, the owner a member of pg_signal_backend", 1, true},
                          {"two sessions, the owner a member of pg_signal_backend", 2, true},
                          {"two sessions, the owner without pg_signal_backend", 2, false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString db;
        std::function<void()> dropAll;
        const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("l%1").arg(++n), true, c.signalGrant, db, dropAll);
        const auto dropped = qScopeGuard([&] { dropAll(); });
        const std::pair<bool, int> loginBefore = loginOf(s.user);
        ly::ConnectionParams p = Admin(settings()).params(db, false);
        p.user = s.user;
        p.password = s.password;

        const auto heldTimes = [](const std::vector<std::unique_ptr<RoleRowLoop>> &loops) {
            int sum = 0;
            for (const auto &l : loops)
                sum += l->held();
            return sum;
        };
        const auto queuedSessions = [&] {
            return owner()
                .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = ? AND wait_event_type = 'Lock'"),
                        {s.user})
                .toInt();
        };
        std::vector<std::unique_ptr<RoleRowLoop>> loops;
        for (int i = 0; i < c.sessions; ++i)
            loops.push_back(std::make_unique<RoleRowLoop>(p));
        ASSERT_TRUE(waitUntil([&] { return heldTimes(loops) == 1 && queuedSessions() == c.sessions - 1; }));
        // Ending every session of the login once does not help: they are
        // back, one holding, the other queued (behind a change held by one
        // of the new sessions, once the old ones have gone).
        const int heldBefore = heldTimes(loops);
        owner().query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = ?"), {s.user});
        ASSERT_TRUE(waitUntil([&] { return heldTimes(loops) > heldBefore && queuedSessions() == c.sessions - 1; }));

        // Once the admin has ended them (and before it gives LOGIN back),
        // each loop has tried to come back and been refused.
        bool loopsStopped = false;
        Admin a(s);
        QStringList said;
        a.setProgress([&](const QString &line) {
            if (!saidOfTheRole(line))
                return;
            said << line;
            if (line.startsWith(QStringLiteral("已结束")) && !loopsStopped) {
                loopsStopped = true;
                for (const auto &l : loops)
                    EXPECT_TRUE(l->stopped()) << "a loop was neither ended nor refused";
            }
        });
        QElapsedTimer took;
        took.start();
        QVector<ly::UpgradeOutcome> all;
        try {
            all = a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            FAIL() << e.message().toStdString();
        }
        const qint64 ms = took.elapsed();
        std::cout << "[ measured ] upgrade --all against a role row taken again in a loop (" << c.name << "): " << ms << " ms\n";
        EXPECT_LT(ms, 90000);
        ASSERT_EQ(all.size(), 2);
        for (const ly::UpgradeOutcome &o : all)
            EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_EQ(said, linesPastHolders(s.user, 1, c.sessions - 1));
        EXPECT_TRUE(loopsStopped);
        for (const auto &l : loops)
            EXPECT_TRUE(l->refusedWith().contains(QStringLiteral("is not permitted to log in"))) << l->refusedWith().toStdString();
        EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";

        Connection ws;
        ASSERT_NO_THROW(ws.open(p));
        EXPECT_EQ(roleDefaultsOf(ws, s.user), 0);
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(),
                  owner().scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString());
    }
}

// A client of the login that logs in again the moment it can, in a loop,
// and takes the role's row each time: the run ends its session with LOGIN
// away, the client is refused meanwhile, and once LOGIN is back it holds the
// row again before the run's last look, which comes after a pause longer
// than a login takes. The run fails, naming the client's process and where
// it connects from, instead of saying the defaults were cleared; with
// --end-idle-sessions as well, since a session that connects once LOGIN is
// back was never idle while it was away. As a superuser owner, and as the
// README's owner, whom the server shows no other role's client address.
TEST_F(DbRoleDefaults, AClientThatLogsInAgainAtOnceFailsTheRunWithItsProcessAndAddress)
{
    struct Case {
        const char *name;
        bool endIdle;
        bool readmeOwner;
    };
    const Case cases[] = {{"with the flag, superuser owner", true, false},
                          {"with the flag, README's owner", true, true},
                          {"without the flag, README's owner", false, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString db;
        std::function<void()> dropAll;
        const ly::InstallSettings s =
            accountSetOfItsOwn(QStringLiteral("r%1").arg(++n), c.readmeOwner, c.readmeOwner, db, dropAll);
        const auto dropped = qScopeGuard([&] { dropAll(); });
        const std::pair<bool, int> loginBefore = loginOf(s.user);
        ly::ConnectionParams p = Admin(settings()).params(db, false);
        p.user = s.user;
        p.password = s.password;
        p.lockTimeoutMs = 300;
        RoleRowLoop loop(p, true);
        ASSERT_TRUE(waitUntil([&] { return loop.held() == 1; }));
        Admin a(s);
        a.setEndIdleSessions(c.endIdle);
        // The run tells what it ended before it gives LOGIN back: held there
        // until the client has tried again and been refused, however long a
        // busy machine makes its next try take.
        a.setProgress([&](const QString &line) {
            if (!line.startsWith(QStringLiteral("已结束数据库用户")))
                return;
            EXPECT_TRUE(waitUntil([&] { return loop.refusedWith().contains(QStringLiteral("is not permitted to log in")); }))
                << "the client was never refused while LOGIN was away";
        });
        QString refusal;
        try {
            a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            refusal = e.message();
        }
        EXPECT_GT(loop.held(), 1) << "the client never took the row again";
        EXPECT_TRUE(loop.refusedWith().contains(QStringLiteral("is not permitted to log in"))) << loop.refusedWith().toStdString();
        EXPECT_EQ(refusal.toStdString(), stillHeldText(s.user, loop.pid(), c.endIdle).toStdString());
        EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";
    }
}

// A client of the login that logs in again the moment LOGIN is back, but
// rests idle longer than the run's pause before it takes the role's row
// again: at the last look it holds nothing yet, as a workstation's session
// opened again for its next save holds nothing. The run clears the defaults
// and names its process in a note; the client does take the row once the
// run is over, which no run can see, and a workstation is then refused at
// its lock timeout.
TEST_F(DbRoleDefaults, AClientThatConnectsOnceLoginIsBackIsNamedButFailsNothing)
{
    int n = 0;
    for (const bool endIdle : {true, false}) {
        SCOPED_TRACE(endIdle ? "with the flag" : "without the flag");
        QString db;
        std::function<void()> dropAll;
        const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("w%1").arg(++n), false, false, db, dropAll);
        const auto dropped = qScopeGuard([&] { dropAll(); });
        ly::ConnectionParams p = Admin(settings()).params(db, false);
        p.user = s.user;
        p.password = s.password;
        p.lockTimeoutMs = 300;
        // Half a second longer than the run's pause before its last look.
        RoleRowLoop loop(p, true, 2500);
        ASSERT_TRUE(waitUntil([&] { return loop.held() == 1; }));
        Admin a(s);
        a.setEndIdleSessions(endIdle);
        QStringList said;
        int heldAtTheLastLook = -1;
        a.setProgress([&](const QString &line) {
            said << line;
            if (line.startsWith(QStringLiteral("注意：数据库用户 %1 有").arg(s.user)))
                heldAtTheLastLook = loop.held();
        });
        try {
            a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        EXPECT_EQ(heldAtTheLastLook, 1) << "the client took the row before the last look";
        EXPECT_TRUE(said.contains(QStringLiteral("已清除数据库用户 %1 自设的会话默认值（所有数据库）。").arg(s.user)))
            << said.join(u'\n').toStdString();
        EXPECT_TRUE(said.contains(lateNoteText(s.user, {loop.pid()}))) << said.join(u'\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return loop.held() == 2; }));
        const DbError held = openFailure(p);
        EXPECT_TRUE(held.isRoleDefaultsHeld()) << held.message().toStdString();
    }
}

// A save under way on a workstation while `upgrade --all --end-idle-sessions`
// runs: its session beside, which took its first record id and rested since,
// is ended with the idle ones while LOGIN is away, and the save asks for its
// next id then. The id waits for LOGIN to come back and is taken, the save's
// own session and transaction go on, and it commits. The run names that
// session beside, connected once LOGIN was back and holding nothing of the
// role's rows, in a note, and clears the defaults. Kept away past that
// wait (by hand), LOGIN refuses the id as a failed connection, and the
// save's session is kept all the same: rolled back, the same session takes
// its next id once LOGIN is back.
TEST_F(DbRoleDefaults, ASaveUnderWayTakesItsIdOnceTheUpgradeGivesLoginBack)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("s"), false, false, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;
    const auto pidOf = [](Connection &c) { return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); };
    const QString family = QStringLiteral("1401");

    Connection saving;
    saving.open(p);
    const qint64 savingPid = pidOf(saving);
    auto t = std::make_unique<ly::Transaction>(saving);
    const long long first = ly::NextBillId(saving, family);
    const qint64 besidePid = pidOf(saving.autonomous());

    Connection holder;
    holder.open(p);
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    holder.beginTrans();
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));

    Admin a(s);
    a.setEndIdleSessions(true);
    std::future<long long> next;
    QStringList said;
    a.setProgress([&](const QString &line) {
        said << line;
        if (next.valid() || !line.startsWith(QStringLiteral("已结束")) || !line.contains(QStringLiteral("空闲会话")))
            return;
        // LOGIN is still away: the id's session cannot be had before it is back.
        next = std::async(std::launch::async, [&] { return ly::NextBillId(saving, family); });
        EXPECT_TRUE(waitUntil([&] { return saving.loginRefusalsMet() > 0; }));
    });
    QString refusal;
    try {
        a.upgradeAll();
    } catch (const ly::SchemaError &e) {
        refusal = e.message();
    }
    ASSERT_TRUE(next.valid()) << "the session beside was not ended as idle";
    EXPECT_GT(next.get(), first);
    const qint64 besideAgain = pidOf(saving.autonomous());
    EXPECT_NE(besideAgain, besidePid);
    EXPECT_EQ(refusal, QString());
    EXPECT_TRUE(said.contains(lateNoteText(s.user, {besideAgain}))) << said.join(u'\n').toStdString();
    EXPECT_EQ(pidOf(saving), savingPid);
    EXPECT_NO_THROW(t->commit());
    t.reset();

    // LOGIN away longer than the id waits.
    Connection server;
    server.open(Admin(settings()).params(QStringLiteral("postgres"), true));
    server.executeDirect(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(s.user));
    const auto loginBack = qScopeGuard([&] { server.executeDirect(QStringLiteral("ALTER ROLE %1 LOGIN").arg(s.user)); });
    server.query(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pidOf(saving.autonomous())});
    {
        ly::Transaction again(saving);
        try {
            ly::NextBillId(saving, family);
            ADD_FAILURE() << "an id was taken with LOGIN away";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isLoginRefused()) << e.message().toStdString();
            EXPECT_EQ(ly::documentFailureMessage(&e, QString()), QStringLiteral("帐套数据库连接失败!"));
        }
    }
    EXPECT_EQ(pidOf(saving), savingPid) << "the save's own session was given up";
    server.executeDirect(QStringLiteral("ALTER ROLE %1 LOGIN").arg(s.user));
    ly::Transaction last(saving);
    EXPECT_GT(ly::NextBillId(saving, family), first);
    EXPECT_NO_THROW(last.commit());
    EXPECT_THROW(holder.executeDirect(QStringLiteral("SELECT 1")), DbError) << "the holder's session is still there";
    while (holder.inTransaction())
        holder.rollbackTrans();
}

// The shared login, with its own rights only, commits a default on its role,
// holds a second change to it uncommitted and ends the session a save takes
// its record ids on (a role may end its own sessions). The save's next id
// opens that session again, whose clear of the defaults waits for the held
// change until its lock timeout: the server answered, so the save is
// refused with the role's defaults named and keeps its own session and
// transaction; once the change is let go, the same session takes its next
// id.
TEST_F(DbRoleDefaults, ARoleRowHeldByTheLoginRefusesTheSaveAndKeepsItsSession)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("b"), false, false, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;
    p.lockTimeoutMs = 300;
    const auto pidOf = [](Connection &c) { return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); };
    const QString family = QStringLiteral("1401");

    Connection saving;
    saving.open(p);
    const qint64 savingPid = pidOf(saving);
    long long first = 0;
    {
        ly::Transaction t(saving);
        first = ly::NextBillId(saving, family);
        Connection holder;
        holder.open(p);
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
        holder.beginTrans();
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));
        holder.query(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pidOf(saving.autonomous())});
        try {
            ly::NextBillId(saving, family);
            ADD_FAILURE() << "an id was taken past the held change";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isRoleDefaultsHeld()) << e.message().toStdString();
            EXPECT_EQ(ly::documentFailureMessage(e, QString()), ly::roleDefaultsHeldMessage(e));
        }
        EXPECT_FALSE(saving.isBroken()) << "the save's transaction was given up";
        EXPECT_TRUE(saving.inTransaction());
        EXPECT_EQ(pidOf(saving), savingPid) << "the save's own session was given up";
        holder.rollbackTrans();
    }
    ly::Transaction again(saving);
    EXPECT_GT(ly::NextBillId(saving, family), first);
    EXPECT_NO_THROW(again.commit());
    EXPECT_EQ(pidOf(saving), savingPid);
}

// An admin run that ended between taking the login's LOGIN away and giving
// it back (killed, its machine gone) leaves its mark, NOLOGIN with
// CONNECTION LIMIT 0: the next run gives LOGIN back, sets the limit again
// and says so. A LOGIN taken away otherwise is not that mark: the run
// finds that the settings' password no longer lets the login in, and gives
// LOGIN back with the password, as it always has.
TEST_F(DbRoleDefaults, ALoginLeftWithoutLoginByAnEarlierRunIsGivenItBack)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("k"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    const std::pair<bool, int> loginBefore = loginOf(s.user);
    const QString given =
        QStringLiteral("已恢复数据库用户 %1 的登录权限（LOGIN）：上一次 lanyue-admin 为清除它的会话默认值暂时取消了它，没能恢复。").arg(s.user);
    const QString password = QStringLiteral("已重设数据库用户 %1 的密码。").arg(s.user);
    struct Case {
        const char *name;
        bool marked;
    };
    for (const Case c : {Case{"left by an earlier run", true}, Case{"taken away otherwise", false}}) {
        SCOPED_TRACE(c.name);
        owner().executeDirect(c.marked ? QStringLiteral("ALTER ROLE %1 NOLOGIN CONNECTION LIMIT 0").arg(s.user)
                                       : QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(s.user));
        Admin a(s);
        QStringList said;
        a.setProgress([&](const QString &line) { said << line; });
        QVector<ly::UpgradeOutcome> all;
        try {
            all = a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            FAIL() << e.message().toStdString();
        }
        for (const ly::UpgradeOutcome &o : all)
            EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        EXPECT_EQ(loginOf(s.user), loginBefore);
        EXPECT_EQ(said.contains(given), c.marked) << said.join(u'\n').toStdString();
        EXPECT_EQ(said.contains(password), !c.marked) << said.join(u'\n').toStdString();
    }
}

// A change to the login's defaults that another role holds, made in a
// savepoint since released, beside a transaction of the login begun before
// it, looks as if the login might hold it: the admin takes LOGIN away, and
// its reset waits for the other role's change until its lock timeout, with
// nothing of the login's to end. The upgrade fails with the server's
// words; LOGIN and the connection limit are given back as they were, and
// the login's transaction goes on.
TEST_F(DbRoleDefaults, AResetThatFailsWhileTheLoginIsWithoutLoginGivesItBack)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("f"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    const std::pair<bool, int> loginBefore = loginOf(s.user);
    const Admin superuser(settings());
    ly::ConnectionParams p = superuser.params(db, false);
    p.user = s.user;
    p.password = s.password;
    Connection saving;
    saving.open(p);
    saving.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    saving.beginTrans();
    Connection other;
    other.open(superuser.params(QStringLiteral("postgres"), true));
    other.beginTrans();
    other.beginTrans();
    other.executeDirect(QStringLiteral("ALTER ROLE %1 SET statement_timeout = '1s'").arg(s.user));
    other.commitTrans();

    Admin a(s);
    QStringList said;
    a.setProgress([&](const QString &line) {
        if (saidOfTheRole(line))
            said << line;
    });
    try {
        a.upgradeAll();
        ADD_FAILURE() << "the reset went through a change another role holds";
    } catch (const ly::SchemaError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("数据库 postgres 出错：ERROR:  canceling statement due to lock timeout"));
    }
    EXPECT_EQ(said, QStringList());
    EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";
    EXPECT_NO_THROW(saving.executeDirect(QStringLiteral("SELECT 1"))) << "the login's transaction was ended";
    EXPECT_NO_THROW(saving.commitTrans());
    other.rollbackTrans();
}

// A pool of 20 sessions of the login, opened before the run and idle through
// it, beside one that holds a change to the role's row: the upgrade ends the
// holder with LOGIN taken away, and the moment LOGIN is back (its line said)
// one of the pool takes the row again, as such a pool does. Without
// --end-idle-sessions the run never says the defaults are cleared: it fails
// naming the process that holds the row and asks for the flag, and the next
// workstation is indeed refused at its lock timeout; where none of the pool
// takes the row, the clear is said, with a note that the pool's sessions
// are still there and may. With the flag the pool's sessions are ended
// while LOGIN is away, told as such, none of them can take the row, the run
// says it cleared the defaults and the next workstation connects with none
// of them: as a superuser owner, and as the README's owner whom the server
// shows no other role's session state (pg_signal_backend without
// pg_read_all_stats, or neither), through a session of the login's own.
TEST_F(DbRoleDefaults, IdleSessionsThatTakeTheRowOnceLoginIsBackAreToldOrEnded)
{
    struct Case {
        const char *name;
        bool endIdle;
        bool retake; // the first of the pool still there takes the row as LOGIN is back
        bool readmeOwner;
        bool signalGrant;
    };
    const Case cases[] = {{"without the flag, superuser owner", false, true, false, false},
                          {"without the flag, README's owner", false, true, true, true},
                          {"without the flag, nobody takes the row", false, false, false, false},
                          {"with the flag, superuser owner", true, true, false, false},
                          {"with the flag, README's owner with pg_signal_backend", true, true, true, true},
                          {"with the flag, README's owner without pg_signal_backend", true, true, true, false}};
    constexpr int kPool = 20;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString db;
        std::function<void()> dropAll;
        const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("i%1").arg(++n), c.readmeOwner, c.signalGrant, db, dropAll);
        const auto dropped = qScopeGuard([&] { dropAll(); });
        const std::pair<bool, int> loginBefore = loginOf(s.user);
        ly::ConnectionParams p = Admin(settings()).params(db, false);
        p.user = s.user;
        p.password = s.password;
        p.lockTimeoutMs = 300;

        struct PoolSession {
            Connection c;
            qint64 pid = 0;
        };
        std::vector<std::unique_ptr<PoolSession>> pool;
        for (int i = 0; i < kPool; ++i) {
            auto ps = std::make_unique<PoolSession>();
            ps->c.open(p);
            ps->pid = ps->c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            pool.push_back(std::move(ps));
        }
        Connection holder;
        holder.open(p);
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
        holder.beginTrans();
        holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));

        // The pool's session takes the row in the admin's own call, before
        // its next step: it commits a default (which a workstation then
        // clears) and holds a change.
        qint64 took = 0;
        int lost = 0;
        Admin a(s);
        a.setEndIdleSessions(c.endIdle);
        QStringList said;
        a.setProgress([&](const QString &line) {
            if (!saidOfTheRole(line) && !line.startsWith(QStringLiteral("注意：数据库用户")))
                return;
            said << line;
            if (!c.retake || !line.startsWith(QStringLiteral("为清除会话默认值")))
                return;
            for (const auto &ps : pool) {
                try {
                    ps->c.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
                    ps->c.beginTrans();
                    ps->c.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));
                    took = ps->pid;
                    return;
                } catch (const DbError &e) {
                    EXPECT_EQ(e.kind(), DbError::ConnectionLost) << e.message().toStdString();
                    ++lost;
                    while (ps->c.inTransaction())
                        ps->c.rollbackTrans();
                }
            }
        });
        QString refusal;
        QElapsedTimer ran;
        ran.start();
        try {
            a.upgradeAll();
        } catch (const ly::SchemaError &e) {
            refusal = e.message();
        }
        std::cout << "[ measured ] upgrade --all past a holder beside " << kPool << " idle sessions (" << c.name
                  << "): " << ran.elapsed() << " ms\n";
        EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";
        EXPECT_THROW(holder.executeDirect(QStringLiteral("SELECT 1")), DbError) << "the holder's session is still there";
        while (holder.inTransaction())
            holder.rollbackTrans();
        QStringList expected{QStringLiteral("已结束数据库用户 %1 的 1 个会话：它们改动了该用户的会话默认值而一直未提交。").arg(s.user)};
        if (c.endIdle)
            expected << QStringLiteral("已结束数据库用户 %1 的 %2 个空闲会话，以免它们在恢复登录权限后又改动该用户的会话默认值。")
                            .arg(s.user)
                            .arg(kPool);
        expected << QStringLiteral("为清除会话默认值，已暂时取消数据库用户 %1 的登录权限（LOGIN），清除后已恢复。").arg(s.user);

        if (c.retake && !c.endIdle) {
            ASSERT_EQ(took, pool.front()->pid) << "the pool's session could not take the row";
            EXPECT_EQ(said, expected) << "said it cleared the defaults while a session holds them";
            EXPECT_EQ(refusal, stillHeldText(s.user, took, false));
            const DbError held = openFailure(p);
            EXPECT_TRUE(held.isRoleDefaultsHeld()) << held.message().toStdString();
            pool.front()->c.rollbackTrans();
            continue;
        }
        EXPECT_EQ(refusal, QString());
        EXPECT_EQ(took, 0) << "a session of the pool took the row once LOGIN was back";
        EXPECT_EQ(lost, c.retake ? kPool : 0);
        expected << QStringLiteral("已清除数据库用户 %1 自设的会话默认值（所有数据库）。").arg(s.user);
        // The admin's own look at the password, a session of the login it
        // has just closed, may still be listed, idle, as its process goes.
        const QString idleWithItsLook =
            QStringLiteral("已结束数据库用户 %1 的 %2 个空闲会话，以免它们在恢复登录权限后又改动该用户的会话默认值。")
                .arg(s.user)
                .arg(kPool + 1);
        if (c.endIdle && said.contains(idleWithItsLook))
            said.replace(said.indexOf(idleWithItsLook), expected.at(1));
        if (!c.endIdle)
            expected << QStringLiteral("注意：数据库用户 %1 另有 %2 个会话在取消登录权限之前就已连上，没有结束，仍可能再改动该用户的会话默认值；"
                                       "工作站登录时若又被告知会话默认值正被改动，请运行 lanyue-admin upgrade --all --end-idle-sessions。")
                            .arg(s.user)
                            .arg(kPool);
        EXPECT_EQ(said, expected);
        Connection ws;
        ASSERT_NO_THROW(ws.open(p));
        EXPECT_EQ(roleDefaultsOf(ws, s.user), 0);
    }
}
