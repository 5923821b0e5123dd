#include "RoleDefaults.h"

#include "DbError.h"
#include "DriverSession.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ly::RoleDefaults {

namespace {

// The defaults of the role that the role could have set itself (every
// session may change the setting, context 'user', or the role was given the
// right to): those its catalog rows hold now, and those that reached this
// very session as it started, which the role may have taken back since
// (the session's sources say so). Administering roles keep theirs. One
// statement, which finds no row of the role in the common case.
const char *const kReaching = R"sql(WITH me AS (
    SELECT r.oid FROM pg_catalog.pg_roles r
    WHERE r.rolname = SESSION_USER AND NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb))
SELECT (SELECT count(*) FROM me
        JOIN pg_catalog.pg_db_role_setting s ON s.setrole = me.oid
        CROSS JOIN LATERAL pg_catalog.unnest(s.setconfig) e (item)
        WHERE s.setdatabase IN (0, (SELECT d.oid FROM pg_catalog.pg_database d
                                    WHERE d.datname = pg_catalog.current_database()))
          AND EXISTS (SELECT 1 FROM pg_catalog.pg_settings p
                      WHERE pg_catalog.lower(p.name) = pg_catalog.lower(pg_catalog.split_part(e.item, '=', 1))
                        AND (p.context = 'user' OR pg_catalog.has_parameter_privilege(p.name, 'SET'))))
     + (SELECT count(*) FROM me, pg_catalog.pg_settings p
        WHERE p.source IN ('user', 'database user')
          AND (p.context = 'user' OR pg_catalog.has_parameter_privilege(p.name, 'SET'))))sql";

// RESET ALL removes what the role may remove and leaves the rest; the name
// of the database is the catalog's, quoted by the server.
const char *const kClear = R"sql(DO $ly$
DECLARE
    me pg_catalog.oid := (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = SESSION_USER);
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_db_role_setting s WHERE s.setrole = me AND s.setdatabase = 0) THEN
        EXECUTE 'ALTER ROLE CURRENT_USER RESET ALL';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_db_role_setting s JOIN pg_catalog.pg_database d ON d.oid = s.setdatabase
               WHERE s.setrole = me AND d.datname = pg_catalog.current_database()) THEN
        EXECUTE pg_catalog.format('ALTER ROLE CURRENT_USER IN DATABASE %I RESET ALL', pg_catalog.current_database());
    END IF;
END
$ly$)sql";

// Who holds a change to the role's rows uncommitted, with the client
// address of each such session as the server shows it to the one asking
// (NULL both for a local socket, whose port is -1, and for a session it
// does not show him, whose port is NULL too). The deleter's id
// (xmax) is 32 bits; pg_xact_status wants it with its epoch, taken from the
// nearest id of the snapshot's horizon (an id in use is never 2^31 away).
const char *const kHeldBy = R"sql(WITH me AS (
    SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = CAST(? AS pg_catalog.name)),
horizon AS (
    SELECT CAST(CAST(pg_catalog.pg_snapshot_xmax(pg_catalog.pg_current_snapshot()) AS pg_catalog.text) AS bigint) AS id),
changed AS (
    SELECT s.xmax AS x, h.id,
           (h.id % 4294967296 - CAST(CAST(s.xmax AS pg_catalog.text) AS bigint) + 4294967296) % 4294967296 AS behind
    FROM me JOIN pg_catalog.pg_db_role_setting s ON s.setrole = me.oid CROSS JOIN horizon h
    WHERE CAST(CAST(s.xmax AS pg_catalog.text) AS bigint) >= 3),
held AS (
    SELECT c.x FROM changed c
    WHERE pg_catalog.pg_xact_status(CAST(CAST(c.id - c.behind + CASE WHEN c.behind >= 2147483648 THEN 4294967296 ELSE 0 END
                                              AS pg_catalog.text) AS pg_catalog.xid8)) = 'in progress')
SELECT a.pid, pg_catalog.host(a.client_addr) AS client_addr, a.client_port
FROM pg_catalog.pg_stat_activity a CROSS JOIN held h
WHERE a.usesysid = (SELECT me.oid FROM me) AND a.pid <> pg_catalog.pg_backend_pid()
  AND (EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
               WHERE l.locktype = 'transactionid' AND l.mode = 'ExclusiveLock' AND l.granted
                 AND l.transactionid = h.x AND l.pid = a.pid)
       OR (NOT EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                       WHERE l.locktype = 'transactionid' AND l.mode = 'ExclusiveLock' AND l.granted
                         AND l.transactionid = h.x)
           AND a.backend_xid IS NOT NULL AND pg_catalog.age(a.backend_xid) >= pg_catalog.age(h.x)))
GROUP BY a.pid, a.client_addr, a.client_port ORDER BY a.pid)sql";

// The server's failure of a statement, as a failed connection: its words
// and its code, lost session or not.
[[noreturn]] void failed(const QSqlError &e)
{
    throw DbError(DbError::ConnectionLost, e.text().trimmed(), e.nativeErrorCode().trimmed());
}

[[noreturn]] void refuse(const QString &role)
{
    throw DbError::roleDefaults(QStringLiteral("the defaults of role %1 reach its sessions and could not be cleared").arg(role),
                                role);
}

// Whether defaults reach the session.
bool reaching(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kReaching)) || !q.next())
        failed(q.lastError());
    return q.value(0).toLongLong() > 0;
}

// Whether another session of `role` holds a change to its defaults; a look
// that fails finds none.
bool heldByAnother(QSqlDatabase &db, const QString &role)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(heldByStatement()))
        return false;
    q.addBindValue(role);
    return q.exec() && q.next();
}

} // namespace

QString heldByStatement()
{
    return QString::fromLatin1(kHeldBy);
}

bool clearReaching(QSqlDatabase &db, const QString &role, bool again)
{
    if (!reaching(db))
        return false;
    if (again)
        refuse(role);
    QSqlQuery q(db);
    if (q.exec(QString::fromLatin1(kClear)))
        return true;
    const QSqlError clear = q.lastError();
    if (driverSessionLost(Engine::PostgreSQL, db))
        failed(clear);
    // 55P03: the clear waited out its lock timeout.
    if (clear.nativeErrorCode().trimmed() == u"55P03") {
        if (heldByAnother(db, role))
            throw DbError::roleDefaultsHeld(
                QStringLiteral("another session of role %1 holds a change to its defaults uncommitted").arg(role), role);
        failed(clear);
    }
    // Anything else that kept the clear from its work (the database lets
    // nobody run a block of code): the defaults it left are refused as the
    // role's, a look that fails too is the clear's failure.
    bool left = false;
    try {
        left = reaching(db);
    } catch (const DbError &) {
        failed(clear);
    }
    if (left)
        refuse(role);
    return false;
}

} // namespace ly::RoleDefaults
