#pragma once
// The PostgreSQL tests of the workstation login's own role defaults and of
// what lanyue-admin does to that role: a master and an account set with a
// login of their own for each case.
#include "db/Admin.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace role_defaults {

inline int roleDefaultsOf(ly::Connection &c, const QString &role)
{
    return c
        .scalar(QStringLiteral("SELECT coalesce(sum(cardinality(s.setconfig)), 0) FROM pg_db_role_setting s "
                               "JOIN pg_roles r ON r.oid = s.setrole WHERE r.rolname = ?"),
                {role})
        .toInt();
}

// What a failed open throws; a default error when it opened.
inline ly::DbError openFailure(const ly::ConnectionParams &p)
{
    try {
        ly::Connection c;
        c.open(p);
    } catch (const ly::DbError &e) {
        return e;
    }
    return ly::DbError(ly::DbError::Other, QStringLiteral("it opened"));
}

} // namespace role_defaults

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

    // A master and one account set of their own, with a workstation login
    // of its own (sessions of the shared one must not be ended or kept out)
    // and, for `readmeOwner`, an owner as the README makes him (CREATEDB
    // CREATEROLE, no superuser), a member of pg_signal_backend with
    // `signalGrant` as the README's superuser step makes him. Gives the
    // settings; `db` names the account set, `dropAll` takes everything away.
    ly::InstallSettings accountSetOfItsOwn(const QString &tag, bool readmeOwner, bool signalGrant, QString &db,
                                           std::function<void()> &dropAll)
    {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const ly::Admin superuser(settings());
        ly::InstallSettings s = settings();
        s.user = QStringLiteral("lyt_held_%1_%2").arg(pid, tag);
        s.password = QStringLiteral("held-user-%1").arg(pid);
        if (readmeOwner) {
            s.ownerUser = QStringLiteral("lyt_held_owner_%1_%2").arg(pid, tag);
            s.ownerPassword = QStringLiteral("held-owner-%1").arg(pid);
        }
        s.masterName = scratchDatabase(QStringLiteral("lym"));
        db = scratchDatabase();
        const auto params = superuser.params(QStringLiteral("postgres"), true);
        {
            ly::Connection server;
            server.open(params);
            if (readmeOwner)
                server.executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'").arg(s.ownerUser, s.ownerPassword));
            if (signalGrant)
                server.executeDirect(QStringLiteral("GRANT pg_signal_backend TO %1").arg(s.ownerUser));
        }
        dropAll = [params, s, db, readmeOwner] {
            ly::Connection server;
            server.open(params);
            for (const QString &d : {db, s.masterName})
                server.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d));
            server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.user));
            if (readmeOwner)
                server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.ownerUser));
        };
        ly::Admin made(s);
        made.createMaster();
        made.create(QStringLiteral("H%1").arg(tag), QStringLiteral("会话默认值"), db);
        return s;
    }

    // What the login's role allows: LOGIN and its connection limit.
    std::pair<bool, int> loginOf(const QString &role)
    {
        const ly::RecordSet r =
            owner().query(QStringLiteral("SELECT rolcanlogin, rolconnlimit FROM pg_roles WHERE rolname = ?"), {role});
        return {r.at(0, u"rolcanlogin").toBool(), r.at(0, u"rolconnlimit").toInt()};
    }
};

namespace role_defaults {

// Whether the admin's line is one of those it says of the login's role.
inline bool saidOfTheRole(const QString &line)
{
    for (const char *start : {"已结束", "已清除", "已重设", "为清除", "已恢复"})
        if (line.startsWith(QString::fromUtf8(start)))
            return true;
    return false;
}

// The processes of the login as the run names them, each with the address
// it connected from (the tests' server listens on 127.0.0.1).
inline QString namedSessions(const QList<qint64> &pids)
{
    QStringList out;
    for (const qint64 pid : pids)
        out << QStringLiteral("%1（客户端 127.0.0.1）").arg(pid);
    return out.join(QStringLiteral("、"));
}

// What the run says when sessions of the login hold a change to the rows at
// its last look (`holders`), or a default was set again since its reset
// (`left`: where), with the sessions that connected since LOGIN is back
// (`late`) and, with or without --end-idle-sessions, what the administrator
// can do.
inline QString stillHeldText(const QString &role, const QList<qint64> &holders, const QStringList &left,
                             const QList<qint64> &late, bool endIdle)
{
    QString what;
    if (!holders.isEmpty())
        what = QStringLiteral("数据库用户 %1 的会话默认值清除后又被该用户的会话改动而未提交（持有这一改动的事务在进程 %2之中），"
                              "工作站登录时清除不了，会等到锁超时而被拒绝。")
                   .arg(role, namedSessions(holders));
    if (holders.isEmpty() && !left.isEmpty())
        what += QStringLiteral("数据库用户 %1 的会话默认值清除后又被该用户的会话设了（%2），设它的会话随时可能再改动而不提交。")
                    .arg(role, left.join(QStringLiteral("，")));
    if (!late.isEmpty())
        what += (what.isEmpty() ? QStringLiteral("数据库用户 %1 有 %2 个会话").arg(role).arg(late.size())
                                : QStringLiteral("该用户另有 %1 个会话").arg(late.size())) +
                QStringLiteral("在恢复登录权限后才连上（进程 %1），随时可能改动该用户的会话默认值而不提交，"
                               "本次运行看不出它们会不会这样做；若改动了，工作站登录时清除不了，会等到锁超时而被拒绝。")
                    .arg(namedSessions(late));
    return what +
           (endIdle ? QStringLiteral("这些会话在取消登录权限期间不是空闲的，或是恢复登录权限后才连上的：请以数据库所有者或超级用户结束它们"
                                     "（SELECT pg_terminate_backend(进程号)），查明它们来自哪台机器，再运行 lanyue-admin upgrade --all。")
                    : QStringLiteral("请再运行 lanyue-admin upgrade --all --end-idle-sessions："
                                     "它在取消登录权限期间也结束该用户的空闲会话，使它们不能在恢复登录权限后再改动。"));
}

// The note of a run that cleared the defaults while sessions of the login
// that connected once LOGIN was back (`late`) hold nothing of them.
inline QString lateNoteText(const QString &role, const QList<qint64> &late)
{
    return QStringLiteral("注意：数据库用户 %1 有 %2 个会话在恢复登录权限后才连上（进程 %3），到最后一次查看时没有改动该用户的会话默认值，"
                          "多半是工作站为下一个操作重新连上的会话；若其中哪个以后改动而不提交，工作站登录时会被告知会话默认值正被改动，"
                          "那时请再运行 lanyue-admin upgrade --all --end-idle-sessions。")
        .arg(role)
        .arg(late.size())
        .arg(namedSessions(late));
}

} // namespace role_defaults
