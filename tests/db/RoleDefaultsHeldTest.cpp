#include "core/DocumentFailure.h"
#include "db/Admin.h"
#include "support/DbTest.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <thread>

using ly::Admin;
using ly::Connection;
using ly::DbError;

namespace {

int roleDefaultsOf(Connection &c, const QString &role)
{
    return c
        .scalar(QStringLiteral("SELECT coalesce(sum(cardinality(s.setconfig)), 0) FROM pg_db_role_setting s "
                               "JOIN pg_roles r ON r.oid = s.setrole WHERE r.rolname = ?"),
                {role})
        .toInt();
}

// What a failed open throws; a default error when it opened.
DbError openFailure(const ly::ConnectionParams &p)
{
    try {
        Connection c;
        c.open(p);
    } catch (const DbError &e) {
        return e;
    }
    return DbError(DbError::Other, QStringLiteral("it opened"));
}

} // namespace

class DbRoleDefaults : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "SQLite has no roles";
    }
};

// A session of the login commits a default on its own role, then holds a
// second change to it uncommitted (plainly, or in a subtransaction that has
// ended into its transaction). A workstation's clear waits for it to its
// lock timeout: the operator is told what holds the defaults, and to have
// the admin command run. `upgrade --all` ends that session (as the owner
// where he may, else through a session of the login's own, since the
// README's owner may not end another role's sessions; one the settings'
// password lets in again when the login had given its role another), and
// with it any session of the login queued to change the row next, puts the
// role back and says so; a workstation then connects with none of the
// defaults.
TEST_F(DbRoleDefaults, AChangeTheLoginHoldsOnItsDefaultsIsToldAndTheUpgradeEndsItsHolder)
{
    struct Case {
        const char *name;
        bool readmeOwner;  // a CREATEDB CREATEROLE owner, no superuser
        bool inSavepoint;  // the change made in a savepoint since released
        bool newPassword;  // the login gave its role another password first
        bool queued;       // another session of the login waits to change the row next
    };
    const Case cases[] = {{"superuser owner, plain change", false, false, false, false},
                          {"README's owner, released savepoint, a change queued", true, true, false, true},
                          {"README's owner, another password", true, false, true, false}};
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const Admin superuser(settings());
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ly::InstallSettings s = settings();
        s.user = QStringLiteral("lyt_held_%1_%2").arg(pid).arg(++n);
        s.password = QStringLiteral("held-user-%1").arg(pid);
        if (c.readmeOwner) {
            s.ownerUser = QStringLiteral("lyt_held_owner_%1").arg(pid);
            s.ownerPassword = QStringLiteral("held-owner-%1").arg(pid);
        }
        s.masterName = scratchDatabase(QStringLiteral("lym"));
        const QString db = scratchDatabase();
        {
            Connection server;
            server.open(superuser.params(QStringLiteral("postgres"), true));
            if (c.readmeOwner)
                server.executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'").arg(s.ownerUser, s.ownerPassword));
        }
        const auto dropAll = qScopeGuard([&] {
            Connection server;
            server.open(superuser.params(QStringLiteral("postgres"), true));
            for (const QString &d : {db, s.masterName})
                server.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d));
            server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.user));
            if (c.readmeOwner)
                server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.ownerUser));
        });
        {
            Admin made(s);
            made.createMaster();
            made.create(QStringLiteral("H%1").arg(n), QStringLiteral("会话默认值"), db);
        }
        ly::ConnectionParams p = superuser.params(db, false);
        p.user = s.user;
        p.password = s.password;
        p.lockTimeoutMs = 300;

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
            if (line.startsWith(QStringLiteral("已结束")) || line.startsWith(QStringLiteral("已清除")) ||
                line.startsWith(QStringLiteral("已重设")))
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
        QStringList expected{QStringLiteral("已结束数据库用户 %1 的 %2 个会话：它们改动了该用户的会话默认值而一直未提交。")
                                 .arg(s.user)
                                 .arg(c.queued ? 2 : 1),
                             QStringLiteral("已清除数据库用户 %1 自设的会话默认值（所有数据库）。").arg(s.user)};
        if (c.newPassword)
            expected.prepend(QStringLiteral("已重设数据库用户 %1 的密码。").arg(s.user));
        EXPECT_EQ(said, expected);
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

        Connection ws;
        ASSERT_NO_THROW(ws.open(p));
        EXPECT_EQ(roleDefaultsOf(ws, s.user), 0);
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString(),
                  owner().scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString());
    }
}
