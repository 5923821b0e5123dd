/*
 * Carries the client's side of password login and password change to the server's ly_password_*
 * functions, and installs those functions with their rights. A login or change first calls
 * challenge() for a nonce, then verify() or change() on the same connection. Both send the proof
 * in one statement and fetch the outcome through answer() in a second.
 */
#include "OperatorLogin.h"

#include "Connection.h"
#include "DbError.h"
#include "OperatorLoginFunctions.h"
#include "RoleName.h"

#include <algorithm>

namespace ly::OperatorLogin {

namespace {

// Lower case matters: the server takes a proof only as 64 digits of 0-9 and a-f, which a 32-byte
// HMAC gives here.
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
    // Any other scheme, such as the server's "unreadable", leaves c.scheme at Unreadable; the
    // nonce is filled in all the same.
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
    // "wait 7" gives 7. Text that is no number parses as 0 and is raised to 1, because change()
    // knows a try that came too early by waitSeconds > 0.
    if (said.startsWith(u"wait ")) {
        *waitSeconds = std::max(1, QStringView(said).mid(5).toInt());
        return QStringLiteral("wait");
    }
    return said;
}

} // namespace

ProofAnswer verify(Connection &conn, const QString &operatorCode, const QByteArray &proof)
{
    // Must be committed before answer() runs: ly_password_answer raises an exception while the
    // check's transaction is still open.
    conn.scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"),
                {operatorCode.trimmed(), hex(proof)});
    ProofAnswer a;
    a.matched = answer(conn, &a.waitSeconds) == u"matched";
    return a;
}

ChangeAnswer change(Connection &conn, const QString &operatorCode, const QByteArray &proof, int iterations,
                    const QByteArray &salt, const QByteArray &maskedKey, const QDate &changedOn)
{
    // An invalid changedOn goes as NULL, and the server then keeps the date already in the row.
    conn.scalar(QStringLiteral("SELECT public.ly_password_store(CAST(? AS text), CAST(? AS text), CAST(? AS integer), "
                               "CAST(? AS text), CAST(? AS text), CAST(? AS date))"),
                {operatorCode.trimmed(), hex(proof), iterations, hex(salt), hex(maskedKey),
                 changedOn.isValid() ? QVariant(changedOn) : QVariant()});
    ChangeAnswer a;
    const QString said = answer(conn, &a.waitSeconds);
    // "refused", or an empty answer, matches no branch and stays at the default, Refused.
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
    // Creation comes first, since the REVOKE and GRANT statements below name these functions and
    // tables.
    for (const QString &stmt : functionStatements())
        conn.executeDirect(stmt);
    // PostgreSQL lets PUBLIC execute a new function by default.
    for (const QString &fn : internalFunctions() + entryPoints())
        conn.executeDirect(QStringLiteral("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(fn));
    if (role.isEmpty())
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA ly_login FROM %1").arg(role));
    for (const QString &table : tables())
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table, role));
    // The entry points suffice: being SECURITY DEFINER, they reach the ly_login functions and
    // tables with their owner's rights.
    for (const QString &fn : entryPoints())
        conn.executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(fn, role));
}

} // namespace ly::OperatorLogin
