#include "OperatorLoginFunctions.h"

namespace ly::OperatorLogin {

namespace {

// The owner's figures for the throttle until he sets others in
// ly_login.throttle: 5 refusals in a row at one place are free, then each
// further try there must come 1 second after the last refusal, doubling with
// each refusal up to a minute; 50 refusals of one operator from all places
// together slow every place alike. A refusal counts for an hour; the record
// of the tries keeps them 90 days.
constexpr int kFreeTries = 5;
const char *const kFirstDelay = "1 second";
const char *const kLongestDelay = "1 minute";
const char *const kCountedFor = "1 hour";
constexpr int kOperatorCeiling = 50;
const char *const kKeptFor = "90 days";

// How many old rows a cleanup deletes at most: the cleanups run at every
// challenge, so a backlog shrinks by this much per login while no login
// ever pays for all of it at once.
constexpr int kSweepRows = 100;

// A right password that ends no refusals is recorded when the operator's
// last one at its place is older than this: enough to show, for the whole
// retention, the places he gets in at, at one row a day each.
const char *const kLetInNoted = "1 day";

// The tables, and what older versions made brought to this form.
QStringList tableStatements()
{
    return {
        // Nobody but the owner may use the schema: the nonces, the answers
        // and the record of the tries stay unread.
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS ly_login"),
        QStringLiteral("REVOKE ALL ON SCHEMA ly_login FROM PUBLIC"),
        // Older versions kept a session's challenge and answer under the
        // server's process id, which comes round again, and replaced them in
        // place; later ones kept in the answer what the check had already
        // found. Their rows live a minute, so the tables are made anew.
        QStringLiteral(R"sql(DO $ly$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
               WHERE a.attrelid = pg_catalog.to_regclass('ly_login.challenge') AND a.attname = 'pid') THEN
        DROP TABLE ly_login.challenge;
    END IF;
    IF pg_catalog.to_regclass('ly_login.answer') IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                       WHERE a.attrelid = pg_catalog.to_regclass('ly_login.answer') AND a.attname = 'try_id') THEN
        DROP TABLE ly_login.answer;
    END IF;
END
$ly$)sql"),
        // A row for each challenge, under its session's key (session_key);
        // only that session ever takes it, and a later challenge or check of
        // the session adds a row rather than changing one, so that nothing
        // another session holds stands in its way.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.challenge ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, session text NOT NULL, "
                       "operator text NOT NULL, stored text, nonce bytea NOT NULL, asked timestamptz NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS challenge_session ON ly_login.challenge (session)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS challenge_asked ON ly_login.challenge (asked)"),
        QStringLiteral("REVOKE ALL ON ly_login.challenge FROM PUBLIC"),
        // What a check or a change left for its session's answer, with the
        // transaction that left it: an answer already given (`answer`: the
        // try came too early, or was no try), or the try it put on file
        // (`try_id`) with what comparing it takes, and for a change the new
        // hash's parts. ly_password_answer takes it once that transaction has
        // been committed.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.answer ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, session text NOT NULL, "
                       "xid xid8 NOT NULL, given timestamptz NOT NULL, answer text, try_id bigint, operator text, "
                       "stored text, nonce bytea, proof bytea, note_right boolean, new_rounds integer, new_salt bytea, "
                       "masked_key bytea, changed_on date)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS answer_session ON ly_login.answer (session)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS answer_given ON ly_login.answer (given)"),
        QStringLiteral("REVOKE ALL ON ly_login.answer FROM PUBLIC"),
        // Older versions counted refusals in a row per operator here, whose
        // row every try of the operator waited for; the record of the tries
        // counts them now, per place.
        QStringLiteral("DROP TABLE IF EXISTS ly_login.streak"),
        // Older versions gave a try a turn per operator and place by a row
        // lock, which the caller's transaction held for as long as it liked;
        // tries now count from the record alone.
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.take_turn(text, text)"),
        QStringLiteral("DROP TABLE IF EXISTS ly_login.try_turn"),
        // Every try compared through a login or a change, the refused ones,
        // and the right ones that ended refusals at their place or show that
        // the operator got in there lately, for the owner to read; the
        // throttle counts from it. A try is put on file as a refusal before
        // it is compared (`pending` until its answer is taken).
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.password_try ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, operator text NOT NULL, "
                       "tried_at timestamptz NOT NULL, client_addr inet, refused boolean NOT NULL, "
                       "refused_before integer NOT NULL, waited interval NOT NULL)"),
        // Whether the operator's ceiling held the try back with every place
        // he had not got in at lately (its wait is then in `waited`).
        QStringLiteral("ALTER TABLE ly_login.password_try ADD COLUMN IF NOT EXISTS over_ceiling boolean NOT NULL "
                       "DEFAULT false"),
        QStringLiteral("ALTER TABLE ly_login.password_try ADD COLUMN IF NOT EXISTS pending boolean NOT NULL DEFAULT false"),
        // The server process of the session that put the try on file.
        QStringLiteral("ALTER TABLE ly_login.password_try ADD COLUMN IF NOT EXISTS holder integer"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS password_try_operator ON ly_login.password_try (operator, tried_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS password_try_tried_at ON ly_login.password_try (tried_at)"),
        // The right passwords alone: where an operator got in within the
        // retention, however many refusals of his the record keeps.
        QStringLiteral("CREATE INDEX IF NOT EXISTS password_try_let_in ON ly_login.password_try (operator, tried_at) "
                       "WHERE NOT refused"),
        QStringLiteral("REVOKE ALL ON ly_login.password_try FROM PUBLIC"),
        // The owner's figures for the throttle; an upgrade keeps the ones set
        // and adds the figures older versions did not have.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.throttle ("
                       "only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row), free_tries integer NOT NULL, "
                       "first_delay interval NOT NULL, longest_delay interval NOT NULL)"),
        QStringLiteral("ALTER TABLE ly_login.throttle ADD COLUMN IF NOT EXISTS counted_for interval NOT NULL "
                       "DEFAULT interval '%1'").arg(QLatin1String(kCountedFor)),
        QStringLiteral("ALTER TABLE ly_login.throttle ADD COLUMN IF NOT EXISTS operator_ceiling integer NOT NULL "
                       "DEFAULT %1").arg(kOperatorCeiling),
        QStringLiteral("ALTER TABLE ly_login.throttle ADD COLUMN IF NOT EXISTS kept_for interval NOT NULL "
                       "DEFAULT interval '%1'").arg(QLatin1String(kKeptFor)),
        QStringLiteral("REVOKE ALL ON ly_login.throttle FROM PUBLIC"),
        QStringLiteral("INSERT INTO ly_login.throttle (free_tries, first_delay, longest_delay) VALUES (%1, '%2', '%3') "
                       "ON CONFLICT (only_row) DO NOTHING")
            .arg(kFreeTries)
            .arg(QLatin1String(kFirstDelay), QLatin1String(kLongestDelay)),
        // The key of the marks that tries in flight hold (mark_try): made once,
        // read by the owner's functions alone, so that no other session can
        // make a mark that counts, nor know one before it is taken.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.mark_secret ("
                       "only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row), secret bytea NOT NULL)"),
        QStringLiteral("REVOKE ALL ON ly_login.mark_secret FROM PUBLIC"),
        QStringLiteral("INSERT INTO ly_login.mark_secret (secret) "
                       "VALUES (uuid_send(gen_random_uuid()) || uuid_send(gen_random_uuid())) ON CONFLICT (only_row) DO NOTHING"),
        // Older versions recorded every right password: of those that ended
        // no refusals, one a day at each place is enough to show where the
        // operator gets in, and the rest go; so does what is past the
        // retention, at once here (the admin's run) rather than a little at
        // each login.
        QStringLiteral("DELETE FROM ly_login.password_try t WHERE NOT t.refused AND t.refused_before = 0 AND EXISTS ("
                       "SELECT 1 FROM ly_login.password_try l WHERE l.operator = t.operator AND NOT l.refused "
                       "AND l.client_addr IS NOT DISTINCT FROM t.client_addr AND l.tried_at > t.tried_at "
                       "AND l.tried_at <= t.tried_at + interval '%1')").arg(QLatin1String(kLetInNoted)),
        QStringLiteral("DELETE FROM ly_login.password_try t USING ly_login.throttle h "
                       "WHERE t.tried_at < clock_timestamp() - greatest(h.kept_for, h.counted_for)"),
        // The functions that give answers in one statement are gone: an
        // answer read before its statement was committed could be rolled
        // back with the refusal it recorded.
        QStringLiteral("DROP FUNCTION IF EXISTS public.ly_password_verify(text, text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS public.ly_password_change(text, text, integer, text, text, date)"),
        // Replaced: by versions that answer with the seconds left (their
        // results changed, which CREATE OR REPLACE cannot do), and by the
        // ones that put a try on file before it is compared (the compare
        // moved to the answer) and mark it by its session rather than its
        // transaction.
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.take_challenge(text, text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.give_answer(text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.standing(text, inet, timestamp with time zone)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.mark_key(bytea, text, text, bigint, text, text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.standing(text, inet, timestamp with time zone, integer, integer)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.tries_in_flight(text, inet)"),
    };
}

// What the throttle counts with: the figures, the record's standing, and the
// marks of the tries in flight.
QStringList throttleStatements()
{
    return {
        // The wait after `refusals` refused passwords: none for the first
        // free_tries, then first_delay, doubling with each further refusal
        // up to longest_delay.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.wait_for(refusals integer, free_tries integer,
    first_delay interval, longest_delay interval) RETURNS interval
LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $ly$
SELECT CASE WHEN refusals < free_tries THEN interval '0'
            ELSE least(longest_delay, first_delay * power(2.0, least(refusals - free_tries, 40))) END
$ly$)sql"),

        // The owner's figures, or this version's where the row is gone.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.figures(OUT free_tries integer, OUT first_delay interval,
    OUT longest_delay interval, OUT counted_for interval, OUT operator_ceiling integer, OUT kept_for interval)
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $ly$
SELECT coalesce(t.free_tries, %1), coalesce(t.first_delay, interval '%2'), coalesce(t.longest_delay, interval '%3'),
       coalesce(t.counted_for, interval '%4'), coalesce(t.operator_ceiling, %5), coalesce(t.kept_for, interval '%6')
