// PostgreSQL: lanyue-admin runs at the same time on one server, one after
// the other where they would do the same work.
#include "Admin.h"

#include "AdminFailure.h"
#include "RoleName.h"

#include <QCryptographicHash>

namespace ly {

namespace {

// The lock of one piece of work: its kind in the upper half, 32 bits of a
// digest of the name it works on below (two names that meet there only make
// one run wait for the other).
qint64 workLock(quint32 kind, const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    const quint32 low = (quint32(quint8(digest.at(0))) << 24) | (quint32(quint8(digest.at(1))) << 16) |
                        (quint32(quint8(digest.at(2))) << 8) | quint32(quint8(digest.at(3)));
    return qint64((quint64(kind) << 32) | low);
}

} // namespace

std::unique_ptr<Connection> Admin::waitForOtherRuns(const QString &database, bool roleWork)
{
    if (settings_.engine != Engine::PostgreSQL)
        return nullptr;
    const QString role = settings_.user.trimmed();
    roleWork = roleWork && isValidRoleName(role) && role != settings_.ownerUser.trimmed().toLower();
    auto c = std::make_unique<Connection>();
    openOwner(*c, QStringLiteral("postgres"));
    // A short wait goes unsaid (another run's turn at the role mostly takes
    // a fraction of a second); a longer one is said once. The milliseconds
    // go in as fixed numbers of the program's own.
    const auto take = [&](qint64 key, int waitMs, const QString &doing, const QString &untouched) {
        c->beginTrans();
        try {
            c->executeDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kTurnUnsaidMs));
            c->query(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS bigint))"), {key});
            c->commitTrans();
            return;
        } catch (const DbError &e) {
            if (e.kind() != DbError::Busy)
                throw;
            c->rollbackTrans();
        }
        say(doing + QStringLiteral("，等它做完……"));
        try {
            c->executeDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(waitMs));
            c->query(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS bigint))"), {key});
        } catch (const DbError &e) {
            if (e.kind() != DbError::Busy)
                throw;
            throw SchemaError(doing + QStringLiteral("，等了 %1 秒还没做完：本次没有改动%2，请等它做完后再运行。")
                                          .arg(waitMs / 1000)
                                          .arg(untouched));
        }
    };
    try {
        c->beginTrans();
        // Held while the run works, idle between its statements.
        c->executeDirect(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
        // The database first, then the role, in every run: no two wait for each other.
        // "ly", then the kind of work.
        take(workLock(0x6c790002u, database), kDatabaseWorkWaitMs,
             QStringLiteral("另一个 lanyue-admin 正在升级数据库 %1").arg(database), QStringLiteral("它"));
        // The role's in a savepoint of its own, which leaveRoleTurn rolls
        // back as soon as the run is past that work: the lock goes with it.
        if (roleWork) {
            c->beginTrans();
            take(workLock(0x6c790001u, role), kRoleWorkWaitMs,
                 QStringLiteral("另一个 lanyue-admin 正在处理数据库用户 %1 的登录权限和会话默认值").arg(role),
                 QStringLiteral("该用户"));
        }
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
    return c;
}

void Admin::leaveRoleTurn(Connection *turn)
{
    if (!turn || turn->transDepth() < 2)
        return;
    try {
        turn->rollbackTrans();
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
}

} // namespace ly
