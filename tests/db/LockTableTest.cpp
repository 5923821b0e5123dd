#include "core/Password.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "settlement/SettlementRecords.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

using ly::Admin;
using ly::Connection;
using ly::DbError;

namespace {

// The server's functions that take an advisory lock, as the README's step
// names them.
QStringList advisoryLockFunctions()
{
    QStringList out;
    for (const char *name : {"pg_advisory_lock", "pg_advisory_lock_shared", "pg_try_advisory_lock",
                             "pg_try_advisory_lock_shared", "pg_advisory_xact_lock", "pg_advisory_xact_lock_shared",
                             "pg_try_advisory_xact_lock", "pg_try_advisory_xact_lock_shared"})
        for (const char *args : {"(bigint)", "(integer, integer)"})
            out << QLatin1String(name) + QLatin1String(args);
    out.sort();
    return out;
}

// A call of one of them with arguments of its kind.
QString callOf(const QString &function)
{
    QString call = function;
    return call.replace(QStringLiteral("(bigint)"), QStringLiteral("(1)")).replace(QStringLiteral("(integer, integer)"),
                                                                                  QStringLiteral("(1, 2)"));
}

// The README's step for the superuser, in `database` of `admin`'s server.
void takeLockFunctionsFromPublic(const Admin &admin, const QString &database, const QString &owner, bool grantOwner)
{
    Connection superuser;
    superuser.open(admin.params(database, true));
    superuser.executeDirect(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(advisoryLockFunctions().join(u',')));
    if (grantOwner)
        superuser.executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_advisory_xact_lock(bigint), "
                                               "pg_try_advisory_xact_lock_shared(integer, integer) TO %1")
                                    .arg(owner));
}

} // namespace

class DbLockTable : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "SQLite has no lock table to share: a writing transaction holds the whole file";
    }
};

// On a server set up as the README says the workstation login takes no
// advisory lock of its own; the settlements' lock it takes through the
// owner's function, which holds it to the end of the transaction (another
// workstation's settlement waits for it and gives up as for any lock), one
// lock however often it is taken, and takes no key but the program's.
TEST_F(DbLockTable, TheLoginTakesNoAdvisoryLockAndTheSettlementsLockThroughTheOwner)
{
    for (const QString &f : advisoryLockFunctions()) {
        SCOPED_TRACE(f.toStdString());
        try {
            conn().scalar(QStringLiteral("SELECT ") + callOf(f));
            ADD_FAILURE() << "the login took an advisory lock";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("permission denied for function"))) << e.message().toStdString();
        }
    }
    {
        ly::Transaction t(conn());
        for (int i = 0; i < 100; ++i)
            ly::lockSettlementActions(conn());
        EXPECT_EQ(owner()
                      .scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = CAST(? AS integer)"),
                              {conn().scalar(QStringLiteral("SELECT pg_backend_pid()"))})
                      .toInt(),
                  1);
        const auto other = openImpatient();
        EXPECT_EQ(failureOf([&] {
                      ly::Transaction waiting(*other);
                      ly::lockSettlementActions(*other);
                  }),
                  DbError::Busy);
        t.commit();
        ly::Transaction after(*other);
        EXPECT_NO_THROW(ly::lockSettlementActions(*other));
    }
    try {
        conn().scalar(QStringLiteral("SELECT public.ly_action_lock(7)"));
        ADD_FAILURE() << "a key that is not the program's was locked";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no action of the program locks 7"))) << e.message().toStdString();
    }
}

// What the admin says about the lock table, in the operator's words: its
// sizing for every session reading every relation at once, and the figure
// it asks for.
TEST(AdminLockTable, TheSizingLetsEverySessionLockEveryRelation)
{
    EXPECT_EQ(Admin::locksPerTransactionNeeded(1305), 1369);
    EXPECT_EQ(Admin::lockTableText(64, QStringLiteral("lanyue_001"), 1305),
              QStringLiteral("数据服务器的 max_locks_per_transaction 是 64，不够工作站用户的每个连接同时读取数据库 lanyue_001 的全部 "
                             "1305 个表、索引和视图，那样会占满服务器的锁表，谁都连不上：请在 postgresql.conf 中设为至少 1369，"
                             "然后重启数据服务器。"));
}