FROM (VALUES (true)) d (only_row) LEFT JOIN ly_login.throttle t ON t.only_row
$ly$)sql")
            .arg(kFreeTries)
            .arg(QLatin1String(kFirstDelay), QLatin1String(kLongestDelay), QLatin1String(kCountedFor))
            .arg(kOperatorCeiling)
            .arg(QLatin1String(kKeptFor)),

        // Where an operator's refusals stand for a try from `addr` at `moment`,
        // counted from the record: those at this place since the last right
        // password there, and those from every place, each within
        // counted_for; and as refusals of this moment, the tries other
        // transactions hold in flight here (flight_here) and everywhere
        // (flight_all), whose outcome nobody may learn before they end. A try
        // on file whose answer has not been taken is a refusal like any
        // other; one that another transaction put on file after `moment` (it
        // was in flight a moment ago) counts as of `moment`; and those of the
        // sessions with a try in flight (`holders`) count in that one: of a
        // session's tries not answered yet only its last can ever be (the
        // answer is kept for its last check alone), and one that has just
        // ended is in the record and still among the marks read before it. At a place where
        // his right password got in within the retention (one he is known
        // at) only the place's own count and wait apply, his own refusals
        // there included: nothing from elsewhere slows him there. Elsewhere
        // the next try may come once both waits have passed since the last
        // refusal each counts (not_before; NULL: at once); over_ceiling, when
        // the ceiling's is among them. let_in_lately: his right password here
        // is recorded within the last kLetInNoted.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.standing(op text, addr inet, moment timestamptz,
    flight_here integer, flight_all integer, holders integer[],
    OUT refused_here integer, OUT waited interval, OUT not_before timestamptz, OUT over_ceiling boolean,
    OUT let_in_lately boolean)
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $ly$
WITH f AS (SELECT * FROM ly_login.figures()),
tries AS (
    SELECT least(t.tried_at, moment) AS tried_at, t.refused, t.client_addr IS NOT DISTINCT FROM addr AS here
    FROM ly_login.password_try t, f
    WHERE t.operator = op AND t.tried_at > moment - f.counted_for
      AND NOT (t.pending AND t.holder = ANY (holders))),
