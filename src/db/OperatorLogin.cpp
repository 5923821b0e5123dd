#include "OperatorLogin.h"

#include "Connection.h"
#include "DbError.h"
#include "RoleName.h"

namespace ly::OperatorLogin {

namespace {

// How long a try waits after refusals in a row for one operator, unless
// the owner has set other figures in ly_login.throttle.
constexpr int kFreeTries = 5;
const char *const kFirstDelay = "1 second";
const char *const kLongestDelay = "1 minute";

// Every function runs with search_path = pg_catalog, pg_temp and names what
// is not the catalog's by its schema, operators included: nothing another
// role may have put in public stands in for what these mean while they run
// with the owner's rights.
QStringList functionStatements()
{
    // A nonce lives a minute: the client derives its key in well under a
    // second, and one left lying about is of no use to anyone.
    return {
        // Nobody but the owner may use the schema: the nonces, the answers
        // and the record of the tries stay unread.
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS ly_login"),
        QStringLiteral("REVOKE ALL ON SCHEMA ly_login FROM PUBLIC"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.challenge ("
                       "pid integer PRIMARY KEY, operator text NOT NULL, stored text, "
                       "nonce bytea NOT NULL, asked timestamptz NOT NULL)"),
        QStringLiteral("REVOKE ALL ON ly_login.challenge FROM PUBLIC"),
        // What a check or a change found, kept for its session until the
        // statement that found it has been committed (ly_password_answer).
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.answer ("
                       "pid integer PRIMARY KEY, answer text NOT NULL, xid xid8 NOT NULL, given timestamptz NOT NULL)"),
        QStringLiteral("REVOKE ALL ON ly_login.answer FROM PUBLIC"),
        // The refusals in a row of each operator since his last right password.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.streak ("
                       "operator text CONSTRAINT streak_pkey PRIMARY KEY, refused integer NOT NULL DEFAULT 0)"),
        QStringLiteral("REVOKE ALL ON ly_login.streak FROM PUBLIC"),
        // Every password tried through a login or a change, for the owner to read.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.password_try ("
                       "id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, operator text NOT NULL, "
                       "tried_at timestamptz NOT NULL, client_addr inet, refused boolean NOT NULL, "
                       "refused_before integer NOT NULL, waited interval NOT NULL)"),
        QStringLiteral("REVOKE ALL ON ly_login.password_try FROM PUBLIC"),
        // The owner's figures for the waits; an upgrade keeps the ones set.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ly_login.throttle ("
                       "only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row), free_tries integer NOT NULL, "
                       "first_delay interval NOT NULL, longest_delay interval NOT NULL)"),
        QStringLiteral("REVOKE ALL ON ly_login.throttle FROM PUBLIC"),
        QStringLiteral("INSERT INTO ly_login.throttle (free_tries, first_delay, longest_delay) VALUES (%1, '%2', '%3') "
                       "ON CONFLICT (only_row) DO NOTHING")
            .arg(kFreeTries)
            .arg(QLatin1String(kFirstDelay), QLatin1String(kLongestDelay)),
        // The functions that give answers in one statement are gone: an
        // answer read before its statement was committed could be rolled
        // back with the refusal it recorded.
        QStringLiteral("DROP FUNCTION IF EXISTS public.ly_password_verify(text, text)"),
        QStringLiteral("DROP FUNCTION IF EXISTS public.ly_password_change(text, text, integer, text, text, date)"),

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

        // The wait before a try, after `refusals` refused passwords in a row:
        // none for the first free_tries, then first_delay, doubling with each
        // further refusal up to longest_delay.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.wait_for(refusals integer, free_tries integer,
    first_delay interval, longest_delay interval) RETURNS interval
LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog, pg_temp AS $ly$
SELECT CASE WHEN refusals < free_tries THEN interval '0'
            ELSE least(longest_delay, first_delay * power(2.0, least(refusals - free_tries, 40))) END
$ly$)sql"),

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
    fresh bytea := uuid_send(gen_random_uuid()) || uuid_send(gen_random_uuid());
BEGIN
    SELECT o.czybm::text, o.czmm INTO found_code, found_stored
    FROM public.gy_czygl o WHERE o.czybm OPERATOR(public.=) code::public.citext;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    DELETE FROM ly_login.challenge c WHERE c.pid = pg_backend_pid() OR c.asked < clock_timestamp() - interval '1 minute';
    INSERT INTO ly_login.challenge (pid, operator, stored, nonce, asked)
    VALUES (pg_backend_pid(), found_code, found_stored, fresh, clock_timestamp());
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
        // the challenge read. Each try for an operator waits here for the one
        // before it, whichever session sent it, and then as long as his
        // refusals in a row ask (wait_for); it is recorded, refused or not,
        // with the same writes either way.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.take_challenge(code text, proof text,
    OUT stored text, OUT key bytea, OUT nonce bytea, OUT operator text)
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp SET lock_timeout = '3min' AS $ly$
DECLARE
    pending ly_login.challenge%ROWTYPE;
    parts record;
    in_a_row integer;
    pause interval;
    matched boolean;
