#include "core/Password.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "settlement/SettlementRecords.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"
#include "support/ReadmeSteps.h"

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

// What an older server, or a database the steps were never run in, lets
// every role do: make and remove large objects, and run the functions that
// hold a lock for each call.
void giveLockFunctionsBackToPublic(Connection &superuser)
{
    superuser.executeDirect(QStringLiteral(
        "GRANT EXECUTE ON FUNCTION lo_create(oid), lo_creat(integer), lo_from_bytea(oid, bytea), lo_unlink(oid), "
        "nextval(regclass), currval(regclass), setval(regclass, bigint), setval(regclass, bigint, boolean), "
        "pg_sequence_last_value(regclass), pg_get_object_address(text, text[], text[]) TO PUBLIC"));
}

// The large objects `role` owns in the database `c` is on.
long long largeObjectsOf(Connection &c, const QString &role)
{
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata m JOIN pg_roles r ON r.oid = m.lomowner "
                               "WHERE r.rolname = ?"),
                {role})
        .toLongLong();
}

// Expects `login` refused each function that makes or removes a large
// object or holds a lock for each call.
void expectNoneOfTheLockFunctions(Connection &login)
{
    for (const char *call : {"SELECT lo_create(0)", "SELECT lo_creat(-1)", "SELECT lo_from_bytea(0, '\\x00')",
                             "SELECT lo_unlink(1)", "SELECT nextval(1000000)", "SELECT currval(1000000)",
                             "SELECT setval(1000000, 1)", "SELECT setval(1000000, 1, true)",
                             "SELECT pg_sequence_last_value(1000000)",
                             "SELECT pg_get_object_address('type', '{int4}', '{}')"}) {
        SCOPED_TRACE(call);
        try {
            login.scalar(QLatin1String(call));
            ADD_FAILURE() << "the login ran it";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("permission denied for function"))) << e.message().toStdString();
        }
    }
}

// The distinct things the session `pid` holds a lock on, each an entry of
// the server's lock table (a fast-path lock too: it moves there when
// another session asks for a strong lock on the same relation).
int lockedByBackend(Connection &observer, const QVariant &pid)
{
    return observer
        .scalar(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT locktype, database, relation, page, tuple, virtualxid, "
                               "transactionid, classid, objid, objsubid FROM pg_locks WHERE pid = CAST(? AS integer)) l"),
                {pid})
        .toInt();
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

