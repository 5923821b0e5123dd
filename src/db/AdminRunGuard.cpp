// PostgreSQL: lanyue-admin runs at the same time on one server, one after
// the other where they would do the same work.
#include "Admin.h"

#include "AdminFailure.h"
#include "RoleName.h"

#include <QCryptographicHash>

namespace ly {

namespace {

constexpr quint32 kDatabaseWork = 0x6c790002u; // "ly", then the kind of work
constexpr quint32 kRoleWork = 0x6c790001u;

// The lock of one piece of work: its kind in the upper half, 32 bits of a
// digest of the name it works on below (two names that meet there only make
// one run wait for the other).
quint32 nameBits(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return (quint32(quint8(digest.at(0))) << 24) | (quint32(quint8(digest.at(1))) << 16) |
           (quint32(quint8(digest.at(2))) << 8) | quint32(quint8(digest.at(3)));
}

// Who holds the lock of kind `kind` on `bits` in the connection's database:
// its server process, role and where it connects from, as the owner (a
// member of pg_read_all_stats, as the README makes him) sees them; empty
// when it is gone meanwhile.
QString holderOf(Connection &c, quint32 kind, quint32 bits)
{
    try {
        const RecordSet rs = c.query(
            QStringLiteral("SELECT a.pid, a.usename, pg_catalog.host(a.client_addr) AS addr, a.application_name "
                           "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                           "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 "
                           "AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d "
                           "WHERE d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database()) "
                           "AND l.classid = CAST(CAST(? AS bigint) AS pg_catalog.oid) "
                           "AND l.objid = CAST(CAST(? AS bigint) AS pg_catalog.oid) ORDER BY a.pid"),
            {qint64(kind), qint64(bits)});
        if (rs.recordCount() == 0)
            return {};
        const QString addr = RecordSet::variantText(rs.at(0, u"addr")).trimmed();
        const QString app = RecordSet::variantText(rs.at(0, u"application_name")).trimmed();
        return QStringLiteral("占着它的是数据库用户 %1 的进程 %2（客户端 %3%4）")
            .arg(RecordSet::variantText(rs.at(0, u"usename")).trimmed())
            .arg(rs.at(0, u"pid").toLongLong())
            .arg(addr.isEmpty() ? QStringLiteral("本机 Unix 套接字或不明") : addr,
                 app.isEmpty() ? QString() : QStringLiteral("，程序 ") + app);
    } catch (const DbError &) {
        // Who it is only adds to what is said; the wait goes on regardless.
        return {};
    }
}

} // namespace

std::unique_ptr<Admin::RunTurns> Admin::waitForOtherRuns(const QString &database, bool roleWork)
{
    if (settings_.engine != Engine::PostgreSQL)
        return nullptr;
    const QString role = settings_.user.trimmed();
    roleWork = roleWork && isValidRoleName(role) && role != settings_.ownerUser.trimmed().toLower();
    auto turns = std::make_unique<RunTurns>();
    // A short wait goes unsaid (another run's turn at the role mostly takes
    // a fraction of a second); a longer one is said once, with who holds
    // it. The milliseconds go in as fixed numbers of the program's own.
    const auto take = [&](Connection &c, quint32 kind, const QString &name, int waitMs, const QString &doing,
                          const QString &untouched) {
        const qint64 key = qint64((quint64(kind) << 32) | nameBits(name));
        c.beginTrans();
        try {
            c.executeDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(kTurnUnsaidMs));
            c.query(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS bigint))"), {key});
            c.commitTrans();
            return;
        } catch (const DbError &e) {
            if (e.kind() != DbError::Busy)
                throw;
            c.rollbackTrans();
        }
        say(doing + QStringLiteral("，等它做完……"));
        const QString holder = holderOf(c, kind, nameBits(name));
        if (!holder.isEmpty())
            say(holder + QStringLiteral("。"));
        try {
            c.executeDirect(QStringLiteral("SET LOCAL lock_timeout = %1").arg(waitMs));
            c.query(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(CAST(? AS bigint))"), {key});
        } catch (const DbError &e) {
            if (e.kind() != DbError::Busy)
                throw;
            c.rollbackTrans();
            const QString still = holderOf(c, kind, nameBits(name));
            throw SchemaError(doing + QStringLiteral("，等了 %1 秒还没做完：本次没有改动%2，请等它做完后再运行。")
                                          .arg(waitMs / 1000)
                                          .arg(untouched) +
                              (still.isEmpty() ? QString() : QStringLiteral("（%1。）").arg(still)));
        }
    };
    // An owner's session for a turn on `db`: where the README's lock-table
    // step has taken the lock functions from PUBLIC there but not yet given
    // the owner his (create and upgrade say so in their notes), the turn
    // waits on the server's database postgres, as it did before the
    // project's databases were closed to other roles.
    const auto turnSession = [this](const QString &db) {
        auto c = std::make_unique<Connection>();
        openOwner(*c, db);
        if (!c->scalar(QStringLiteral("SELECT pg_catalog.has_function_privilege("
                                      "'pg_catalog.pg_advisory_xact_lock(bigint)', 'EXECUTE')"))
                 .toBool()) {
            c = std::make_unique<Connection>();
            openOwner(*c, QStringLiteral("postgres"));
        }
        return c;
    };
    QString at = database;
    try {
        // The turns are locks only the owner may take: in the project's own
        // databases, where no other role may connect but the workstation
        // login, from which the README's lock-table step takes the lock
        // functions. (On the server's database postgres any role that may
        // connect could hold them and keep every run waiting.) A database's
        // turn is in that database; the role's, which every database shares,
        // in the master's, or where there is no master yet (its own creation)
        // in the database at hand.
        turns->database = turnSession(database);
        // Held while the run works, idle between its statements.
        turns->database->beginTrans();
        turns->database->executeDirect(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
        // The database first, then the role, in every run: no two wait for each other.
        take(*turns->database, kDatabaseWork, database, kDatabaseWorkWaitMs,
             QStringLiteral("另一个 lanyue-admin 正在升级数据库 %1").arg(database), QStringLiteral("它"));
        if (roleWork) {
            const QString master = masterDatabase();
            at = databaseExists(master) ? master : database;
            turns->role = turnSession(at);
            turns->role->beginTrans();
            turns->role->executeDirect(QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
            take(*turns->role, kRoleWork, role, kRoleWorkWaitMs,
                 QStringLiteral("另一个 lanyue-admin 正在处理数据库用户 %1 的登录权限和会话默认值").arg(role),
                 QStringLiteral("该用户"));
        }
    } catch (const DbError &e) {
        failDb(e, server_, at);
    }
    return turns;
}

void Admin::leaveRoleTurn(RunTurns *turns)
{
    if (!turns || !turns->role)
        return;
    try {
        turns->role->rollbackTrans();
        turns->role->close();
    } catch (const DbError &e) {
        failDb(e, server_, masterDatabase());
    }
    turns->role.reset();
}

} // namespace ly