ended AS (SELECT coalesce(max(tried_at), '-infinity') AS since FROM tries WHERE here AND NOT refused),
counted AS (
    SELECT count(*) FILTER (WHERE here AND tried_at > ended.since)::integer + flight_here AS here_n,
           greatest(max(tried_at) FILTER (WHERE here AND tried_at > ended.since),
                    CASE WHEN flight_here > 0 THEN moment END) AS here_last,
           count(*)::integer + flight_all AS all_n,
           greatest(max(tried_at), CASE WHEN flight_all > 0 THEN moment END) AS all_last
    FROM tries, ended WHERE refused),
let_in AS (
    SELECT max(t.tried_at) AS last_in FROM ly_login.password_try t, f
    WHERE t.operator = op AND NOT t.refused AND t.client_addr IS NOT DISTINCT FROM addr
      AND t.tried_at > moment - greatest(f.kept_for, f.counted_for)),
waits AS (
    SELECT c.*, l.last_in, l.last_in IS NOT NULL AS known,
           ly_login.wait_for(c.here_n, f.free_tries, f.first_delay, f.longest_delay) AS here_wait,
           ly_login.wait_for(c.all_n, f.operator_ceiling, f.first_delay, f.longest_delay) AS all_wait
    FROM counted c, let_in l, f)
SELECT here_n,
       CASE WHEN known THEN here_wait ELSE greatest(here_wait, all_wait) END,
       CASE WHEN known THEN here_last + here_wait ELSE greatest(here_last + here_wait, all_last + all_wait) END,
       NOT known AND all_wait > interval '0',
       coalesce(last_in > moment - interval '%1', false)
FROM waits
$ly$)sql")
            .arg(QLatin1String(kLetInNoted)),

        // A key of the marks (see mark_try), 32 bits of a digest of the
        // secret and what the key names: the kind ('t' for the tag every
        // mark carries as its first key, 'o' for the operator, 'p' for the
        // operator at a place), the session that holds it (its process id),
        // the place (empty but for 'p') and the operator (last, so that no
        // two of them read alike). It names all it uses by its schema rather than set
        // a search path, so that the planner folds it into the statement that
        // counts the marks instead of calling it for each lock.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.mark_key(secret bytea, kind text, holder text, place text,
    op text) RETURNS bigint
