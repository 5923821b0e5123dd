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

[[noreturn]] void refuse(const QString &role)
{
    throw DbError::roleDefaults(QStringLiteral("the defaults of role %1 reach its sessions and could not be cleared").arg(role),
                                role);
}

// The statement's failure: the session lost, or the defaults refused.
[[noreturn]] void failed(const QSqlDatabase &db, const QSqlQuery &q, const QString &role)
{
    if (driverSessionLost(Engine::PostgreSQL, db))
        throw DbError(DbError::ConnectionLost, q.lastError().text().trimmed());
    refuse(role);
}

} // namespace

bool clearReaching(QSqlDatabase &db, const QString &role, bool again)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kReaching)) || !q.next())
        failed(db, q, role);
    const bool found = q.value(0).toLongLong() > 0;
    q.finish();
    if (!found)
        return false;
    if (again)
        refuse(role);
    if (!q.exec(QString::fromLatin1(kClear)))
        failed(db, q, role);
    return true;
}

} // namespace ly::RoleDefaults
