#include "OperatorLogin.h"

#include "Connection.h"
#include "DbError.h"
#include "RoleName.h"

#include <algorithm>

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

// Every function runs with search_path = pg_catalog, pg_temp and names what
// is not the catalog's by its schema, operators included (mark_key, which
// the planner folds into its callers, names the catalog's too): nothing
// another role may have put in public stands in for what these mean while
// they run with the owner's rights.
QStringList functionStatements()
{
    // A nonce lives a minute: the client derives its key in well under a
    // second, and one left lying about is of no use to anyone.
    return {
        // Nobody but the owner may use the schema: the nonces, the answers
        // and the record of the tries stay unread.
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS ly_login"),
        QStringLiteral("REVOKE ALL ON SCHEMA ly_login FROM PUBLIC"),
        // Older versions kept a session's challenge and answer under the
        // server's process id, which comes round again, and replaced them in
        // place: a later session with the same id waited for a row an open
        // transaction of an earlier one held. Their rows live a minute, so
        // the tables are made anew.
        QStringLiteral(R"sql(DO $ly$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
               WHERE a.attrelid = pg_catalog.to_regclass('ly_login.challenge') AND a.attname = 'pid') THEN
        DROP TABLE ly_login.challenge;
    END IF;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
               WHERE a.attrelid = pg_catalog.to_regclass('ly_login.answer') AND a.attname = 'pid') THEN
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
        // What a check or a change found, kept for its session until the
        // statement that found it has been committed (ly_password_answer).
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.answer ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, session text NOT NULL, "
                       "answer text NOT NULL, xid xid8 NOT NULL, given timestamptz NOT NULL)"),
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
        // Every refused password tried through a login or a change, and the
        // right ones that ended refusals at their place or show that the
        // operator got in there lately, for the owner to read; the throttle
        // counts from it.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.password_try ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, operator text NOT NULL, "
                       "tried_at timestamptz NOT NULL, client_addr inet, refused boolean NOT NULL, "
                       "refused_before integer NOT NULL, waited interval NOT NULL)"),
        // Whether the operator's ceiling held the try back with every place
        // he had not got in at lately (its wait is then in `waited`).
        QStringLiteral("ALTER TABLE ly_login.password_try ADD COLUMN IF NOT EXISTS over_ceiling boolean NOT NULL "
                       "DEFAULT false"),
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
        // Replaced by versions that answer with the seconds left (their
        // results changed, which CREATE OR REPLACE cannot do).
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.take_challenge(text, text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS ly_login.standing(text, inet, timestamp with time zone)"),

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

        // Where an operator's refusals stand for a try from `addr` at `moment`,
        // counted from the record: those at this place since the last right
        // password there, and those from every place, each within
        // counted_for; and as refusals of this moment, the tries other
        // transactions hold in flight here (flight_here) and everywhere
        // (flight_all), whose outcome nobody may learn before they end. At a
        // place where his right password got in within the retention (one he
        // is known at) only the place's own count and wait apply, his own
        // refusals there included: nothing from elsewhere slows him there.
        // Elsewhere the next try may come once both waits have passed since
        // the last refusal each counts (not_before; NULL: at once);
        // over_ceiling, when the ceiling's is among them. let_in_lately: his
        // right password here is recorded within the last kLetInNoted.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.standing(op text, addr inet, moment timestamptz,
    flight_here integer, flight_all integer,
    OUT refused_here integer, OUT waited interval, OUT not_before timestamptz, OUT over_ceiling boolean,
    OUT let_in_lately boolean)
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS $ly$
WITH f AS (SELECT * FROM ly_login.figures()),
tries AS (
    SELECT t.tried_at, t.refused, t.client_addr IS NOT DISTINCT FROM addr AS here
    FROM ly_login.password_try t, f
    WHERE t.operator = op AND t.tried_at > moment - f.counted_for),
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

        // The mark of a try in flight, as a lock's first key (see mark_try):
        // the first 32 bits of a digest of the secret, the kind ('o' for the
        // operator, 'p' for the operator at a place), the transaction that
        // holds it, the lock's second key and what the kind names (the
        // operator last, so that no two of them read alike). It names all it
        // uses by its schema rather than set a search path, so that the
        // planner folds it into the statement that counts the marks instead
        // of calling it for each lock.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.mark_key(secret bytea, kind text, holder text, r bigint,
    place text, op text) RETURNS bigint