LANGUAGE sql STABLE AS $ly$
SELECT CAST(CAST('x' OPERATOR(pg_catalog.||) pg_catalog.encode(pg_catalog.substr(pg_catalog.sha256(
        secret OPERATOR(pg_catalog.||) pg_catalog.convert_to(kind OPERATOR(pg_catalog.||) '|'
        OPERATOR(pg_catalog.||) holder OPERATOR(pg_catalog.||) '|' OPERATOR(pg_catalog.||) place
        OPERATOR(pg_catalog.||) '|' OPERATOR(pg_catalog.||) op, 'UTF8')), 1, 4), 'hex') AS bit(32)) AS bigint)
$ly$)sql"),

        // Marks this session's try as in flight until its transaction ends,
        // for the operator and for the operator at this place: a shared
        // advisory lock each, its first key the tag, its second the mark_key
        // of it. Such a lock is only tried, never waited for: no other session
        // knows its keys before it stands, and the same keys held by another
        // session are no mark (the holder is in the digest). A transaction
        // marks one try at most (take_try): taken again, a mark adds nothing
        // to the lock table, and a session holds none between two tries.
        // False: the keys are held in a mode that stands in the way (a
        // session that may take advisory locks of its own, on a server
        // where they were not taken from PUBLIC, and saw them), and the try
        // waits a second.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.mark_try(op text, addr inet) RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    secret bytea := (SELECT s.secret FROM ly_login.mark_secret s);
    holder text := pg_backend_pid()::text;
    place text := coalesce(host(addr), '');
    tag bigint;
    k bigint;
    kind text;
BEGIN
    IF secret IS NULL THEN
        RETURN false;
    END IF;
    tag := ly_login.mark_key(secret, 't', '', '', '');
    FOREACH kind IN ARRAY ARRAY['o', 'p'] LOOP
        k := ly_login.mark_key(secret, kind, holder, CASE WHEN kind = 'p' THEN place ELSE '' END, op);
        IF NOT pg_try_advisory_xact_lock_shared(
                (tag - CASE WHEN tag >= 2147483648 THEN 4294967296 ELSE 0 END)::integer,
                (k - CASE WHEN k >= 2147483648 THEN 4294967296 ELSE 0 END)::integer) THEN
            RETURN false;
        END IF;
    END LOOP;
    RETURN true;
END
$ly$)sql"),

        // The tries of the operator that other sessions hold in flight (their
        // marks, as the server's lock table shows them), one for each
        // transaction however many marks it holds: at this place, and at
        // every place, and the sessions that hold them. The lock table is read once, and only the locks that
        // carry the tag are looked at further, against keys made once for
        // each session that holds some: however many locks the server
        // holds, they cost the count a comparison or two each. This
        // session's own are not among them: what it tried before is in the
        // record it sees.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.in_flight(op text, addr inet,
    OUT here integer, OUT everywhere integer, OUT holders integer[])
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    secret bytea := (SELECT s.secret FROM ly_login.mark_secret s);
    place text := coalesce(host(addr), '');
    tag bigint;
BEGIN
    here := 0;
    everywhere := 0;
    holders := ARRAY[]::integer[];
    IF secret IS NULL THEN
        RETURN;
    END IF;
    tag := ly_login.mark_key(secret, 't', '', '', '');
    WITH tagged AS MATERIALIZED (
        SELECT l.pid, l.virtualtransaction, l.objid::bigint AS k
        FROM pg_locks l
        WHERE l.locktype = 'advisory' AND l.objsubid = 2 AND l.granted AND l.mode = 'ShareLock'
          AND l.classid::bigint = tag AND l.pid <> pg_backend_pid()
          AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())),
    -- The keys a session's marks would have, made once for each session.
    due AS MATERIALIZED (
        SELECT h.pid, ly_login.mark_key(secret, 'p', h.pid::text, place, op) AS at_place,
               ly_login.mark_key(secret, 'o', h.pid::text, '', op) AS of_operator
        FROM (SELECT DISTINCT t.pid FROM tagged t) h)
    SELECT count(DISTINCT t.virtualtransaction) FILTER (WHERE t.k = d.at_place)::integer,
           count(DISTINCT t.virtualtransaction) FILTER (WHERE t.k = d.of_operator)::integer,
           coalesce(array_agg(DISTINCT t.pid) FILTER (WHERE t.k = d.of_operator), ARRAY[]::integer[])
    INTO here, everywhere, holders
    FROM tagged t JOIN due d ON d.pid = t.pid;
END
$ly$)sql"),

        // The whole seconds from `moment` until `due`, at least one.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.seconds_until(due timestamptz, moment timestamptz) RETURNS integer
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $ly$
SELECT greatest(1, ceil(extract(epoch FROM coalesce(due, moment) - moment)))::integer
$ly$)sql"),
    };
}

