// PostgreSQL: the server's lock table, which the workstation login must not
// be able to fill: the advisory-lock functions kept from it, and the table
// sized for every session of it reading every table at once.
#include "Admin.h"

#include "ActionLocks.h"
#include "AdminFailure.h"

namespace ly {

namespace {

// The server's functions that take an advisory lock (their unlock
// counterparts free only what a session holds, and stay everyone's).
const char *const kAdvisoryLockFunctions =
    "SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.pronamespace OPERATOR(pg_catalog.=) "
    "CAST('pg_catalog' AS pg_catalog.regnamespace) AND p.proname OPERATOR(pg_catalog.~) '^pg_(try_)?advisory_(xact_)?lock'";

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
        // Only a superuser may take the server's own functions from PUBLIC:
        // an owner that is one does here what the README asks him to do.
        if (c.scalar(QStringLiteral("SELECT r.rolsuper FROM pg_catalog.pg_roles r "
                                    "WHERE r.rolname OPERATOR(pg_catalog.=) CURRENT_USER"))
                .toBool()) {
            c.executeDirect(QStringLiteral("DO $ly$ DECLARE f pg_catalog.regprocedure; BEGIN "
                                           "FOR f IN %1 LOOP "
                                           "EXECUTE pg_catalog.format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f); "
                                           "END LOOP; "
                                           "EXECUTE pg_catalog.format('GRANT EXECUTE ON FUNCTION %2 TO %I', CURRENT_USER); "
                                           "END $ly$")
                                .arg(QLatin1String(kAdvisoryLockFunctions), ActionLocks::ownersLockFunctions().join(QStringLiteral(", "))));
        }
        if (!grantee.isEmpty()) {
            const QString open =
                c.scalar(QStringLiteral("SELECT pg_catalog.string_agg(DISTINCT CAST(p.proname AS pg_catalog.text), '、' "
                                        "ORDER BY CAST(p.proname AS pg_catalog.text)) FROM (%1) l "
                                        "JOIN pg_catalog.pg_proc p ON p.oid OPERATOR(pg_catalog.=) l.oid "
                                        "WHERE pg_catalog.has_function_privilege(CAST(? AS pg_catalog.text), l.oid, 'EXECUTE')")
                             .arg(QLatin1String(kAdvisoryLockFunctions)),
                         {grantee})
                    .toString();
            if (!open.isEmpty())
                notes << QStringLiteral("数据库 %1 中工作站用户 %2 还能使用服务器的咨询锁函数（%3），它的一个会话就能占满服务器的锁表，"
                                        "谁都连不上：请由超级用户在这个数据库中执行 README 中收回咨询锁函数的一步。")
                             .arg(database, grantee, open);
        }
        for (const QString &f : ActionLocks::ownersLockFunctions()) {
            if (!c.scalar(QStringLiteral("SELECT pg_catalog.has_function_privilege(CAST(? AS pg_catalog.text), 'EXECUTE')"),
                          {f})
                     .toBool())
                notes << QStringLiteral("数据库 %1 中数据库所有者 %2 不能执行 %3，工作站无法登录，也无法结算：请由超级用户在这个数据库中执行 "
                                        "GRANT EXECUTE ON FUNCTION %3 TO %2。")
                             .arg(database, settings_.ownerUser.trimmed(), f);
        }
        const RecordSet sizing = c.query(QStringLiteral(
            "SELECT CAST(pg_catalog.current_setting('max_locks_per_transaction') AS integer) AS setting, "
            "(SELECT CAST(pg_catalog.count(*) AS integer) FROM pg_catalog.pg_class) AS relations"));
        const int setting = sizing.toInt(u"setting");
        const int relations = sizing.toInt(u"relations");
        if (setting < locksPerTransactionNeeded(relations))
            notes << lockTableText(setting, database, relations);
    } catch (const DbError &e) {
        failDb(e, server_, database);
    }
    return notes;
}

} // namespace ly