LANGUAGE sql STABLE AS $ly$
SELECT CAST(CAST('x' OPERATOR(pg_catalog.||) pg_catalog.encode(pg_catalog.substr(pg_catalog.sha256(
        secret OPERATOR(pg_catalog.||) pg_catalog.convert_to(kind OPERATOR(pg_catalog.||) '|'
        OPERATOR(pg_catalog.||) holder OPERATOR(pg_catalog.||) '|' OPERATOR(pg_catalog.||) CAST(r AS pg_catalog.text)
        OPERATOR(pg_catalog.||) '|' OPERATOR(pg_catalog.||) CASE WHEN kind OPERATOR(pg_catalog.=) 'p'
        THEN place OPERATOR(pg_catalog.||) '|' ELSE '' END OPERATOR(pg_catalog.||) op, 'UTF8')), 1, 4), 'hex')
    AS bit(32)) AS bigint)
$ly$)sql"),

        // Marks this try as in flight until its transaction ends, for the
        // operator and for the operator at this place: a shared advisory
        // lock each, its second key drawn at random and its first the
        // mark_key of it. Such a lock is only tried, never waited for: no
        // other session knows its keys before it stands, and should one hold
        // them in a mode that stands in the way, another draw is taken. A
        // session cannot let it go before its transaction ends, and the same
        // keys held by another transaction are no mark (the holder is in the
        // digest). False: no mark could be had.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.mark_try(op text, addr inet) RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    secret bytea := (SELECT s.secret FROM ly_login.mark_secret s);
    holder text := pg_current_xact_id()::xid::text;
    place text := coalesce(host(addr), '');
    kind text;
    r bigint;
    k bigint;
    marked integer := 0;
BEGIN
    IF secret IS NULL THEN
        RETURN false;
    END IF;
    FOREACH kind IN ARRAY ARRAY['o', 'p'] LOOP
        FOR attempt IN 1..3 LOOP
            r := ('x' || encode(substr(uuid_send(gen_random_uuid()), 1, 4), 'hex'))::bit(32)::bigint;
            k := ly_login.mark_key(secret, kind, holder, r, place, op);
            IF pg_try_advisory_xact_lock_shared((k - CASE WHEN k >= 2147483648 THEN 4294967296 ELSE 0 END)::integer,
                                                (r - CASE WHEN r >= 2147483648 THEN 4294967296 ELSE 0 END)::integer) THEN
                marked := marked + 1;
                EXIT;
            END IF;
        END LOOP;
    END LOOP;
    RETURN marked = 2;
END
$ly$)sql"),

        // The tries of the operator that other transactions hold in flight
        // (their marks, as the server's lock table shows them): at this
        // place, and at every place. This transaction's own are not among
        // them: what it tried before is in the record it sees.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.tries_in_flight(op text, addr inet,
    OUT here integer, OUT everywhere integer)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    secret bytea := (SELECT s.secret FROM ly_login.mark_secret s);
    mine xid := pg_current_xact_id()::xid;
    place text := coalesce(host(addr), '');
BEGIN
    -- The lock table read once: one moment's view of it.
    WITH locks AS MATERIALIZED (
        SELECT l.locktype, l.database, l.classid, l.objid, l.objsubid, l.transactionid, l.virtualtransaction, l.mode
        FROM pg_locks l WHERE l.granted AND l.locktype IN ('advisory', 'transactionid')),
    held AS (
        SELECT DISTINCT a.virtualtransaction, a.classid::bigint AS k, a.objid::bigint AS r,
               x.transactionid::text AS holder
        FROM locks a JOIN locks x ON x.virtualtransaction = a.virtualtransaction
        WHERE a.locktype = 'advisory' AND a.objsubid = 2 AND a.mode = 'ShareLock'
          AND a.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
          AND x.locktype = 'transactionid' AND x.mode = 'ExclusiveLock' AND x.transactionid <> mine)
    SELECT count(*) FILTER (WHERE h.k = ly_login.mark_key(secret, 'p', h.holder, h.r, place, op))::integer,
           count(*) FILTER (WHERE h.k = ly_login.mark_key(secret, 'o', h.holder, h.r, place, op))::integer
    INTO here, everywhere
    FROM held h;
