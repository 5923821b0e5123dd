// PostgreSQL: a table of the database at hand locked by another session in
// a mode no workstation of the program takes (its writes lock a table ROW
// EXCLUSIVE at most), which would keep the admin's work waiting until its
// lock timeout: the session is named, and `upgrade --end-idle-sessions`
// ends it when it is the workstation login's, idle in its transaction.
#include "Admin.h"

#include "AdminFailure.h"

namespace ly {

namespace {

// One bound value: none here; the modes are LOCK TABLE's from SHARE up.
constexpr const char kTableLockHolders[] =
    "SELECT l.pid, a.usename, pg_catalog.host(a.client_addr) AS addr, a.state, c.relname, l.mode "
    "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
    "JOIN pg_catalog.pg_class c ON c.oid = l.relation "
    "WHERE l.locktype = 'relation' AND l.granted AND l.pid <> pg_catalog.pg_backend_pid() "
    "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
    "WHERE d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database()) "
    "AND l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock') "
    "ORDER BY l.pid, c.relname";

// A session as the admin names it elsewhere: its role, its process and the
// client address it connected from (none shown to an owner who may not see
// it, or a connection over the server's own socket).
QString sessionText(const RecordSet &rs, int i)
{
    const QString addr = RecordSet::variantText(rs.at(i, u"addr")).trimmed();
    return QStringLiteral("数据库用户 %1 的进程 %2（客户端 %3）")
        .arg(RecordSet::variantText(rs.at(i, u"usename")).trimmed())
        .arg(rs.at(i, u"pid").toLongLong())
        .arg(addr.isEmpty() ? QStringLiteral("本机 Unix 套接字或不明") : addr);
}

bool idleInTransaction(const RecordSet &rs, int i)
{
    return RecordSet::variantText(rs.at(i, u"state")).startsWith(QStringLiteral("idle in transaction"));
}

} // namespace

void Admin::endTableLockHolders(Connection &c, const QString &grantee)
{
    if (settings_.engine != Engine::PostgreSQL || !endIdleSessions_ || grantee.isEmpty())
        return;
    const RecordSet rs = c.query(QString::fromLatin1(kTableLockHolders));
    QSet<qint64> ended;
    for (int i = 0; i < rs.recordCount(); ++i) {
        const qint64 pid = rs.at(i, u"pid").toLongLong();
        if (ended.contains(pid) || RecordSet::variantText(rs.at(i, u"usename")).trimmed() != grantee ||
            !idleInTransaction(rs, i))
            continue;
        // Waits (at most 5 s) until the session is gone and its locks with it.
        if (c.scalar(QStringLiteral("SELECT pg_catalog.pg_terminate_backend(CAST(? AS integer), 5000)"), {pid}).toBool()) {
            ended.insert(pid);
            say(QStringLiteral("已结束%1：它锁着表 %2 而一直未提交。")
                    .arg(sessionText(rs, i), RecordSet::variantText(rs.at(i, u"relname"))));
        }
    }
}

QString Admin::tableLockText(Connection &c, const QString &database, const QString &grantee, bool mayEnd)
{
    if (settings_.engine != Engine::PostgreSQL)
        return {};
    try {
        const RecordSet rs = c.query(QString::fromLatin1(kTableLockHolders));
        if (rs.recordCount() == 0)
            return {};
        QStringList who;
        bool endable = false;
        for (int i = 0; i < rs.recordCount() && who.size() < 5; ++i) {
            who << QStringLiteral("表 %1 被%2锁着").arg(RecordSet::variantText(rs.at(i, u"relname")), sessionText(rs, i));
            endable = endable || (RecordSet::variantText(rs.at(i, u"usename")).trimmed() == grantee && idleInTransaction(rs, i));
        }
        return QStringLiteral("数据库 %1 等锁超时：%2。请让该会话结束后再运行%3。")
            .arg(database, who.join(QStringLiteral("；")),
                 mayEnd && endable ? QStringLiteral("，或运行 lanyue-admin upgrade --end-idle-sessions 结束它") : QString());
    } catch (const DbError &) {
        // Who it is only adds to the failure; the failure is told regardless.
        return {};
    }
}

void Admin::failLocked(Connection &c, const DbError &e, const QString &database, const QString &grantee, bool mayEnd)
{
    if (e.kind() == DbError::Busy) {
        const QString text = tableLockText(c, database, grantee, mayEnd);
        if (!text.isEmpty())
            throw SchemaError(text);
    }
    failDb(e, server_, database);
}

QStringList Admin::namingLockHolders(Connection &c, const QString &database, bool mayEnd,
                                     const std::function<QStringList()> &work)
{
    try {
        return work();
    } catch (const DbError &e) {
        if (e.kind() != DbError::Busy)
            throw;
        const QString text = tableLockText(c, database, settings_.user.trimmed(), mayEnd);
        if (text.isEmpty())
            throw;
        throw SchemaError(text);
    }
}

} // namespace ly