// The login's own functions.
QStringList loginStatements()
{
    return {
        // HMAC-SHA256 (RFC 2104) on the server's own sha256(), so that no
        // extension (pgcrypto) need be installed.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.hmac_sha256(k bytea, msg bytea) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    padded bytea := CASE WHEN length(k) > 64 THEN sha256(k) ELSE k END;
    inner_key bytea;
    outer_key bytea;
BEGIN
    padded := padded || decode(repeat('00', 64 - length(padded)), 'hex');
    inner_key := padded;
    outer_key := padded;
    FOR i IN 0..63 LOOP
        inner_key := set_byte(inner_key, i, get_byte(padded, i) # 54);
        outer_key := set_byte(outer_key, i, get_byte(padded, i) # 92);
    END LOOP;
    RETURN sha256(outer_key || sha256(inner_key || msg));
END
$ly$)sql"),

        // A stored password as the client reads it (core/Password.cpp): a
        // value that does not begin "pbkdf2$sha256$" is the old digit string,
        // which is itself the key; a hash that cannot be read matches nothing.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.stored_parts(stored text,
    OUT scheme text, OUT rounds integer, OUT salt bytea, OUT key bytea)
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    v text := btrim(coalesce(stored, ''), E' \t\n\r\f' || chr(11));
    parts text[];
BEGIN
    IF left(v, 14) <> 'pbkdf2$sha256$' THEN
        scheme := 'legacy';
        key := convert_to(v, 'UTF8');
        RETURN;
    END IF;
    scheme := 'unreadable';
    parts := string_to_array(substr(v, 15), '$');
    IF cardinality(parts) <> 3 OR parts[1] !~ '^[0-9]{1,8}$'
       OR parts[2] !~ '^[A-Za-z0-9+/]+={0,2}$' OR length(parts[2]) % 4 <> 0
       OR parts[3] !~ '^[A-Za-z0-9+/]+={0,2}$' OR length(parts[3]) % 4 <> 0 THEN
        RETURN;
    END IF;
    IF parts[1]::integer < 1 OR parts[1]::integer > 10000000 OR length(decode(parts[3], 'base64')) > 64 THEN
        RETURN;
    END IF;
    scheme := 'pbkdf2-sha256';
    rounds := parts[1]::integer;
    salt := decode(parts[2], 'base64');
    key := decode(parts[3], 'base64');
END
$ly$)sql"),

        // The key of this session's challenge and answer rows: the server's
        // process id and a random value the session keeps (the setting
        // ly_login.session) from its first challenge on, never told to
        // another. A later session never has an earlier one's, whatever
        // process id the server gives it; a value the session did not make
        // here (a default of the role or the database, which every session
        // of the shared login would start with) names another process and
        // is not taken. NULL: none yet and `make` false.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.session_key(make boolean) RETURNS text
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    mine text := pg_backend_pid()::text || ':';
    kept text := current_setting('ly_login.session', true);
BEGIN
    IF starts_with(kept, mine) AND substr(kept, length(mine) + 1) ~ '^[0-9a-f]{8}-([0-9a-f]{4}-){3}[0-9a-f]{12}$' THEN
        RETURN kept;
    END IF;
    IF NOT make THEN
        RETURN NULL;
    END IF;
    kept := mine || gen_random_uuid()::text;
    PERFORM set_config('ly_login.session', kept, false);
    RETURN kept;
END
$ly$)sql"),

        // What is past its time, a bounded number of rows each, skipping
        // rows another session holds: a cleanup never waits for a try, and
        // what one leaves locked in a transaction kept open nobody needs (a
        // session takes only its own rows of the last minute).
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.sweep() RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    f record;
BEGIN
    SELECT * INTO f FROM ly_login.figures();
    DELETE FROM ly_login.challenge c WHERE c.id IN (
        SELECT o.id FROM ly_login.challenge o WHERE o.asked < clock_timestamp() - interval '1 minute'
        LIMIT %1 FOR UPDATE SKIP LOCKED);
    DELETE FROM ly_login.answer a WHERE a.id IN (
        SELECT o.id FROM ly_login.answer o WHERE o.given < clock_timestamp() - interval '1 minute'
        LIMIT %1 FOR UPDATE SKIP LOCKED);
    DELETE FROM ly_login.password_try t WHERE t.id IN (
        SELECT o.id FROM ly_login.password_try o WHERE o.tried_at < clock_timestamp() - greatest(f.kept_for, f.counted_for)
        LIMIT %1 FOR UPDATE SKIP LOCKED);
END
$ly$)sql")
            .arg(kSweepRows),

        // How the operator's password is stored, and a nonce for this session
        // (a second challenge replaces the first). No row: no such operator.
        // The length of an old digit string is not told: it follows the
        // password's.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_challenge(code text)