END
$ly$)sql"),

        // The whole seconds from `moment` until `due`, at least one.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.seconds_until(due timestamptz, moment timestamptz) RETURNS integer
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $ly$
SELECT greatest(1, ceil(extract(epoch FROM coalesce(due, moment) - moment)))::integer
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

        // The session's nonce, taken out whatever follows, then the proof
        // checked: valid, for this operator, and his password still the one
        // the challenge read. A try before the time his refusals set
        // (standing) is refused at once with the seconds left, its proof not
        // compared and nothing recorded. From its nonce on a try is marked in
        // flight until its transaction ends (mark_try), and it counts the
        // marks of the others as refusals of this moment: tries at once, or
        // held in transactions kept open, are compared no faster than one
        // after the other would be, whatever their number. The marks are read
        // before the record, in a statement of their own: a try that ends
        // meanwhile is in the record by then (a transaction is seen committed
        // before its locks go). Under a snapshot older than the statement the
        // record would miss the refusals of tries that have ended: a try
        // runs under read committed only. Nothing here waits, nor holds what
        // another try could wait for. A compared try is recorded when it is
        // refused, or when it is right and ends refusals at its place or is
        // his first there for a while.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.take_challenge(code text, proof text,
    OUT stored text, OUT key bytea, OUT nonce bytea, OUT operator text, OUT wait_seconds integer)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(false);
    pending ly_login.challenge%ROWTYPE;
    addr inet := inet_client_addr();
    moment timestamptz := clock_timestamp();
    flight record;
    standing record;
    parts record;
    matched boolean;
BEGIN
    IF current_setting('transaction_isolation') <> 'read committed' THEN
        RAISE EXCEPTION 'a password is checked only under read committed';
    END IF;
    WITH taken AS (
        DELETE FROM ly_login.challenge c WHERE c.id IN (
            SELECT o.id FROM ly_login.challenge o WHERE o.session = me FOR UPDATE SKIP LOCKED)
        RETURNING c.*)
    SELECT * INTO pending FROM taken ORDER BY taken.id DESC LIMIT 1;
    IF NOT FOUND OR code IS NULL OR proof IS NULL OR proof !~ '^[0-9a-f]{64}$'
       OR pending.asked < moment - interval '1 minute'
       OR pending.operator::public.citext OPERATOR(public.<>) code::public.citext THEN
        RETURN;
    END IF;
    IF NOT ly_login.mark_try(pending.operator, addr) THEN
        wait_seconds := 1;
        RETURN;
    END IF;
    SELECT * INTO flight FROM ly_login.tries_in_flight(pending.operator, addr);
    SELECT * INTO standing FROM ly_login.standing(pending.operator, addr, moment, flight.here, flight.everywhere);
    IF standing.not_before > moment THEN
        wait_seconds := ly_login.seconds_until(standing.not_before, moment);
        RETURN;
    END IF;
    SELECT * INTO parts FROM ly_login.stored_parts(pending.stored);
    matched := parts.key IS NOT NULL AND ly_login.hmac_sha256(parts.key, pending.nonce) = decode(proof, 'hex');
    IF NOT matched OR standing.refused_here > 0 OR NOT standing.let_in_lately THEN
        INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, refused_before, waited, over_ceiling)
        VALUES (pending.operator, moment, addr, NOT matched, standing.refused_here, standing.waited,
                standing.over_ceiling);
    END IF;
    IF NOT matched THEN
        RETURN;
    END IF;
    stored := pending.stored;
    key := parts.key;
    nonce := pending.nonce;
    operator := pending.operator;
END
$ly$)sql"),

        // Kept for this session, with the transaction that found it.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.give_answer(answer text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(true);
BEGIN
    DELETE FROM ly_login.answer a WHERE a.id IN (
        SELECT o.id FROM ly_login.answer o WHERE o.session = me FOR UPDATE SKIP LOCKED);
    INSERT INTO ly_login.answer (session, answer, xid, given)
    VALUES (me, answer, pg_current_xact_id(), clock_timestamp());
