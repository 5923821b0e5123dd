#include "core/Password.h"

#include "db/Gbk.h"

#include "db/Connection.h"
#include "db/OperatorLogin.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include <openssl/evp.h>

namespace ly {

namespace {

const QLatin1StringView kHashPrefix("pbkdf2$sha256$");
// New hashes; what older versions wrote (100,000) still verifies, since every
// hash carries its own count.
constexpr int kIterations = 600000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Hashes claiming more work than this are refused rather than computed: a
// tampered row must not be able to stall the login for minutes.
constexpr int kMaxIterations = 10000000;

// The character's value as the old program saw it in code page 936: a
// two-byte code as a signed 16-bit number, a character without a code as '?'.
int codePageValue(QChar ch)
{
    constexpr int questionMark = 63;
    const auto code = gbkCode(ch.unicode());
    if (!code)
        return questionMark;
    if (isSingleByteGbk(*code))
        return *code;
    return static_cast<qint16>(*code);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Runs over the longer input whatever the contents, so the time tells
    // nothing about where the values first differ.
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// PBKDF2-HMAC-SHA256 through libcrypto, which keeps the HMAC key state
// between rounds: several times faster than a generic HMAC per round, which
// is what makes a high count bearable at every login.
QByteArray derive(const QString &text, const QByteArray &salt, int iterations, int keyBytes = kKeyBytes)
{
    const QByteArray pass = text.toUtf8();
    QByteArray key(keyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), keyBytes,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

QByteArray freshSalt()
{
    std::array<quint32, kSaltBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), kSaltBytes);
}

QString hashText(int iterations, const QByteArray &salt, const QByteArray &key)
{
    return kHashPrefix + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(key.toBase64());
}

std::optional<ParsedHash> parseHash(const QString &stored)
{
    if (!stored.startsWith(kHashPrefix))
        return std::nullopt;
    const QStringList parts = stored.mid(kHashPrefix.size()).split(u'$');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    ParsedHash p;
    p.iterations = parts.at(0).toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.isEmpty() || key.decoded.size() > 64)
        return std::nullopt;
    p.salt = salt.decoded;
    p.key = key.decoded;
    return p;
}

} // namespace

QString EncodePassword(const QString &text)
{
    const qsizetype n = text.size();
    QString out;
    for (qsizetype i = 1; i <= n; ++i) {
        const qint64 v = qint64(codePageValue(text.at(i - 1))) + codePageValue(text.at(n - i)) + n + i;
        out += QString::number(v);
    }
    return out;
}

int passwordHashIterations()
{
    return kIterations;
}

QString HashPassword(const QString &text)
{
    const QByteArray salt = freshSalt();
    return hashText(kIterations, salt, derive(text, salt, kIterations));
}

bool IsLegacyPassword(const QString &stored)
{
    return !stored.trimmed().startsWith(kHashPrefix);
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    const QString value = stored.trimmed();
    if (IsLegacyPassword(value))
        return constantTimeEquals(EncodePassword(typed).toUtf8(), value.toUtf8());
    const auto parsed = parseHash(value);
    if (!parsed)
        return false;
    return constantTimeEquals(derive(typed, parsed->salt, parsed->iterations, int(parsed->key.size())), parsed->key);
}

bool StoreOperatorPassword(Connection &conn, const QString &operatorCode, const QString &plain,
                           const QDate &changedOn, const QString *onlyIfStored)
{
    QString sql = QStringLiteral("UPDATE Gy_Czygl SET czmm = ?");
    QVariantList args{HashPassword(plain)};
    if (changedOn.isValid()) {
        sql += QStringLiteral(", xgrq = ?");
        args << changedOn;
    }
    sql += QStringLiteral(" WHERE czybm = ?");
    args << operatorCode.trimmed();
    if (onlyIfStored) {
        // NULL and '' both mean "no password" to the login.
        sql += QStringLiteral(" AND COALESCE(czmm, '') = COALESCE(?, '')");
        args << *onlyIfStored;
    }
    return conn.execute(sql, args) > 0;
}