RETURNS TABLE (scheme text, rounds integer, salt text, key_bytes integer, nonce text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    found_code text;
    found_stored text;
    parts record;
    me text;
    fresh bytea := uuid_send(gen_random_uuid()) || uuid_send(gen_random_uuid());
BEGIN
    SELECT o.czybm::text, o.czmm INTO found_code, found_stored
    FROM public.gy_czygl o WHERE o.czybm OPERATOR(public.=) code::public.citext;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    me := ly_login.session_key(true);
    PERFORM ly_login.sweep();
    DELETE FROM ly_login.challenge c WHERE c.id IN (
        SELECT o.id FROM ly_login.challenge o WHERE o.session = me FOR UPDATE SKIP LOCKED);
    INSERT INTO ly_login.challenge (session, operator, stored, nonce, asked)
    VALUES (me, found_code, found_stored, fresh, clock_timestamp());
    SELECT * INTO parts FROM ly_login.stored_parts(found_stored);
    scheme := parts.scheme;
    rounds := parts.rounds;
    salt := encode(parts.salt, 'hex');
    key_bytes := CASE WHEN parts.scheme = 'pbkdf2-sha256' THEN length(parts.key) END;
    nonce := encode(fresh, 'hex');
    RETURN NEXT;
END
$ly$)sql"),

        // The session's nonce, taken out whatever follows, and the try put on
        // file, as a refusal, before anything compares its proof: what a
        // check or a change does in its caller's transaction is the same
        // whether the password is right or wrong (the same rows read and
        // written, the same time taken), so that no counter, lock, timing
        // or rolling back there tells one from the other. The proof is only
        // compared by the answer, once this transaction has been committed,
        // and a try rolled back took its record with it but nothing was told.
        // A try before the time his refusals set (standing) is held back with
        // the seconds left, its proof never compared and nothing recorded.
        // Held back or not, it counts the tries of the others in flight as
        // refusals of this moment: it marks itself first (mark_try), then
        // reads the marks, then the record, so that of two tries at once each
        // sees the other, and a try that ends meanwhile is in the record by
        // then (a transaction is seen committed before its locks go). Tries
        // at once, or held in transactions kept open, are so put on file no
        // faster than one after the other would be, whatever their number;
        // one held back gives its marks back. A transaction holds one try:
        // a later one of it takes the earlier one off file (nobody can have
        // been told its answer yet), and one of another operator is refused.
        // Under a snapshot older than the statement the record would miss the
        // refusals of tries that have ended: a try runs under read committed
        // only. Nothing here waits, nor holds what another try could wait for.
        // try_id: the try on file; nothing and no wait: no try (no challenge,
        // or one of another operator, or past its minute, or a proof not of
        // the form).
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.take_try(code text, proof text,
    OUT try_id bigint, OUT operator text, OUT stored text, OUT nonce bytea, OUT note_right boolean,
    OUT wait_seconds integer)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(false);
    mine xid8 := pg_current_xact_id();
    challenged ly_login.challenge%ROWTYPE;
    earlier record;
    addr inet := inet_client_addr();
    moment timestamptz := clock_timestamp();
    flight record;
    standing record;
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'a password is checked only under read committed';
    END IF;
    WITH taken AS (
        DELETE FROM ly_login.challenge c WHERE c.id IN (
            SELECT o.id FROM ly_login.challenge o WHERE o.session = me FOR UPDATE SKIP LOCKED)
        RETURNING c.*)
    SELECT * INTO challenged FROM taken ORDER BY taken.id DESC LIMIT 1;
    IF NOT FOUND OR code IS NULL OR proof IS NULL OR proof !~ '^[0-9a-f]{64}$'
       OR challenged.asked < moment - interval '1 minute'
       OR challenged.operator::public.citext OPERATOR(public.<>) code::public.citext THEN
        RETURN;
    END IF;
    SELECT a.try_id, a.operator INTO earlier FROM ly_login.answer a
    WHERE a.session = me AND a.xid = mine AND a.try_id IS NOT NULL ORDER BY a.id DESC LIMIT 1;
    IF FOUND THEN
        IF earlier.operator IS DISTINCT FROM challenged.operator THEN
            RAISE EXCEPTION 'a transaction tries the password of one operator only';
        END IF;
        DELETE FROM ly_login.password_try t WHERE t.id = earlier.try_id;
    END IF;
    BEGIN
        IF NOT ly_login.mark_try(challenged.operator, addr) THEN
            wait_seconds := 1;
            RAISE EXCEPTION USING ERRCODE = 'LYW01';
        END IF;
        SELECT * INTO flight FROM ly_login.in_flight(challenged.operator, addr);
        SELECT * INTO standing FROM ly_login.standing(challenged.operator, addr, moment, flight.here, flight.everywhere,
                                                      flight.holders);
        IF standing.not_before > moment THEN
            wait_seconds := ly_login.seconds_until(standing.not_before, moment);
            RAISE EXCEPTION USING ERRCODE = 'LYW01';
        END IF;
    EXCEPTION WHEN SQLSTATE 'LYW01' THEN
        -- Held back: the block's marks went with it.
        RETURN;
    END;
    INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, refused_before, waited, over_ceiling,
                                       pending, holder)
    VALUES (challenged.operator, moment, addr, true, standing.refused_here, standing.waited, standing.over_ceiling, true,
            pg_backend_pid())
    RETURNING id INTO try_id;
    operator := challenged.operator;
    stored := challenged.stored;
    nonce := challenged.nonce;
    -- A right password is kept on record when it ends refusals at its place
    -- or is his first there for a while.
    note_right := standing.refused_here > 0 OR NOT standing.let_in_lately;