END
$ly$)sql"),

        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_check(code text, proof text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    proved record;
BEGIN
    SELECT * INTO proved FROM ly_login.take_challenge(code, proof);
    IF proved.wait_seconds IS NOT NULL THEN
        PERFORM ly_login.give_answer('wait ' || proved.wait_seconds::text);
        RETURN;
    END IF;
    PERFORM ly_login.give_answer(CASE WHEN proved.operator IS NOT NULL AND EXISTS (
        SELECT 1 FROM public.gy_czygl o
        WHERE o.czybm OPERATOR(public.=) proved.operator::public.citext
          AND coalesce(o.czmm::text, '') = coalesce(proved.stored, '')) THEN 'matched' ELSE 'refused' END);
END
$ly$)sql"),

        // The new hash as the client's HashPassword writes it; stored only
        // while the row holds what the challenge read.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_store(code text, proof text,
    new_rounds integer, new_salt text, masked_key text, changed_on date) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    proved record;
    mask bytea;
    fresh_key bytea;
BEGIN
    IF new_rounds IS NULL OR new_rounds < 1 OR new_rounds > 10000000
       OR new_salt IS NULL OR new_salt !~ '^([0-9a-f]{2}){8,48}$'
       OR masked_key IS NULL OR masked_key !~ '^[0-9a-f]{64}$' THEN
        RAISE EXCEPTION 'the new password hash is not of the form this system writes';
    END IF;
    SELECT * INTO proved FROM ly_login.take_challenge(code, proof);
    IF proved.wait_seconds IS NOT NULL THEN
        PERFORM ly_login.give_answer('wait ' || proved.wait_seconds::text);
        RETURN;
    END IF;
    IF proved.operator IS NULL THEN
        PERFORM ly_login.give_answer('refused');
        RETURN;
    END IF;
    mask := ly_login.hmac_sha256(proved.key, convert_to('lanyue new key', 'UTF8') || proved.nonce);
    fresh_key := decode(masked_key, 'hex');
    FOR i IN 0..31 LOOP
        fresh_key := set_byte(fresh_key, i, get_byte(fresh_key, i) # get_byte(mask, i));
    END LOOP;
    UPDATE public.gy_czygl o
    SET czmm = 'pbkdf2$sha256$' || new_rounds::text || '$' || translate(encode(decode(new_salt, 'hex'), 'base64'), E'\n', '')
               || '$' || translate(encode(fresh_key, 'base64'), E'\n', ''),
        xgrq = coalesce(changed_on, o.xgrq)
    WHERE o.czybm OPERATOR(public.=) proved.operator::public.citext
      AND coalesce(o.czmm::text, '') = coalesce(proved.stored, '');
    PERFORM ly_login.give_answer(CASE WHEN FOUND THEN 'stored' ELSE 'changed' END);
END
$ly$)sql"),

        // The answer of this session's last check or change, once (and only
        // once) the statement that found it has been committed: a session
        // that rolls its try back, with the refusal it recorded, learns nothing.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_answer() RETURNS text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    me text := ly_login.session_key(false);
    kept ly_login.answer%ROWTYPE;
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
    RETURN kept.answer;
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

// The functions the workstations call; everything else of the login is the owner's alone.
const char *const kEntryPoints[] = {
    "public.ly_password_challenge(text)",
    "public.ly_password_check(text, text)",
    "public.ly_password_store(text, text, integer, text, text, date)",
    "public.ly_password_answer()",
    "public.ly_lock_operator(text)",
};
const char *const kInternal[] = {
    "ly_login.hmac_sha256(bytea, bytea)",
    "ly_login.stored_parts(text)",
    "ly_login.wait_for(integer, integer, interval, interval)",
    "ly_login.figures()",
    "ly_login.standing(text, inet, timestamp with time zone, integer, integer)",
    "ly_login.mark_key(bytea, text, text, bigint, text, text)",
    "ly_login.mark_try(text, inet)",
    "ly_login.tries_in_flight(text, inet)",
    "ly_login.session_key(boolean)",
    "ly_login.seconds_until(timestamp with time zone, timestamp with time zone)",
    "ly_login.sweep()",
    "ly_login.take_challenge(text, text)",
    "ly_login.give_answer(text)",
};
const char *const kTables[] = {
    "ly_login.challenge", "ly_login.answer", "ly_login.password_try", "ly_login.throttle", "ly_login.mark_secret",
};

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray fromHex(const QVariant &v)
{
    return QByteArray::fromHex(v.toString().toLatin1());
}

} // namespace

