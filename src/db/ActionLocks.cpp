#include "ActionLocks.h"

#include "Connection.h"
#include "DbError.h"
#include "RoleName.h"

namespace ly::ActionLocks {

void install(Connection &conn, const QString &role)
{
    if (conn.engine() != Engine::PostgreSQL)
        return;
    if (!role.isEmpty() && !isValidRoleName(role))
        throw DbError(DbError::Other, QStringLiteral("invalid role name"));
    QStringList keys;
    for (const long long key : kKeys)
        keys << QString::number(key);
    // Held to the end of the caller's transaction, waited for within its
    // lock timeout, as the server's own function would be; a key that is not
    // the program's is refused, so that however often the login calls it, it
    // holds one lock for each of the program's keys at most.
    conn.executeDirect(QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_action_lock(action bigint) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
BEGIN
    IF action IS NULL OR NOT action = ANY (ARRAY[%1]::bigint[]) THEN
        RAISE EXCEPTION 'no action of the program locks %', action;
    END IF;
    PERFORM pg_advisory_xact_lock(action);
END
$ly$)sql")
                           .arg(keys.join(QStringLiteral(", "))));
    conn.executeDirect(QStringLiteral("REVOKE ALL ON FUNCTION public.ly_action_lock(bigint) FROM PUBLIC"));
    if (!role.isEmpty())
        // Role names cannot be bound; only a checked name goes into the text.
        conn.executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION public.ly_action_lock(bigint) TO %1").arg(role));
}

QStringList ownersLockFunctions()
{
    // ly_action_lock's, and the marks of the login's tries in flight.
    return {QStringLiteral("pg_advisory_xact_lock(bigint)"), QStringLiteral("pg_try_advisory_xact_lock_shared(integer, integer)")};
}

} // namespace ly::ActionLocks
