#include "CommitProof.h"

#include "Connection.h"
#include "DbError.h"
#include "RoleName.h"

namespace ly::CommitProof {

void install(Connection &conn, const QString &role)
{
    if (conn.engine() != Engine::PostgreSQL)
        return;
    if (!role.isEmpty() && !isValidRoleName(role))
        throw DbError(DbError::Other, QStringLiteral("invalid role name"));
    // The caller's own session and transaction, as the server knows them;
    // the key's hash alone goes on file, so that reading the table tells no
    // session's key. Every object is named by its schema: the caller's
    // search path decides nothing here. Times in UTC: the workstations'
    // sessions run in their own zones.
    conn.executeDirect(QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_commit_mark() RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    k text := current_setting('%1', true);
BEGIN
    IF k IS NULL OR k !~ '^[0-9a-f]{32}$' THEN
        RETURN false;
    END IF;
    INSERT INTO public.xt_commitproof AS m (serverstart, pid, keyhash, xid, written)
    VALUES (extract(epoch FROM pg_postmaster_start_time()), pg_backend_pid(), encode(sha256(convert_to(k, 'UTF8')), 'hex'),
            CAST(CAST(pg_current_xact_id() AS text) AS bigint), CAST(now() AT TIME ZONE 'UTC' AS timestamp(0)))
    ON CONFLICT (serverstart, pid, keyhash) DO UPDATE SET xid = excluded.xid, written = excluded.written;
    RETURN true;
END
$ly$)sql")
                           .arg(QLatin1String(Connection::kCommitKeySetting)));
    // A day is far beyond any settle's wait: no row a lookup still asks for
    // goes. Its own transaction's commit need not reach the disk: rows a
    // crash brings back go with a later sweep.
    conn.executeDirect(QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_commit_mark_sweep() RETURNS integer
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    gone integer;
BEGIN
    PERFORM set_config('synchronous_commit', 'off', true);
    DELETE FROM public.xt_commitproof m WHERE (m.serverstart, m.pid, m.keyhash) IN (
        SELECT o.serverstart, o.pid, o.keyhash FROM public.xt_commitproof o
        WHERE o.written < CAST(now() AT TIME ZONE 'UTC' AS timestamp(0)) - interval '1 day'
        LIMIT %1 FOR UPDATE SKIP LOCKED);
    GET DIAGNOSTICS gone = ROW_COUNT;
    RETURN gone;
END
$ly$)sql")
                           .arg(kSweepRows));
    for (const QString &fn : functions()) {
        conn.executeDirect(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(fn));
        if (!role.isEmpty())
            // Role names cannot be bound; only a checked name goes into the text.
            conn.executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(fn, role));
    }
}

QStringList functions()
{
    return {QStringLiteral("public.ly_commit_mark()"), QStringLiteral("public.ly_commit_mark_sweep()")};
}

} // namespace ly::CommitProof
