// What else on the server could keep lanyue-admin from its work: another
// role's advisory locks, another run's turn, a table the workstation login
// locked and left.
#include "app/AdminSteps.h"
#include "db/Admin.h"
#include "db/RoleDefaultsFixture.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

using ly::Admin;
using ly::Connection;

namespace {

// A key of the kind the runs' turns were once taken by on the server's
// database postgres: a kind in the upper half, a digest of the name below.
qint64 turnKey(quint32 kind, const QString &name)
{
    const QByteArray d = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    const quint32 low = (quint32(quint8(d.at(0))) << 24) | (quint32(quint8(d.at(1))) << 16) |
                        (quint32(quint8(d.at(2))) << 8) | quint32(quint8(d.at(3)));
    return qint64((quint64(kind) << 32) | low);
}

// What a run said, from whichever thread it runs on.
struct Said {
    std::mutex m;
    QStringList lines;
    void add(const QString &line)
    {
        const std::lock_guard l(m);
        lines << line;
    }
    bool has(const QString &line)
    {
        const std::lock_guard l(m);
        return lines.contains(line);
    }
    QString all()
    {
        const std::lock_guard l(m);
        return lines.join(u'\n');
    }
};

// With the program's own steps of the accounting calendar, which add-year
// and the upgrade's upkeep run.
class DbAdminHeldOff : public DbRoleDefaults {
protected:
    void SetUp() override
    {
        DbRoleDefaults::SetUp();
        ly::registerCalendarSteps();
    }
    void TearDown() override
    {
        Admin::addUpkeepStep(ly::kCalendarUpkeepStep, {});
        Admin::setAddYearStep({});
        DbRoleDefaults::TearDown();
    }
};

} // namespace

// Another application's role on the server, which may connect to the
// server's database postgres, holds there every lock the turns of a run on
// this set, its master and its login would once have taken: the upgrade of
// everything and add-year go through at once, waiting for nobody.
TEST_F(DbAdminHeldOff, AnotherRoleOnTheServerHoldsNoRunOff)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("ho"), true, true, db, dropAll);
    const QString other = QStringLiteral("lyt_other_app_%1").arg(QCoreApplication::applicationPid());
    owner().executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'other-app'").arg(other));
    const auto dropped = qScopeGuard([&] {
        dropAll();
        owner().executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(other));
    });
    ly::ConnectionParams p = Admin(settings()).params(QStringLiteral("postgres"), true);
    p.user = other;
    p.password = QStringLiteral("other-app");
    Connection app;
    app.open(p);
    app.beginTrans();
    for (const qint64 key : {turnKey(0x6c790002u, db), turnKey(0x6c790002u, s.masterName),
                             turnKey(0x6c790001u, s.user)})
        app.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS bigint))"), {key});

    Admin a(s);
    Said said;
    a.setProgress([&](const QString &line) { said.add(line); });
    QStringList errors;
    for (const ly::UpgradeOutcome &o : a.upgradeAll())
        if (!o.error.isEmpty())
            errors << o.error;
    EXPECT_NO_THROW(a.addYear(db));
    EXPECT_EQ(errors, QStringList());
    EXPECT_FALSE(said.all().contains(QStringLiteral("等它做完"))) << said.all().toStdString();
    app.rollbackTrans();
}

// Another run (here: a session of the owner's holding the database's turn)
// is named by the run that waits for it, with its process and where it
// connects from; once it lets go, the run does its work.
TEST_F(DbAdminHeldOff, ARunThatWaitsForItsTurnNamesWhoHoldsIt)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("hw"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    Connection run;
    run.open(Admin(s).params(db, true));
    run.beginTrans();
    run.query(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS bigint))"), {turnKey(0x6c790002u, db)});
    const qint64 pid = run.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();

    Admin a(s);
    Said said;
    a.setProgress([&](const QString &line) { said.add(line); });
    std::future<QString> upgrade = std::async(std::launch::async, [&] {
        try {
            a.upgrade(db);
        } catch (const ly::SchemaError &e) {
            return e.message();
        }
        return QString();
    });
    const QString waits = QStringLiteral("另一个 lanyue-admin 正在升级数据库 %1，等它做完……").arg(db);
    const QString holder =
        QStringLiteral("占着它的是数据库用户 %1 的进程 %2（客户端 127.0.0.1，程序 lanyue）。").arg(s.ownerUser).arg(pid);
    EXPECT_TRUE(waitUntil([&] { return said.has(waits) && said.has(holder); })) << said.all().toStdString();
    run.rollbackTrans();
    EXPECT_EQ(upgrade.get(), QString());
}

// The workstation login locks the accounting calendar and leaves the
// transaction open: add-year and the upgrade, which read the calendar, meet
// their lock timeout and name the session and the table; the upgrade with
// --end-idle-sessions ends the session, says so, and does its work.
TEST_F(DbAdminHeldOff, ATableTheLoginLockedIsNamedAndEndedWithTheFlag)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("tl"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    // As the README's superuser step makes him: he sees where the login's
    // sessions come from and which are idle.
    owner().executeDirect(QStringLiteral("GRANT pg_read_all_stats TO %1").arg(s.ownerUser));
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;
    Connection station;
    station.open(p);
    station.beginTrans();
    station.executeDirect(QStringLiteral("LOCK TABLE gy_kjrlb IN ACCESS EXCLUSIVE MODE"));
    const qint64 pid = station.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    const QString who = QStringLiteral("表 gy_kjrlb 被数据库用户 %1 的进程 %2（客户端 127.0.0.1）锁着").arg(s.user).arg(pid);

    const auto refusal = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const ly::SchemaError &e) {
            return e.message();
        }
        return QString();
    };
    Admin a(s);
    EXPECT_EQ(refusal([&] { a.addYear(db); }),
              QStringLiteral("数据库 %1 等锁超时：%2。请让该会话结束后再运行。").arg(db, who));
    EXPECT_EQ(refusal([&] { a.upgrade(db); }),
              QStringLiteral("数据库 %1 等锁超时：%2。请让该会话结束后再运行，或运行 lanyue-admin upgrade --end-idle-sessions 结束它。")
                  .arg(db, who));

    Admin ending(s);
    ending.setEndIdleSessions(true);
    Said said;
    ending.setProgress([&](const QString &line) { said.add(line); });
    EXPECT_EQ(refusal([&] { ending.upgrade(db); }), QString());
    EXPECT_TRUE(said.has(QStringLiteral("已结束数据库用户 %1 的进程 %2（客户端 127.0.0.1）：它锁着表 gy_kjrlb 而一直未提交。")
                             .arg(s.user)
                             .arg(pid)))
        << said.all().toStdString();
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"), {pid}).toInt(), 0);
}