END
$ly$)sql"),

        // Kept for this session's answer, with the transaction that left it.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.leave_answer(answer text, try_id bigint, operator text,
    stored text, nonce bytea, proof bytea, note_right boolean, new_rounds integer, new_salt bytea, masked_key bytea,
    changed_on date) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(true);
BEGIN
    DELETE FROM ly_login.answer a WHERE a.id IN (
        SELECT o.id FROM ly_login.answer o WHERE o.session = me FOR UPDATE SKIP LOCKED);
    INSERT INTO ly_login.answer (session, xid, given, answer, try_id, operator, stored, nonce, proof, note_right,
                                 new_rounds, new_salt, masked_key, changed_on)
    VALUES (me, pg_current_xact_id(), clock_timestamp(), answer, try_id, operator, stored, nonce, proof, note_right,
            new_rounds, new_salt, masked_key, changed_on);
END
$ly$)sql"),
    };
}

// The workstations' entry points beside the challenge.
QStringList entryStatements()
{
    return {
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_check(code text, proof text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    t record;
BEGIN
    SELECT * INTO t FROM ly_login.take_try(code, proof);
    PERFORM ly_login.leave_answer(CASE WHEN t.wait_seconds IS NOT NULL THEN 'wait ' || t.wait_seconds::text
                                       WHEN t.try_id IS NULL THEN 'refused' END,
                                  t.try_id, t.operator, t.stored, t.nonce,
                                  CASE WHEN t.try_id IS NOT NULL THEN decode(proof, 'hex') END, t.note_right,
                                  NULL, NULL, NULL, NULL);
END
$ly$)sql"),

        // The new hash's parts, kept with the try; the answer stores the hash
        // as the client's HashPassword writes it, and only while the row
        // holds what the challenge read.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_store(code text, proof text,
    new_rounds integer, new_salt text, masked_key text, changed_on date) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    t record;
BEGIN
    IF new_rounds IS NULL OR new_rounds < 1 OR new_rounds > 10000000
       OR new_salt IS NULL OR new_salt !~ '^([0-9a-f]{2}){8,48}$'
       OR masked_key IS NULL OR masked_key !~ '^[0-9a-f]{64}$' THEN
        RAISE EXCEPTION 'the new password hash is not of the form this system writes';
    END IF;
    SELECT * INTO t FROM ly_login.take_try(code, proof);
    IF t.try_id IS NULL THEN
        PERFORM ly_login.leave_answer(CASE WHEN t.wait_seconds IS NOT NULL THEN 'wait ' || t.wait_seconds::text
                                           ELSE 'refused' END, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
        RETURN;
    END IF;
    PERFORM ly_login.leave_answer(NULL, t.try_id, t.operator, t.stored, t.nonce, decode(proof, 'hex'), t.note_right,
                                  new_rounds, decode(new_salt, 'hex'), decode(masked_key, 'hex'), changed_on);
END
$ly$)sql"),

        // The answer of this session's last check or change, once (and only
        // once) the transaction that left it has been committed: a session
        // that rolls its try back, with the record it made, learns nothing.
        // A try on file is compared only here, so that whatever told its
        // outcome finds it on file already: should this statement be rolled
        // back (or fail, or its reply never come), the try stays a refusal.
        // Compared, it is a refusal for good, or a right password: kept on
        // record where the check said so, otherwise taken off; a change
        // stores the new hash. A row another session holds is left as it is
        // (a refusal) rather than waited for.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_answer() RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(false);
    kept ly_login.answer%ROWTYPE;
    parts record;
    matched boolean;
    said text;
    mask bytea;
    fresh_key bytea;
BEGIN
    WITH taken AS (
        DELETE FROM ly_login.answer a WHERE a.id IN (
            SELECT o.id FROM ly_login.answer o WHERE o.session = me FOR UPDATE SKIP LOCKED)
        RETURNING a.*)
    SELECT * INTO kept FROM taken ORDER BY taken.id DESC LIMIT 1;
    IF kept.id IS NULL OR kept.given < clock_timestamp() - interval '1 minute' THEN
        RETURN NULL;
    END IF;
    IF pg_xact_status(kept.xid) IS DISTINCT FROM 'committed' THEN
        RAISE EXCEPTION 'a password check is answered only after the statement that made it has been committed';
    END IF;
    IF kept.try_id IS NULL THEN
        RETURN kept.answer;
    END IF;
    SELECT * INTO parts FROM ly_login.stored_parts(kept.stored);
    matched := parts.key IS NOT NULL AND ly_login.hmac_sha256(parts.key, kept.nonce) = kept.proof;
    IF NOT matched THEN
        said := 'refused';
    ELSIF kept.new_rounds IS NULL THEN
        said := CASE WHEN EXISTS (
            SELECT 1 FROM public.gy_czygl o
            WHERE o.czybm OPERATOR(public.=) kept.operator::public.citext
              AND coalesce(o.czmm::text, '') = coalesce(kept.stored, '')) THEN 'matched' ELSE 'refused' END;
    ELSE
        mask := ly_login.hmac_sha256(parts.key, convert_to('lanyue new key', 'UTF8') || kept.nonce);
        fresh_key := kept.masked_key;
        FOR i IN 0..31 LOOP
            fresh_key := set_byte(fresh_key, i, get_byte(fresh_key, i) # get_byte(mask, i));
        END LOOP;
        UPDATE public.gy_czygl o
        SET czmm = 'pbkdf2$sha256$' || kept.new_rounds::text || '$' || translate(encode(kept.new_salt, 'base64'), E'\n', '')
                   || '$' || translate(encode(fresh_key, 'base64'), E'\n', ''),
            xgrq = coalesce(kept.changed_on, o.xgrq)
        WHERE o.czybm OPERATOR(public.=) kept.operator::public.citext
          AND coalesce(o.czmm::text, '') = coalesce(kept.stored, '');
        said := CASE WHEN FOUND THEN 'stored' ELSE 'changed' END;
    END IF;
    IF matched AND NOT kept.note_right THEN
        DELETE FROM ly_login.password_try t WHERE t.id IN (
            SELECT o.id FROM ly_login.password_try o WHERE o.id = kept.try_id FOR UPDATE SKIP LOCKED);
    ELSE
        UPDATE ly_login.password_try t SET refused = NOT matched, pending = false WHERE t.id IN (
            SELECT o.id FROM ly_login.password_try o WHERE o.id = kept.try_id FOR UPDATE SKIP LOCKED);
    END IF;
    RETURN said;
END
$ly$)sql"),

        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_lock_operator(code text) RETURNS boolean
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
BEGIN
    PERFORM 1 FROM public.gy_czygl o WHERE o.czybm OPERATOR(public.=) code::public.citext FOR UPDATE;
    RETURN FOUND;
END
$ly$)sql"),
    };
}

} // namespace