bool passwordsOnServer(const Connection &conn)
{
    return conn.engine() == Engine::PostgreSQL;
}

std::optional<Challenge> challenge(Connection &conn, const QString &operatorCode)
{
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT scheme, rounds, salt, key_bytes, nonce FROM public.ly_password_challenge(CAST(? AS text))"),
        {operatorCode.trimmed()});
    if (rs.eof())
        return std::nullopt;
    Challenge c;
    const QString scheme = rs.text(u"scheme");
    if (scheme == u"legacy") {
        c.scheme = Challenge::Legacy;
    } else if (scheme == u"pbkdf2-sha256") {
        c.scheme = Challenge::Pbkdf2Sha256;
        c.iterations = rs.toInt(u"rounds");
        c.salt = fromHex(rs.at(0, u"salt"));
        c.keyBytes = rs.toInt(u"key_bytes");
    }
    c.nonce = fromHex(rs.at(0, u"nonce"));
    return c;
}

namespace {

// What the last check or change of this session found, read once its
// statement has been committed; the seconds left when it came too early.
QString answer(Connection &conn, int *waitSeconds)
{
    const QString said = conn.scalar(QStringLiteral("SELECT public.ly_password_answer()")).toString();
    *waitSeconds = 0;
    if (said.startsWith(u"wait ")) {
        *waitSeconds = std::max(1, QStringView(said).mid(5).toInt());
        return QStringLiteral("wait");
    }
    return said;
}

} // namespace

ProofAnswer verify(Connection &conn, const QString &operatorCode, const QByteArray &proof)
{
    conn.scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"),
                {operatorCode.trimmed(), hex(proof)});
    ProofAnswer a;
    a.matched = answer(conn, &a.waitSeconds) == u"matched";
    return a;
}

ChangeAnswer change(Connection &conn, const QString &operatorCode, const QByteArray &proof, int iterations,
                    const QByteArray &salt, const QByteArray &maskedKey, const QDate &changedOn)
{
    conn.scalar(QStringLiteral("SELECT public.ly_password_store(CAST(? AS text), CAST(? AS text), CAST(? AS integer), "
                               "CAST(? AS text), CAST(? AS text), CAST(? AS date))"),
                {operatorCode.trimmed(), hex(proof), iterations, hex(salt), hex(maskedKey),
                 changedOn.isValid() ? QVariant(changedOn) : QVariant()});
    ChangeAnswer a;
    const QString said = answer(conn, &a.waitSeconds);
    if (said == u"stored")
        a.outcome = ChangeOutcome::Stored;
    else if (said == u"changed")
        a.outcome = ChangeOutcome::ChangedMeanwhile;
    else if (a.waitSeconds > 0)
        a.outcome = ChangeOutcome::TooEarly;
    return a;
}

bool lockOperatorRow(Connection &conn, const QString &operatorCode)
{
    if (!passwordsOnServer(conn))
        return conn.scalar(QStringLiteral("SELECT 1 FROM Gy_Czygl WHERE czybm = ?"), {operatorCode.trimmed()}).isValid();
    return conn.scalar(QStringLiteral("SELECT public.ly_lock_operator(CAST(? AS text))"), {operatorCode.trimmed()}).toBool();
}

void install(Connection &conn, const QString &role)
{
    if (!passwordsOnServer(conn))
        return;
    if (!role.isEmpty() && !isValidRoleName(role))
        throw DbError(DbError::Other, QStringLiteral("invalid role name"));
    for (const QString &stmt : functionStatements())
        conn.executeDirect(stmt);
    for (const char *fn : kInternal)
        conn.executeDirect(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(QLatin1String(fn)));
    for (const char *fn : kEntryPoints)
        conn.executeDirect(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(QLatin1String(fn)));
    if (role.isEmpty())
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA ly_login FROM %1").arg(role));
    for (const char *table : kTables)
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(QLatin1String(table), role));
    for (const char *fn : kEntryPoints)
        conn.executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(QLatin1String(fn), role));
}

} // namespace ly::OperatorLogin
