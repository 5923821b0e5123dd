#include "RoleDefaultsFixture.h"
#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/Admin.h"
#include "support/Waiting.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

using ly::Admin;
using ly::Connection;
using ly::DbError;
using role_defaults::lateNoteText;
using role_defaults::saidOfTheRole;
using role_defaults::stillHeldText;

namespace {

// A workstation saving on a thread of its own, one small document after
// another with a rest between them (its sessions idle then, as an office's
// are between two saves), until it is stopped: each save takes its record id
// on the session beside and writes a row of its own, in one transaction.
// What each save that went through wrote, and what each that did not was
// told, are kept.
class SavingWorkstation {
public:
    SavingWorkstation(const ly::ConnectionParams &p, int number)
    {
        done_ = std::async(std::launch::async, [this, p, number] { run(p, number); });
    }
    ~SavingWorkstation() { stop(); }
    void stop()
    {
        stop_ = true;
        if (done_.valid())
            done_.wait();
    }
    int saved() const
    {
        const std::lock_guard l(m_);
        return int(saved_.size());
    }
    QSet<QString> savedRows() const
    {
        const std::lock_guard l(m_);
        return saved_;
    }
    QStringList told() const
    {
        const std::lock_guard l(m_);
        return told_;
    }

private:
    void run(const ly::ConnectionParams &p, int number)
    {
        Connection c;
        bool opened = false;
        for (int n = 0; !stop_; ++n) {
            const QString work = QStringLiteral("ws%1 save %2").arg(number).arg(n);
            try {
                if (!opened) {
                    c.open(p);
                    opened = true;
                }
                ly::Transaction t(c);
                ly::NextBillId(c, QStringLiteral("1401"));
                c.execute(QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, SystemName, "
                                         "NetUserName, State) VALUES (?, 'T01', 'ws', ?, 'rozidu', 'me', '进入')"),
                          {QDateTime::currentDateTime(), work});
                t.commit();
                const std::lock_guard l(m_);
                saved_ << work;
            } catch (const DbError &e) {
                const std::lock_guard l(m_);
                told_ << ly::documentFailureMessage(&e, QStringLiteral("(another failure)"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    QSet<QString> saved_;
    QStringList told_;
    std::future<void> done_;
};

} // namespace

// `upgrade --all --end-idle-sessions` while two workstations save, past a
// session of the login that holds a change to the role's defaults: the run
// ends the holder and the workstations' resting sessions with LOGIN away,
// and the workstations, saving on, connect again the moment LOGIN is back,
// well within the run's pause before its last look. Those sessions hold
// nothing of the role's rows: the run clears the defaults, names them in a
// note and finishes. No save is lost: each told done is on file, each not
// told done is not and was told "帐套数据库连接失败!", and both workstations
// go on saving; LOGIN and the connection limit are as they were.
TEST_F(DbRoleDefaults, AnUpgradeThatEndsIdleSessionsFinishesWhileWorkstationsSave)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("ws"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    const std::pair<bool, int> loginBefore = loginOf(s.user);
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;

    SavingWorkstation first(p, 1), second(p, 2);
    ASSERT_TRUE(waitUntil([&] { return first.saved() > 2 && second.saved() > 2; }));
    Connection holder;
    ly::ConnectionParams h = p;
    h.skipRoleDefaults = true;
    holder.open(h);
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    holder.beginTrans();
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));

    Admin a(s);
    a.setEndIdleSessions(true);
    QStringList said;
    a.setProgress([&](const QString &line) {
        if (saidOfTheRole(line) || line.startsWith(QStringLiteral("注意：数据库用户")))
            said << line;
    });
    QVector<ly::UpgradeOutcome> all;
    try {
        all = a.upgradeAll();
    } catch (const ly::SchemaError &e) {
        FAIL() << e.message().toStdString() << "\n" << said.join(u'\n').toStdString();
    }
    for (const ly::UpgradeOutcome &o : all)
        EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("已清除数据库用户 %1 自设的会话默认值（所有数据库）。").arg(s.user)))
        << said.join(u'\n').toStdString();
    const QString late = QStringLiteral("注意：数据库用户 %1 有 ").arg(s.user);
    EXPECT_TRUE(std::any_of(said.cbegin(), said.cend(), [&](const QString &l) { return l.startsWith(late); }))
        << "no workstation connected again before the last look: " << said.join(u'\n').toStdString();
    EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";