// Every function runs with search_path = pg_catalog, pg_temp and names what
// is not the catalog's by its schema, operators included (mark_key, which
// the planner folds into its callers, names the catalog's too): nothing
// another role may have put in public stands in for what these mean while
// they run with the owner's rights.
QStringList functionStatements()
{
    return tableStatements() + throttleStatements() + loginStatements() + entryStatements();
}

QStringList entryPoints()
{
    return {
        QStringLiteral("public.ly_password_challenge(text)"),
        QStringLiteral("public.ly_password_check(text, text)"),
        QStringLiteral("public.ly_password_store(text, text, integer, text, text, date)"),
        QStringLiteral("public.ly_password_answer()"),
        QStringLiteral("public.ly_lock_operator(text)"),
    };
}

QStringList internalFunctions()
{
    return {
        QStringLiteral("ly_login.hmac_sha256(bytea, bytea)"),
        QStringLiteral("ly_login.stored_parts(text)"),
        QStringLiteral("ly_login.wait_for(integer, integer, interval, interval)"),
        QStringLiteral("ly_login.figures()"),
        QStringLiteral("ly_login.standing(text, inet, timestamp with time zone, integer, integer, integer[])"),
        QStringLiteral("ly_login.mark_key(bytea, text, text, text, text)"),
        QStringLiteral("ly_login.mark_try(text, inet)"),
        QStringLiteral("ly_login.in_flight(text, inet)"),
        QStringLiteral("ly_login.session_key(boolean)"),
        QStringLiteral("ly_login.seconds_until(timestamp with time zone, timestamp with time zone)"),
        QStringLiteral("ly_login.sweep()"),
        QStringLiteral("ly_login.take_try(text, text)"),
        QStringLiteral("ly_login.leave_answer(text, bigint, text, text, bytea, bytea, boolean, integer, bytea, bytea, date)"),
    };
}

QStringList tables()
{
    return {
        QStringLiteral("ly_login.challenge"), QStringLiteral("ly_login.answer"), QStringLiteral("ly_login.password_try"),
        QStringLiteral("ly_login.throttle"), QStringLiteral("ly_login.mark_secret"),
    };
}

} // namespace ly::OperatorLogin