BEGIN
    DELETE FROM ly_login.challenge c WHERE c.pid = pg_backend_pid() RETURNING c.* INTO pending;
    IF NOT FOUND OR code IS NULL OR proof IS NULL OR proof !~ '^[0-9a-f]{64}$'
       OR pending.asked < clock_timestamp() - interval '1 minute'
       OR pending.operator::public.citext OPERATOR(public.<>) code::public.citext THEN
        RETURN;
    END IF;
    INSERT INTO ly_login.streak (operator) VALUES (pending.operator) ON CONFLICT ON CONSTRAINT streak_pkey DO NOTHING;
    SELECT s.refused INTO in_a_row FROM ly_login.streak s WHERE s.operator = pending.operator FOR UPDATE;
    SELECT ly_login.wait_for(in_a_row, t.free_tries, t.first_delay, t.longest_delay) INTO pause FROM ly_login.throttle t;
    pause := coalesce(pause, ly_login.wait_for(in_a_row, %1, interval '%2', interval '%3'));
    PERFORM pg_sleep(extract(epoch FROM pause));
    SELECT * INTO parts FROM ly_login.stored_parts(pending.stored);
    matched := parts.key IS NOT NULL AND ly_login.hmac_sha256(parts.key, pending.nonce) = decode(proof, 'hex');
    UPDATE ly_login.streak s SET refused = CASE WHEN matched THEN 0 ELSE s.refused + 1 END
    WHERE s.operator = pending.operator;
    INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, refused_before, waited)
    VALUES (pending.operator, clock_timestamp(), inet_client_addr(), NOT matched, in_a_row, pause);
    IF NOT matched THEN
        RETURN;
    END IF;
    stored := pending.stored;
    key := parts.key;
    nonce := pending.nonce;
    operator := pending.operator;
END
$ly$)sql")
            .arg(kFreeTries)
            .arg(QLatin1String(kFirstDelay), QLatin1String(kLongestDelay)),

        // Kept for this session, with the transaction that found it.
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION ly_login.give_answer(answer text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $ly$
BEGIN
    DELETE FROM ly_login.answer a WHERE a.pid = pg_backend_pid() OR a.given < clock_timestamp() - interval '1 minute';
    INSERT INTO ly_login.answer (pid, answer, xid, given)
    VALUES (pg_backend_pid(), answer, pg_current_xact_id(), clock_timestamp());
END
$ly$)sql"),

        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION public.ly_password_check(code text, proof text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $ly$
DECLARE
    proved record;
BEGIN
    SELECT * INTO proved FROM ly_login.take_challenge(code, proof);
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
    kept ly_login.answer%ROWTYPE;
BEGIN
    DELETE FROM ly_login.answer a WHERE a.pid = pg_backend_pid() RETURNING a.* INTO kept;
    IF kept.pid IS NULL OR kept.given < clock_timestamp() - interval '1 minute' THEN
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
    "ly_login.take_challenge(text, text)",
    "ly_login.give_answer(text)",
};
const char *const kTables[] = {
    "ly_login.challenge", "ly_login.answer", "ly_login.streak", "ly_login.password_try", "ly_login.throttle",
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
// statement has been committed.
QString answer(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT public.ly_password_answer()")).toString();
}

} // namespace

bool verify(Connection &conn, const QString &operatorCode, const QByteArray &proof)
{
    conn.scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"),
                {operatorCode.trimmed(), hex(proof)});
    return answer(conn) == u"matched";
}

ChangeOutcome change(Connection &conn, const QString &operatorCode, const QByteArray &proof, int iterations,
                     const QByteArray &salt, const QByteArray &maskedKey, const QDate &changedOn)
{
    conn.scalar(QStringLiteral("SELECT public.ly_password_store(CAST(? AS text), CAST(? AS text), CAST(? AS integer), "
                               "CAST(? AS text), CAST(? AS text), CAST(? AS date))"),
                {operatorCode.trimmed(), hex(proof), iterations, hex(salt), hex(maskedKey),
                 changedOn.isValid() ? QVariant(changedOn) : QVariant()});
    const QString said = answer(conn);
    if (said == u"stored")
        return ChangeOutcome::Stored;
    if (said == u"changed")
        return ChangeOutcome::ChangedMeanwhile;
    return ChangeOutcome::Refused;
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