// An owner that is no superuser, as the README makes him, can neither take
// the server's functions from PUBLIC nor remove the login's large objects:
// create and upgrade say so for each database where the login can still
// take an advisory lock, make or remove a large object, or run a function
// that holds a lock for each call, and where it owns large objects, and
// once a run that the owner is not a member of the server's roles the watch
// needs; and once the README's steps are done but the owner's grants were taken back,
// for each function the owner's statements need. After the README's steps
// they say nothing, the login owns no large object, and the login's check
// (whose marks the owner takes) and the settlements' lock work. (The test
// server is sized as the README says: no word of it.)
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
    const QString advisory =
        QStringLiteral("注意：数据库 %1 中工作站用户 %2 还能使用服务器的咨询锁函数（%3），它的一个会话就能占满服务器的锁表，"
                       "谁都连不上：请由超级用户在这个数据库中执行 README 中收回咨询锁函数的一步。")
            .arg(db, s.user,
                 QStringLiteral("pg_advisory_lock、pg_advisory_lock_shared、pg_advisory_xact_lock、"
                                "pg_advisory_xact_lock_shared、pg_try_advisory_lock、"
                                "pg_try_advisory_lock_shared、pg_try_advisory_xact_lock、"
                                "pg_try_advisory_xact_lock_shared"));
    const QString largeObjects =
        QStringLiteral("注意：数据库 %1 中工作站用户 %2 还能建立或删除大对象（lo_creat、lo_create、lo_from_bytea、lo_unlink），"
                       "它建立的大对象在一个事务中删除就能占满服务器的锁表，谁都连不上：请由超级用户在这个数据库中执行 README "
                       "中收回大对象等函数的一步。")
            .arg(db, s.user);
    const QString holding =
        QStringLiteral("注意：数据库 %1 中工作站用户 %2 还能使用服务器的函数（currval、nextval、pg_get_object_address、"
                       "pg_sequence_last_value、setval），它们每调用一次就在锁表中多占一格直到事务结束，它的一个会话就能占满"
                       "服务器的锁表，谁都连不上：请由超级用户在这个数据库中执行 README 中收回大对象等函数的一步。")
            .arg(db, s.user);
    // The server's roles the watch needs, said once a run however many
    // databases it upgrades.
    const QString watchRoles[] = {
        QStringLiteral("注意：数据库所有者 %1 不是服务器角色 pg_signal_backend 的成员，lanyue-admin watch 无法结束工作站用户"
                       "占满服务器锁表的会话：请由超级用户执行 GRANT pg_signal_backend TO %1。")
            .arg(s.ownerUser),
        QStringLiteral("注意：数据库所有者 %1 不是服务器角色 pg_read_all_stats 的成员，lanyue-admin watch 说不出它结束的会话"
                       "来自哪台机器：请由超级用户执行 GRANT pg_read_all_stats TO %1。")
            .arg(s.ownerUser)};
    EXPECT_EQ(said, (QStringList{advisory, largeObjects, holding, watchRoles[0], watchRoles[1]}));

    {
        Connection login;
        login.open(a.params(db, false));
        EXPECT_EQ(login.scalar(QStringLiteral("SELECT count(lo_create(0)) FROM generate_series(1, 1500)")).toInt(), 1500);
    }
    said.clear();
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    EXPECT_EQ(said, (QStringList{advisory, largeObjects,
                                 QStringLiteral("注意：数据库 %1 中工作站用户 %2 拥有 1500 个大对象，它的一个会话在一个事务中删除它们"
                                                "就能占满服务器的锁表，谁都连不上：请由超级用户在这个数据库中执行 README 中收回大对象"
                                                "等函数的一步，它也删除这些大对象。")
                                     .arg(db, s.user),
                                 holding}));

    said.clear();
    ASSERT_GT(applyReadmeLockTableSteps(superuser, db, s.ownerUser, s.user), 0) << "the README names no superuser steps";
    {
        Connection server;
        server.open(superuser.params(db, true));
        server.executeDirect(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_advisory_xact_lock(bigint), "
                                            "pg_try_advisory_xact_lock_shared(integer, integer), setval(regclass, bigint) FROM %1")
                                 .arg(s.ownerUser));
    }
    a.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    QStringList owners;
    for (const auto &[f, without] : {std::pair{"pg_advisory_xact_lock(bigint)", "工作站无法登录，也无法结算"},
                                     std::pair{"pg_try_advisory_xact_lock_shared(integer, integer)", "工作站无法登录，也无法结算"},
                                     std::pair{"setval(regclass, bigint)", "升级无法让已有的表接着现有的最大编号自动编号"}})
        owners << QStringLiteral("注意：数据库 %1 中数据库所有者 %2 不能执行 %3，%4：请由超级用户在这个数据库中执行 "
                                 "GRANT EXECUTE ON FUNCTION %3 TO %2。")
                      .arg(db, s.ownerUser, QLatin1String(f), QString::fromUtf8(without));
    EXPECT_EQ(said, owners);

    said.clear();
    applyReadmeLockTableSteps(superuser, db, s.ownerUser, s.user);
    Admin again(s);
    again.setProgress([&](const QString &line) {
        if (line.startsWith(QStringLiteral("注意：")))
            said << line;
    });
    again.upgradeDatabase(db, ly::Catalog::accountSet(), false);
    EXPECT_EQ(said, QStringList());

    {
        Connection owner;
        owner.open(a.params(db, true));
        EXPECT_EQ(largeObjectsOf(owner, s.user), 0);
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

// An owner that is a superuser (as on the test server) does the README's
// steps himself at every upgrade: in a database where every role may make
// large objects again and run the functions that hold a lock for each call,
// the upgrade takes them from PUBLIC and removes the login's large objects
// (more than one batch of them), and says nothing.
TEST_F(DbLockTable, AnOwnerThatIsASuperuserTakesTheFunctionsAndRemovesTheLoginsLargeObjectsHimself)
{
    if (!owner().scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = CURRENT_USER")).toBool())
        GTEST_SKIP() << "the test server's owner is no superuser";
    giveLockFunctionsBackToPublic(owner());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(lo_create(0)) FROM generate_series(1, 2500)")).toInt(), 2500);

    Admin a = admin();
    QStringList said;
    a.setProgress([&](const QString &line) {
        if (line.startsWith(QStringLiteral("注意：")))
            said << line;
    });
    a.upgradeDatabase(params().database, ly::Catalog::accountSet(), false);
    EXPECT_EQ(said, QStringList());
    EXPECT_EQ(largeObjectsOf(owner(), settings().user), 0);
    expectNoneOfTheLockFunctions(conn());
}

// After the README's steps, one session of the login, trying every way
// found to take a lock for each call and every way to lock each relation,
// holds no more than the sizing's room for a session: it can neither make
// nor remove a large object and owns none (those it made before the steps
// are gone), the sequence functions and pg_get_object_address are not its
// own, and reading, locking and sizing every relation it may are bounded by
// the relations. While it holds all that, a new workstation session works
// and the admin lists the account sets. (A savepoint kept open after a write
// holds a lock of its own, which no right takes away: not among these.)
TEST_F(DbLockTable, AfterTheReadmeStepsOneSessionOfTheLoginHoldsNoMoreThanItsRoom)
{
    giveLockFunctionsBackToPublic(owner());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(lo_create(0)) FROM generate_series(1, 2000)")).toInt(), 2000);
    ASSERT_GT(applyReadmeLockTableSteps(admin(), params().database, settings().ownerUser, settings().user), 0)
        << "the README names no superuser steps";
    EXPECT_EQ(largeObjectsOf(owner(), settings().user), 0);
    expectNoneOfTheLockFunctions(conn());

    const QVariant pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()"));
    ly::Transaction t(conn());
    // Each try in a block of its own, so that a refusal leaves the rest of
    // the transaction, and what earlier tries hold, in place.
    conn().executeDirect(QStringLiteral(R"sql(DO $$
DECLARE c regclass; cat text; o oid;
BEGIN
    BEGIN PERFORM count(lo_unlink(lo_create(0))) FROM generate_series(1, 1500); EXCEPTION WHEN OTHERS THEN NULL; END;
    BEGIN PERFORM count(lo_unlink(lo_from_bytea(0, '\x00'))) FROM generate_series(1, 1500); EXCEPTION WHEN OTHERS THEN NULL; END;
    FOR o IN SELECT g FROM generate_series(2000000, 2003000) g LOOP
        BEGIN PERFORM currval(o); EXCEPTION WHEN OTHERS THEN NULL; END;
        BEGIN PERFORM nextval(o); EXCEPTION WHEN OTHERS THEN NULL; END;
        BEGIN PERFORM pg_sequence_last_value(o); EXCEPTION WHEN OTHERS THEN NULL; END;
    END LOOP;
    FOREACH cat IN ARRAY ARRAY['pg_type', 'pg_collation', 'pg_opclass', 'pg_cast', 'pg_proc', 'pg_namespace'] LOOP
        BEGIN
            EXECUTE format('SELECT count(pg_get_object_address(a.type, a.object_names, a.object_args)) '
                           'FROM %s x, pg_identify_object_as_address(%L::regclass, x.oid, 0) a', cat, cat);
        EXCEPTION WHEN OTHERS THEN NULL;
        END;
    END LOOP;
    PERFORM count(pg_relation_size(k.oid)) FROM pg_class k;
    FOR c IN SELECT k.oid FROM pg_class k WHERE k.relkind IN ('r', 'v', 'm', 'S', 'p') LOOP
        BEGIN EXECUTE format('SELECT 1 FROM %s LIMIT 1', c); EXCEPTION WHEN OTHERS THEN NULL; END;
        BEGIN EXECUTE format('LOCK TABLE %s IN ACCESS SHARE MODE', c); EXCEPTION WHEN OTHERS THEN NULL; END;
    END LOOP;
END $$)sql"));
    const int relations = owner().scalar(QStringLiteral("SELECT count(*) FROM pg_class")).toInt();
    const int held = lockedByBackend(owner(), pid);
    EXPECT_GT(held, relations / 2) << "the reads locked too little to show anything";
    EXPECT_LE(held, Admin::locksPerTransactionNeeded(relations));

    const auto other = openSecond();
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM Gy_BillNumber WHERE 1 = 0")).toInt(), 0);
    makeMaster({{QStringLiteral("001"), QStringLiteral("锁表"), params().database, true}});
    const QVector<ly::AccountSetInfo> sets = admin().list();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.front().database, params().database);
}