namespace {

QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// The new derived key travels XORed with a mask only this session and the
// server can make; one HMAC output covers it.
const QByteArray kNewKeyLabel = QByteArrayLiteral("lanyue new key");
static_assert(kKeyBytes == 32, "the mask of a new key is one SHA-256 output");

// The key the server's proof is made with, from the typed password and what
// the challenge tells of the stored form: the old digit string itself, or the
// PBKDF2 key. Nothing for a stored value that matches no password.
std::optional<QByteArray> proofKey(const QString &typed, const OperatorLogin::Challenge &c)
{
    switch (c.scheme) {
    case OperatorLogin::Challenge::Legacy:
        return EncodePassword(typed).toUtf8();
    case OperatorLogin::Challenge::Pbkdf2Sha256:
        // The rounds come from a row: a tampered one must not stall the login.
        if (c.iterations < 1 || c.iterations > kMaxIterations || c.salt.isEmpty() || c.keyBytes < 1 || c.keyBytes > 64)
            return std::nullopt;
        return derive(typed, c.salt, c.iterations, c.keyBytes);
    case OperatorLogin::Challenge::Unreadable:
        break;
    }
    return std::nullopt;
}

// SQLite: the stored value as it is ('' for NULL); nothing for no operator.
std::optional<QString> storedPassword(Connection &conn, const QString &operatorCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {operatorCode.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return rs.text(u"czmm");
}

} // namespace

namespace {

// The check, with the form the stored value had.
PasswordCheck checkPassword(Connection &conn, const QString &operatorCode, const QString &typed, bool *legacy,
                            int *waitSeconds)
{
    *legacy = false;
    if (waitSeconds)
        *waitSeconds = 0;
    if (!OperatorLogin::passwordsOnServer(conn)) {
        const std::optional<QString> stored = storedPassword(conn, operatorCode);
        if (!stored)
            return PasswordCheck::NoOperator;
        if (!VerifyPassword(typed, *stored))
            return PasswordCheck::Refused;
        *legacy = IsLegacyPassword(*stored);
        return PasswordCheck::Matches;
    }
    const std::optional<OperatorLogin::Challenge> challenge = OperatorLogin::challenge(conn, operatorCode);
    if (!challenge)
        return PasswordCheck::NoOperator;
    const std::optional<QByteArray> key = proofKey(typed, *challenge);
    if (!key)
        return PasswordCheck::Refused;
    const OperatorLogin::ProofAnswer answer = OperatorLogin::verify(conn, operatorCode, hmacSha256(*key, challenge->nonce));
    if (answer.waitSeconds > 0) {
        if (waitSeconds)
            *waitSeconds = answer.waitSeconds;
        return PasswordCheck::TooEarly;
    }
    if (!answer.matched)
        return PasswordCheck::Refused;
    *legacy = challenge->scheme == OperatorLogin::Challenge::Legacy;
    return PasswordCheck::Matches;
}

} // namespace

PasswordCheck CheckOperatorPassword(Connection &conn, const QString &operatorCode, const QString &typed,
                                    int *waitSeconds)
{
    bool legacy = false;
    return checkPassword(conn, operatorCode, typed, &legacy, waitSeconds);
}

PasswordCheck CheckLoginPassword(Connection &conn, const QString &operatorCode, const QString &typed, int *waitSeconds)
{
    bool legacy = false;
    const PasswordCheck check = checkPassword(conn, operatorCode, typed, &legacy, waitSeconds);
    // Changed meanwhile at another workstation: that change stands.
    if (check == PasswordCheck::Matches && legacy)
        ChangeOperatorPassword(conn, operatorCode, typed, typed, QDate());
    return check;
}

PasswordChange ChangeOperatorPassword(Connection &conn, const QString &operatorCode, const QString &oldPlain,
                                      const QString &newPlain, const QDate &changedOn, int *waitSeconds)
{
    if (waitSeconds)
        *waitSeconds = 0;
    if (!OperatorLogin::passwordsOnServer(conn)) {
        const std::optional<QString> stored = storedPassword(conn, operatorCode);
        if (!stored)
            return PasswordChange::NoOperator;
        if (!VerifyPassword(oldPlain, *stored))
            return PasswordChange::WrongPassword;
        return StoreOperatorPassword(conn, operatorCode, newPlain, changedOn, &*stored) ? PasswordChange::Stored
                                                                                        : PasswordChange::ChangedMeanwhile;
    }
    const std::optional<OperatorLogin::Challenge> challenge = OperatorLogin::challenge(conn, operatorCode);
    if (!challenge)
        return PasswordChange::NoOperator;
    const std::optional<QByteArray> key = proofKey(oldPlain, *challenge);
    if (!key)
        return PasswordChange::WrongPassword;
    const QByteArray salt = freshSalt();
    QByteArray masked = derive(newPlain, salt, kIterations);
    const QByteArray mask = hmacSha256(*key, kNewKeyLabel + challenge->nonce);
    for (qsizetype i = 0; i < masked.size(); ++i)
        masked[i] = char(masked.at(i) ^ mask.at(i));
    const OperatorLogin::ChangeAnswer answer =
        OperatorLogin::change(conn, operatorCode, hmacSha256(*key, challenge->nonce), kIterations, salt, masked, changedOn);
    switch (answer.outcome) {
    case OperatorLogin::ChangeOutcome::Stored:
        return PasswordChange::Stored;
    case OperatorLogin::ChangeOutcome::ChangedMeanwhile:
        return PasswordChange::ChangedMeanwhile;
    case OperatorLogin::ChangeOutcome::TooEarly:
        if (waitSeconds)
            *waitSeconds = answer.waitSeconds;
        return PasswordChange::TooEarly;
    case OperatorLogin::ChangeOutcome::Refused:
        break;
    }
    return PasswordChange::WrongPassword;
}

} // namespace ly
