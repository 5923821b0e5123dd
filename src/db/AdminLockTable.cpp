// PostgreSQL: the server's lock table, which the workstation login must not
// be able to fill: the functions by which one session takes locks without
// bound kept from it, the large objects it made removed, and the table sized
// for every session of it reading every table at once.
#include "Admin.h"

#include "ActionLocks.h"
#include "AdminFailure.h"
#include "LockWatch.h"

namespace ly {

namespace {

// The server's functions that take an advisory lock (their unlock
// counterparts free only what a session holds, and stay everyone's).
const char *const kAdvisoryLockFunctions =
    "SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.pronamespace OPERATOR(pg_catalog.=) "
    "CAST('pg_catalog' AS pg_catalog.regnamespace) AND p.proname OPERATOR(pg_catalog.~) '^pg_(try_)?advisory_(xact_)?lock'";

// The functions by which a role makes or removes a large object. One
// statement makes hundreds of thousands, and removing them (lo_unlink, or
// DROP OWNED BY, or a comment on each, which its owner may always do) locks
// each to the end of the transaction. The program uses none.
const char *const kLargeObjectFunctions =
    "SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.pronamespace OPERATOR(pg_catalog.=) "
    "CAST('pg_catalog' AS pg_catalog.regnamespace) AND p.proname OPERATOR(pg_catalog.=) "
    "ANY (CAST('{lo_create,lo_creat,lo_from_bytea,lo_import,lo_unlink}' AS pg_catalog.name[]))";

// The functions that leave a lock to the end of the transaction for each
// thing they are given, whatever it is: the sequence functions lock a
// relation id before they look it up and keep that lock past their error
// (so any number of ids that name nothing), and pg_get_object_address locks
// any object of the catalog it is asked about. The program's identity
// columns need none of them; only the upgrade calls setval, as the owner.
const char *const kLockHoldingFunctions =
    "SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.pronamespace OPERATOR(pg_catalog.=) "
    "CAST('pg_catalog' AS pg_catalog.regnamespace) AND p.proname OPERATOR(pg_catalog.=) "
    "ANY (CAST('{nextval,currval,setval,pg_sequence_last_value,pg_get_object_address}' AS pg_catalog.name[]))";

// Of those, what the owner's own statements run, as GRANT names them, and
// what fails without each.
struct OwnersFunction {
    QString function;
    QString without;
};

QList<OwnersFunction> ownersFunctions()
{
    QList<OwnersFunction> out;
    for (const QString &f : ActionLocks::ownersLockFunctions())
        out.append({f, QStringLiteral("工作站无法登录，也无法结算")});
    // The upgrade that gives an older table its identity column starts it
    // after the table's highest id.
    out.append({QStringLiteral("setval(regclass, bigint)"), QStringLiteral("升级无法让已有的表接着现有的最大编号自动编号")});
    return out;
}

// The login's large objects removed in one transaction: each removal holds
// its lock to the commit, so all of them at once would fill the lock table.
constexpr int kLargeObjectsPerTransaction = 1000;

// The large objects of the role named by the first placeholder.
const char *const kLargeObjectsOf =
    "SELECT m.oid FROM pg_catalog.pg_largeobject_metadata m JOIN pg_catalog.pg_roles r "
    "ON r.oid OPERATOR(pg_catalog.=) m.lomowner WHERE r.rolname OPERATOR(pg_catalog.=) CAST(? AS pg_catalog.name)";

} // namespace

int Admin::locksPerTransactionNeeded(int relations)
{
    return relations + kLockTableMargin;
}

QString Admin::lockTableText(int setting, const QString &database, int relations)
{
    return QStringLiteral("数据服务器的 max_locks_per_transaction 是 %1，不够工作站用户的每个连接同时读取数据库 %2 的全部 %3 "
                          "个表、索引和视图，那样会占满服务器的锁表，谁都连不上：请在 postgresql.conf 中设为至少 %4，"
                          "然后重启数据服务器。")
        .arg(setting)
        .arg(database)
        .arg(relations)
        .arg(locksPerTransactionNeeded(relations));
}

QStringList Admin::lockTableNotes(Connection &c, const QString &database, const QString &grantee)
{
    QStringList notes;
    try {
        // Only a superuser may take the server's own functions from PUBLIC
        // and remove another role's large objects: an owner that is one does
        // here what the README asks him to do.
        if (c.scalar(QStringLiteral("SELECT r.rolsuper FROM pg_catalog.pg_roles r "
                                    "WHERE r.rolname OPERATOR(pg_catalog.=) CURRENT_USER"))
                .toBool()) {
            QStringList owners;
            for (const OwnersFunction &f : ownersFunctions())
                owners << f.function;
            c.executeDirect(QStringLiteral("DO $ly$ DECLARE f pg_catalog.regprocedure; BEGIN "
                                           "FOR f IN %1 UNION %2 UNION %3 LOOP "
                                           "EXECUTE pg_catalog.format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f); "
                                           "END LOOP; "
                                           "EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %4 TO %I', CURRENT_USER); "
                                           "END $ly$")
                                .arg(QLatin1String(kAdvisoryLockFunctions), QLatin1String(kLargeObjectFunctions),
                                     QLatin1String(kLockHoldingFunctions), owners.join(QStringLiteral(", "))));
            // Each batch a transaction of its own (the connection is in none).
            while (!grantee.isEmpty() &&
                   c.scalar(QStringLiteral("SELECT pg_catalog.count(pg_catalog.lo_unlink(l.oid)) FROM (%1 LIMIT ?) l")
                                .arg(QLatin1String(kLargeObjectsOf)),
                            {grantee, kLargeObjectsPerTransaction})
                           .toLongLong() > 0) {
            }
        }
        if (!grantee.isEmpty()) {
            const auto open = [&](const char *functions) {
                return c
                    .scalar(QStringLiteral("SELECT pg_catalog.string_agg(DISTINCT CAST(p.proname AS pg_catalog.text), '、' "
                                           "ORDER BY CAST(p.proname AS pg_catalog.text)) FROM (%1) l "
                                           "JOIN pg_catalog.pg_proc p ON p.oid OPERATOR(pg_catalog.=) l.oid "
                                           "WHERE pg_catalog.has_function_privilege(CAST(? AS pg_catalog.text), l.oid, 'EXECUTE')")
                                .arg(QLatin1String(functions)),
                            {grantee})
                    .toString();
            };
            const QString advisory = open(kAdvisoryLockFunctions);
            if (!advisory.isEmpty())
                notes << QStringLiteral("数据库 %1 中工作站用户 %2 还能使用服务器的咨询锁函数（%3），它的一个会话就能占满服务器的锁表，"
                                        "谁都连不上：请由超级用户在这个数据库中执行 README 中收回咨询锁函数的一步。")
                             .arg(database, grantee, advisory);
            const QString largeObjects = open(kLargeObjectFunctions);
            if (!largeObjects.isEmpty())
                notes << QStringLiteral("数据库 %1 中工作站用户 %2 还能建立或删除大对象（%3），它建立的大对象在一个事务中删除就能占满服务器的锁表，"
                                        "谁都连不上：请由超级用户在这个数据库中执行 README 中收回大对象等函数的一步。")
                             .arg(database, grantee, largeObjects);
            const long long owned =
                c.scalar(QStringLiteral("SELECT pg_catalog.count(*) FROM (%1) l").arg(QLatin1String(kLargeObjectsOf)), {grantee})
                    .toLongLong();
            if (owned > 0)
                notes << QStringLiteral("数据库 %1 中工作站用户 %2 拥有 %3 个大对象，它的一个会话在一个事务中删除它们就能占满服务器的锁表，"
                                        "谁都连不上：请由超级用户在这个数据库中执行 README 中收回大对象等函数的一步，它也删除这些大对象。")
                             .arg(database, grantee)
                             .arg(owned);
            const QString holding = open(kLockHoldingFunctions);
            if (!holding.isEmpty())
                notes << QStringLiteral("数据库 %1 中工作站用户 %2 还能使用服务器的函数（%3），它们每调用一次就在锁表中多占一格直到事务结束，"
                                        "它的一个会话就能占满服务器的锁表，谁都连不上：请由超级用户在这个数据库中执行 README 中收回大对象等函数的一步。")
                             .arg(database, grantee, holding);
        }
        for (const OwnersFunction &f : ownersFunctions()) {
            if (!c.scalar(QStringLiteral("SELECT pg_catalog.has_function_privilege(CAST(? AS pg_catalog.text), 'EXECUTE')"),
                          {f.function})
                     .toBool())
                notes << QStringLiteral("数据库 %1 中数据库所有者 %2 不能执行 %3，%4：请由超级用户在这个数据库中执行 "
                                        "GRANT EXECUTE ON FUNCTION %3 TO %2。")
                             .arg(database, settings_.ownerUser.trimmed(), f.function, f.without);
        }
        const RecordSet sizing = c.query(QStringLiteral(
            "SELECT CAST(pg_catalog.current_setting('max_locks_per_transaction') AS integer) AS setting, "
            "(SELECT CAST(pg_catalog.count(*) AS integer) FROM pg_catalog.pg_class) AS relations"));
        const int setting = sizing.toInt(u"setting");
        const int relations = sizing.toInt(u"relations");
        if (setting < locksPerTransactionNeeded(relations))
            notes << lockTableText(setting, database, relations);
        // What the watch needs, which bounds what no right takes from the
        // login (savepoints kept open): the server's, said once a run.
        if (!grantee.isEmpty() && !watchRolesNoted_) {
            watchRolesNoted_ = true;
            for (const LockWatch::ServerRole &r : LockWatch::serverRoles())
                if (!c.scalar(QStringLiteral("SELECT pg_catalog.pg_has_role(CAST(? AS pg_catalog.name), 'USAGE')"), {r.role})
                         .toBool())
                    notes << LockWatch::missingRoleText(settings_.ownerUser.trimmed(), r);
        }
    } catch (const DbError &e) {
        failDb(e, server_, database);
    }
    return notes;
}

} // namespace ly