// An owner that is no superuser, as the README makes him, cannot take the
// advisory-lock functions from PUBLIC: create and upgrade say so for each
// database the login can still take them in, and say so too once they are
// taken from PUBLIC but the owner was not given his two, without which no
// workstation logs in or settles. After the README's step they say nothing,
// and the login's check (whose marks the owner takes) and the settlements'
// lock work. (The test server is sized as the README says: no word of it.)
TEST_F(DbLockTable, CreateAndUpgradeSayWhatKeepsTheLockTableFromBeingTheOwners)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    ly::InstallSettings s = settings();
    s.ownerUser = QStringLiteral("lyt_lk_owner_%1").arg(pid);
    s.ownerPassword = QStringLiteral("lk-owner-%1").arg(pid);
    s.user = QStringLiteral("lyt_lk_user_%1").arg(pid);
    s.password = QStringLiteral("lk-user-%1").arg(pid);
    const QString db = scratchDatabase();
    const Admin superuser(settings());
    {
        Connection server;
        server.open(superuser.params(QStringLiteral("postgres"), true));
        server.executeDirect(QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'").arg(s.ownerUser, s.ownerPassword));
    }
    const auto dropRoles = qScopeGuard([&] {
        Connection server;
        server.open(superuser.params(QStringLiteral("postgres"), true));
        server.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.user));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(s.ownerUser));
    });

    Admin a(s);
    QStringList said;
    a.setProgress([&](const QString &line) {
        if (line.startsWith(QStringLiteral("注意：")))
            said << line;
    });
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    EXPECT_EQ(said, QStringList{QStringLiteral("注意：数据库 %1 中工作站用户 %2 还能使用服务器的咨询锁函数（%3），它的一个会话就能占满服务器的锁表，"
                                               "谁都连不上：请由超级用户在这个数据库中执行 README 中收回咨询锁函数的一步。")
                                    .arg(db, s.user,
                                         QStringLiteral("pg_advisory_lock、pg_advisory_lock_shared、pg_advisory_xact_lock、"
                                                        "pg_advisory_xact_lock_shared、pg_try_advisory_lock、"
                                                        "pg_try_advisory_lock_shared、pg_try_advisory_xact_lock、"
                                                        "pg_try_advisory_xact_lock_shared"))});

    said.clear();
    takeLockFunctionsFromPublic(superuser, db, s.ownerUser, false);
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    QStringList owners;
    for (const char *f : {"pg_advisory_xact_lock(bigint)", "pg_try_advisory_xact_lock_shared(integer, integer)"})
        owners << QStringLiteral("注意：数据库 %1 中数据库所有者 %2 不能执行 %3，工作站无法登录，也无法结算：请由超级用户在这个数据库中执行 "
                                 "GRANT EXECUTE ON FUNCTION %3 TO %2。")
                      .arg(db, s.ownerUser, QLatin1String(f));
    EXPECT_EQ(said, owners);

    said.clear();
    takeLockFunctionsFromPublic(superuser, db, s.ownerUser, true);
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    EXPECT_EQ(said, QStringList());

    {
        Connection owner;
        owner.open(a.params(db, true));
        owner.execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm) VALUES ('L01', '锁表', ?)"),
                      {fixtureHash(QStringLiteral("lk-pass"))});
    }
    Connection login;
    login.open(a.params(db, false));
    EXPECT_EQ(ly::CheckOperatorPassword(login, QStringLiteral("L01"), QStringLiteral("wrong")), ly::PasswordCheck::Refused);
    EXPECT_EQ(ly::CheckOperatorPassword(login, QStringLiteral("L01"), QStringLiteral("lk-pass")), ly::PasswordCheck::Matches);
    ly::Transaction t(login);
    EXPECT_NO_THROW(ly::lockSettlementActions(login));
    EXPECT_EQ(failureOf([&] { login.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1210)")); }), DbError::Other);
}