    const int firstAfter = first.saved(), secondAfter = second.saved();
    EXPECT_TRUE(waitUntil([&] { return first.saved() > firstAfter + 2 && second.saved() > secondAfter + 2; }))
        << "the workstations do not save on";
    first.stop();
    second.stop();
    Connection o;
    o.open(Admin(settings()).params(db, true));
    QSet<QString> onFile;
    for (ly::RecordSet rs = o.query(QStringLiteral("SELECT WorkList FROM System_Log WHERE WorkList LIKE 'ws%'")); !rs.eof();
         rs.moveNext())
        onFile << rs.text(u"WorkList");
    EXPECT_EQ(onFile, first.savedRows() + second.savedRows());
    for (const QString &told : first.told() + second.told())
        EXPECT_EQ(told, QStringLiteral("帐套数据库连接失败!"));
}

// Two `upgrade --all` at once against a login whose role's row is held: the
// first takes LOGIN away (its mark, NOLOGIN with CONNECTION LIMIT 0) as it
// upgrades the master, and the second, started meanwhile, waits until the
// first is done there, saying so, instead of taking the first's mark for one
// a run left behind (giving LOGIN back under it) or reading the limit 0 as
// the role's own; at the account set it waits again, rather than change its
// rights under the first. Both finish; LOGIN and the connection limit are as
// they were.
TEST_F(DbRoleDefaults, TwoUpgradesAtOnceLeaveTheLoginAsItWas)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("tw"), true, true, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    const std::pair<bool, int> loginBefore = loginOf(s.user);
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;
    p.skipRoleDefaults = true;
    Connection holder;
    holder.open(p);
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    holder.beginTrans();
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));

    const QString waits = QStringLiteral("另一个 lanyue-admin 正在升级数据库 %1，等它做完……").arg(s.masterName);
    Admin first(s), second(s);
    std::mutex m;
    QStringList saidBySecond;
    second.setProgress([&](const QString &line) {
        const std::lock_guard l(m);
        saidBySecond << line;
    });
    std::future<QStringList> secondRun;
    first.setProgress([&](const QString &line) {
        if (secondRun.valid() || !line.startsWith(QStringLiteral("已结束数据库用户")))
            return;
        // LOGIN is away now, with the first run's mark.
        EXPECT_EQ(loginOf(s.user), std::make_pair(false, 0));
        secondRun = std::async(std::launch::async, [&] {
            QStringList errors;
            try {
                for (const ly::UpgradeOutcome &o : second.upgradeAll())
                    if (!o.error.isEmpty())
                        errors << o.error;
            } catch (const ly::SchemaError &e) {
                errors << e.message();
            }
            return errors;
        });
        EXPECT_TRUE(waitUntil([&] {
            const std::lock_guard l(m);
            return saidBySecond.contains(waits);
        })) << "the second run did not wait";
    });
    QStringList errors;
    try {
        for (const ly::UpgradeOutcome &o : first.upgradeAll())
            if (!o.error.isEmpty())
                errors << o.error;
    } catch (const ly::SchemaError &e) {
        errors << e.message();
    }
    ASSERT_TRUE(secondRun.valid()) << "the first run ended no session";
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(secondRun.get(), QStringList());
    EXPECT_FALSE(saidBySecond.contains(
        QStringLiteral("已恢复数据库用户 %1 的登录权限（LOGIN）：上一次 lanyue-admin 为清除它的会话默认值暂时取消了它，没能恢复。").arg(s.user)))
        << saidBySecond.join(u'\n').toStdString();
    EXPECT_EQ(loginOf(s.user), loginBefore) << "LOGIN and the connection limit as they were";
}

// Once LOGIN is back a client of the login connects and sets a default on
// the role again, committed, holding no change: the run, which cleared the
// defaults, does not say so: it fails, saying where the default stands and
// naming the client's process among those that connected since.
TEST_F(DbRoleDefaults, ADefaultSetAgainOnceLoginIsBackFailsTheRun)
{
    QString db;
    std::function<void()> dropAll;
    const ly::InstallSettings s = accountSetOfItsOwn(QStringLiteral("ag"), false, false, db, dropAll);
    const auto dropped = qScopeGuard([&] { dropAll(); });
    ly::ConnectionParams p = Admin(settings()).params(db, false);
    p.user = s.user;
    p.password = s.password;
    p.skipRoleDefaults = true;
    Connection holder;
    holder.open(p);
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    holder.beginTrans();
    holder.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET statement_timeout = '1s'"));

    Connection client;
    qint64 clientPid = 0;
    Admin a(s);
    a.setEndIdleSessions(true);
    a.setProgress([&](const QString &line) {
        if (clientPid != 0 || !line.startsWith(QStringLiteral("为清除会话默认值")))
            return;
        client.open(p);
        clientPid = client.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        client.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    });
    QString refusal;
    try {
        a.upgradeAll();
    } catch (const ly::SchemaError &e) {
        refusal = e.message();
    }
    ASSERT_NE(clientPid, 0);
    EXPECT_EQ(refusal, stillHeldText(s.user, {}, {QStringLiteral("所有数据库")}, {clientPid}, true));
}
