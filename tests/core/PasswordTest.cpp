#include "core/Password.h"
#include "db/Connection.h"
#include "db/OperatorLogin.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(PasswordEncode, OldProgramsTransform)
{
    struct Case {
        QString text;
        const char *expected;
    };
    const Case cases[] = {
        {QString(), ""},
        {QStringLiteral("abc"), "200201202"},
        {QStringLiteral("a"), "196"},
        // "中" is D6D0 in code page 936: a negative signed 16-bit value.
        {QStringLiteral("中"), "-21086"},
        {QStringLiteral("a中"), "-10444-10443"},
        // Two characters whose codes are both below -16384 ("啊" is B0A1):
        // their sum leaves the 16-bit range and must not wrap.
        {QStringLiteral("啊啊"), "-40635-40634"},
        // The euro sign is the single byte 0x80 in code page 936.
        {QStringLiteral("€"), "258"},
        // Characters outside code page 936 count as '?', each half of a pair.
        {QStringLiteral("😀"), "129130"},
        // Blanks are part of the password.
        {QStringLiteral("ab "), "133201135"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(EncodePassword(c.text)), c.expected) << s(c.text);
}

// New hashes take 600,000 rounds; hashes of other counts (older versions
// wrote 100,000) still verify, each by the count it carries.
TEST(PasswordHash, NewHashesUseTheFullCountAndOlderCountsStillVerify)
{
    EXPECT_EQ(passwordHashIterations(), 600000);
    const QString hash = HashPassword(QStringLiteral("Secret 密码"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2$sha256$600000$"))) << s(hash);
    EXPECT_FALSE(IsLegacyPassword(hash));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("Secret 密码"), hash));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("Secret 密"), hash));

    // Written by an older version (100,000 rounds).
    const QString older = fixtureHash(QStringLiteral("abc"), 100000);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), older));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abd"), older));
    // The published PBKDF2-HMAC-SHA256 vector: "passwd", salt "salt", one round.
    const QByteArray vector = QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    EXPECT_TRUE(VerifyPassword(QStringLiteral("passwd"),
                               QStringLiteral("pbkdf2$sha256$1$%1$%2")
                                   .arg(QString::fromLatin1(QByteArray("salt").toBase64()),
                                        QString::fromLatin1(vector.toBase64()))));
}

TEST(PasswordHash, HashedAndLegacyValuesBothVerifyAndWrongNeverDoes)
{
    const QString hash = fixtureHash(QStringLiteral("Secret 密码"));
    EXPECT_NE(HashPassword(QStringLiteral("x")), HashPassword(QStringLiteral("x"))) << "every hash has its own salt";

    struct Case {
        const char *typed;
        QString stored;
        bool matches;
    };
    const Case cases[] = {
        {"Secret 密码", hash, true},
        {"Secret 密码", QStringLiteral("  ") + hash + QStringLiteral(" "), true},
        {"Secret 密", hash, false},
        {"secret 密码", hash, false},
        {"Secret 密码 ", hash, false},
        {"", hash, false},
        {"abc", QStringLiteral("200201202"), true},
        {"abc", QStringLiteral(" 200201202  "), true},
        {"abd", QStringLiteral("200201202"), false},
        {"abc ", QStringLiteral("200201202"), false},
        {"", QStringLiteral("200201202"), false},
        {"", QString(), true},
        {"x", QString(), false},
        {"200201202", QStringLiteral("200201202"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VerifyPassword(QString::fromUtf8(c.typed), c.stored), c.matches)
            << c.typed << " against " << s(c.stored);

    EXPECT_TRUE(IsLegacyPassword(QStringLiteral("200201202")));
    EXPECT_TRUE(IsLegacyPassword(QString()));
}

TEST(PasswordHash, DamagedHashesNeverMatchAndCostNothing)
{
    const QString good = HashPassword(QStringLiteral("abc"));
    const QStringList parts = good.split(u'$');
    ASSERT_EQ(parts.size(), 5);
    const QStringList damaged{
        QStringLiteral("pbkdf2$sha256$"),
        QStringLiteral("pbkdf2$sha256$x$%1$%2").arg(parts.at(3), parts.at(4)),
        QStringLiteral("pbkdf2$sha256$0$%1$%2").arg(parts.at(3), parts.at(4)),
        QStringLiteral("pbkdf2$sha256$%1$$%2").arg(parts.at(2), parts.at(4)),
        QStringLiteral("pbkdf2$sha256$%1$%2$").arg(parts.at(2), parts.at(3)),
        QStringLiteral("pbkdf2$sha256$%1$%2$%3").arg(parts.at(2), QStringLiteral("!!"), parts.at(4)),
        QStringLiteral("pbkdf2$sha256$2000000000$%1$%2").arg(parts.at(3), parts.at(4)),
        good + QStringLiteral("$extra"),
    };
    QElapsedTimer timer;
    timer.start();
    for (const QString &d : damaged) {
        EXPECT_FALSE(IsLegacyPassword(d)) << s(d);
        EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), d)) << s(d);
    }
    EXPECT_LT(timer.elapsed(), 5000) << "a tampered iteration count must not stall the login";
}

// Writing passwords into the operator table, as the schema's owner does (and
// a workstation on SQLite).
class DbPassword : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm) VALUES (?, ?, ?)"),
                        {QStringLiteral("001"), QStringLiteral("张三"), EncodePassword(QStringLiteral("old"))});
    }

    RecordSet row() { return owner().query(QStringLiteral("SELECT czmm, xgrq FROM Gy_Czygl WHERE czybm = '001'")); }
};

TEST_F(DbPassword, StoredPasswordIsAHashThatFitsTheColumn)
{
    const QDate today(2024, 3, 5);
    // A password of the longest length the login accepts, in double-byte characters.
    const QString longest = QString(20, QChar(0x4E2D));
    ASSERT_TRUE(StoreOperatorPassword(owner(), QStringLiteral(" 001 "), longest, today));
    RecordSet rs = row();
    EXPECT_FALSE(IsLegacyPassword(rs.text(u"czmm")));
    EXPECT_TRUE(VerifyPassword(longest, rs.text(u"czmm")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("old"), rs.text(u"czmm")));
    EXPECT_EQ(rs.date(u"xgrq"), today);

    EXPECT_FALSE(StoreOperatorPassword(owner(), QStringLiteral("999"), QStringLiteral("x"))) << "no such operator";
}

TEST_F(DbPassword, WriteWithoutDateKeepsItAndYieldsToAChangeMadeMeanwhile)
{
    const QString legacy = EncodePassword(QStringLiteral("old"));
    const QString other = EncodePassword(QStringLiteral("changed elsewhere"));

    // Another workstation changed the password after this one read it.
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET czmm = ? WHERE czybm = '001'"), {other});
    EXPECT_FALSE(StoreOperatorPassword(owner(), QStringLiteral("001"), QStringLiteral("old"), QDate(), &legacy));
    EXPECT_EQ(row().text(u"czmm"), other);

    EXPECT_TRUE(StoreOperatorPassword(owner(), QStringLiteral("001"), QStringLiteral("changed elsewhere"), QDate(),
                                       &other));
    RecordSet rs = row();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("changed elsewhere"), rs.text(u"czmm")));
    EXPECT_FALSE(rs.date(u"xgrq").isValid());
}

TEST_F(DbPassword, OperatorWithoutPasswordGetsOne)
{
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET czmm = '' WHERE czybm = '001'"));
    const QString empty;
    EXPECT_TRUE(StoreOperatorPassword(owner(), QStringLiteral("001"), QStringLiteral("new"), QDate(), &empty));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), row().text(u"czmm")));
}

namespace {

QByteArray hmac(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

} // namespace

// Checking and changing a password on the connection a workstation has: on
// PostgreSQL through the owner's functions, on SQLite by reading the row.
class DbOperatorPassword : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString insert = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm) VALUES (?, ?, ?)");
        owner().execute(insert, {QStringLiteral("L01"), QStringLiteral("旧式"), EncodePassword(QStringLiteral("abc"))});
        owner().execute(insert, {QStringLiteral("H01"), QStringLiteral("散列"), kHashed});
        owner().execute(insert, {QStringLiteral("E01"), QStringLiteral("无密码"), QStringLiteral("")});
        owner().execute(insert, {QStringLiteral("D01"), QStringLiteral("损坏"), QStringLiteral("pbkdf2$sha256$x$AAAA$AAAA")});
    }

    QString stored(const QString &code)
    {
        return owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {code}).toString();
    }

    const QString kHashed = fixtureHash(QStringLiteral("Secret 密码"));
};

TEST_F(DbOperatorPassword, RightPasswordPassesInEitherFormAndAWrongOneNever)
{
    struct Case {
        const char *code;
        const char *typed;
        PasswordCheck expected;
    };
    const Case cases[] = {
        {"L01", "abc", PasswordCheck::Matches},
        {"L01", "cba", PasswordCheck::Matches}, // the old form cannot tell them apart
        {"L01", "abd", PasswordCheck::Refused},
        {"L01", "abc ", PasswordCheck::Refused},
        {"L01", "", PasswordCheck::Refused},
        {"H01", "Secret 密码", PasswordCheck::Matches},
        {" h01 ", "Secret 密码", PasswordCheck::Matches},
        {"H01", "Secret 密", PasswordCheck::Refused},
        {"H01", "Secret 密码 ", PasswordCheck::Refused},
        {"E01", "", PasswordCheck::Matches},
        {"E01", "x", PasswordCheck::Refused},
        {"D01", "", PasswordCheck::Refused},
        {"D01", "abc", PasswordCheck::Refused},
        {"X99", "abc", PasswordCheck::NoOperator},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckOperatorPassword(conn(), QString::fromUtf8(c.code), QString::fromUtf8(c.typed)), c.expected)
            << c.code << " / " << c.typed;
}

TEST_F(DbOperatorPassword, ChangeStoresANewHashAndTheOldPasswordThenFails)
{
    const QDate today(2024, 5, 6);
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("abc"), QStringLiteral("新密码1"), today),
              PasswordChange::Stored);
    const QString hash = stored(QStringLiteral("L01"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2$sha256$600000$"))) << s(hash);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("新密码1"), hash));
    EXPECT_EQ(owner().query(QStringLiteral("SELECT xgrq FROM Gy_Czygl WHERE czybm = 'L01'")).date(u"xgrq"), today);
    EXPECT_EQ(CheckOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("abc")), PasswordCheck::Refused);
    EXPECT_EQ(CheckOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("新密码1")), PasswordCheck::Matches);

    // From a hash to the next, and from no password at all.
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("新密码1"), QStringLiteral("x2"), today),
              PasswordChange::Stored);
    EXPECT_EQ(CheckOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("x2")), PasswordCheck::Matches);
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("E01"), QString(), QStringLiteral("e1"), today),
              PasswordChange::Stored);
    EXPECT_EQ(CheckOperatorPassword(conn(), QStringLiteral("E01"), QStringLiteral("e1")), PasswordCheck::Matches);

    // Refused: nothing changes.
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("H01"), QStringLiteral("wrong"), QStringLiteral("n"), today),
              PasswordChange::WrongPassword);
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("D01"), QString(), QStringLiteral("n"), today),
              PasswordChange::WrongPassword);
    EXPECT_EQ(stored(QStringLiteral("H01")), kHashed);
    EXPECT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("X99"), QStringLiteral("abc"), QStringLiteral("n"), today),
              PasswordChange::NoOperator);
}

// A login that an old-form password lets in stores the text typed as a
// hash, the change date kept: that text is the password from then on, and
// the others the old form let in are refused. Hashes and refusals stay.
TEST_F(DbOperatorPassword, AnOldFormPasswordLogsInOnceAndIsThenStoredAsAHash)
{
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET xgrq = ? WHERE czybm = 'L01'"), {QDate(2020, 1, 2)});
    const QString legacy = stored(QStringLiteral("L01"));
    struct Login {
        const char *code, *typed;
        PasswordCheck expected;
        bool legacyAfter;
    };
    const Login logins[] = {
        {"L01", "abd", PasswordCheck::Refused, true},
        {"L01", "", PasswordCheck::Refused, true},
        {"L01", "abc", PasswordCheck::Matches, false},
        {"L01", "cba", PasswordCheck::Refused, false},
        {"L01", "bbb", PasswordCheck::Refused, false},
        {"L01", "abc", PasswordCheck::Matches, false},
        {"E01", "", PasswordCheck::Matches, false},
        {"E01", "", PasswordCheck::Matches, false},
    };
    for (const Login &l : logins) {
        SCOPED_TRACE(std::string(l.code) + " / " + l.typed);
        EXPECT_EQ(CheckLoginPassword(conn(), QString::fromUtf8(l.code), QString::fromUtf8(l.typed)), l.expected);
        EXPECT_EQ(IsLegacyPassword(stored(QString::fromUtf8(l.code))), l.legacyAfter);
    }
    const QString hash = stored(QStringLiteral("L01"));
    EXPECT_NE(hash, legacy);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2$sha256$600000$"))) << s(hash);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("abc"), hash));
    EXPECT_TRUE(VerifyPassword(QString(), stored(QStringLiteral("E01"))));
    EXPECT_EQ(owner().query(QStringLiteral("SELECT xgrq FROM Gy_Czygl WHERE czybm = 'L01'")).date(u"xgrq"), QDate(2020, 1, 2));

    EXPECT_EQ(CheckLoginPassword(conn(), QStringLiteral("H01"), QStringLiteral("Secret 密码")), PasswordCheck::Matches);
    EXPECT_EQ(stored(QStringLiteral("H01")), kHashed);
    EXPECT_EQ(CheckLoginPassword(conn(), QStringLiteral("D01"), QString()), PasswordCheck::Refused);
    EXPECT_EQ(CheckLoginPassword(conn(), QStringLiteral("X99"), QStringLiteral("abc")), PasswordCheck::NoOperator);
}

// How long a try waits after refusals in a row, with the figures an account
// set is made with: the first few free, then a second doubling up to a minute.
TEST_F(DbOperatorPassword, TheWaitAfterRefusalsGrowsToAMinute)
{
    if (!isPostgres())
        GTEST_SKIP() << "the server holds guessing back";
    struct Case {
        int refusals, seconds;
    };
    for (const Case &c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{6, 2}, Case{7, 4}, Case{10, 32}, Case{11, 60},
                          Case{12, 60}, Case{1000, 60}})
        EXPECT_EQ(owner()
                      .scalar(QStringLiteral("SELECT CAST(EXTRACT(epoch FROM ly_login.wait_for(CAST(? AS integer), t.free_tries, "
                                             "t.first_delay, t.longest_delay)) AS integer) FROM ly_login.throttle t"),
                              {c.refusals})
                      .toInt(),
                  c.seconds)
            << c.refusals;
}

// A nonce serves one proof, on the session that asked for it, within a
// minute, for the operator it was asked for; a change stores nothing over a
// password changed since the challenge.
TEST_F(DbOperatorPassword, ProofsAreNeitherReplayedNorLateNorForAnotherOperator)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite reads the password itself";
    QVariantList verified;
    conn().setStatementTrace([&](const TracedStatement &t) {
        if (t.sql.contains(QStringLiteral("ly_password_check")))
            verified = t.values;
    });
    ASSERT_EQ(CheckOperatorPassword(conn(), QStringLiteral("L01"), QStringLiteral("abc")), PasswordCheck::Matches);
    conn().setStatementTrace({});
    ASSERT_EQ(verified.size(), 2);
    const auto replay = [&](Connection &c) {
        c.scalar(QStringLiteral("SELECT ly_password_check(?, ?)"), verified);
        return c.scalar(QStringLiteral("SELECT ly_password_answer()")).toString() == u"matched";
    };
    EXPECT_FALSE(replay(conn())) << "on the same session";
    const auto second = openSecond();
    EXPECT_FALSE(replay(*second)) << "on a session that asked for nothing";
    ASSERT_TRUE(OperatorLogin::challenge(*second, QStringLiteral("L01")));
    EXPECT_FALSE(replay(*second)) << "on a session with a nonce of its own";

    const QByteArray key = EncodePassword(QStringLiteral("abc")).toUtf8();
    const auto proofFor = [&](Connection &c, const QString &code) {
        const std::optional<OperatorLogin::Challenge> ch = OperatorLogin::challenge(c, code);
        return ch ? hmac(key, ch->nonce) : QByteArray();
    };
    // The proof as the test makes it passes...
    EXPECT_TRUE(OperatorLogin::verify(conn(), QStringLiteral("L01"), proofFor(conn(), QStringLiteral("L01"))).matched);
    // ... but not a minute late,
    QByteArray proof = proofFor(conn(), QStringLiteral("L01"));
    owner().execute(QStringLiteral("UPDATE ly_login.challenge SET asked = asked - interval '61 seconds'"));
    EXPECT_FALSE(OperatorLogin::verify(conn(), QStringLiteral("L01"), proof).matched);
    // nor for another operator,
    proof = proofFor(conn(), QStringLiteral("L01"));
    EXPECT_FALSE(OperatorLogin::verify(conn(), QStringLiteral("E01"), proof).matched);
    // nor after a wrong one.
    proof = proofFor(conn(), QStringLiteral("L01"));
    EXPECT_FALSE(OperatorLogin::verify(conn(), QStringLiteral("L01"), QByteArray(32, '\0')).matched);
    EXPECT_FALSE(OperatorLogin::verify(conn(), QStringLiteral("L01"), proof).matched);
    // A session that would roll its try back, with the refusal it recorded,
    // learns nothing: the answer waits for the check's commit.
    {
        Transaction t(conn());
        conn().scalar(QStringLiteral("SELECT ly_password_check(?, ?)"),
                      {QStringLiteral("L01"), QString::fromLatin1(proofFor(conn(), QStringLiteral("L01")).toHex())});
        try {
            conn().scalar(QStringLiteral("SELECT ly_password_answer()"));
            ADD_FAILURE() << "answered before the check was committed";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("only after the statement that made it has been committed")))
                << s(e.message());
        }
    }
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT ly_password_answer()")).isNull()) << "nor after the rollback";

    // The password changed at another workstation after the challenge.
    const std::optional<OperatorLogin::Challenge> ch = OperatorLogin::challenge(conn(), QStringLiteral("L01"));
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->scheme, OperatorLogin::Challenge::Legacy);
    const QString elsewhere = EncodePassword(QStringLiteral("zzz"));
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET czmm = ? WHERE czybm = 'L01'"), {elsewhere});
    EXPECT_EQ(OperatorLogin::change(conn(), QStringLiteral("L01"), hmac(key, ch->nonce), 1000, QByteArray(16, 's'),
                                    QByteArray(32, 'k'), QDate(2024, 5, 6))
                  .outcome,
              OperatorLogin::ChangeOutcome::ChangedMeanwhile);
    EXPECT_EQ(stored(QStringLiteral("L01")), elsewhere);
}

// Every session of the shared login reads the others' statements: they hold
// neither a password, nor the stored value or a key made from a password,
// nor a challenge's nonce or a change's mask, which would let the proofs
// they hold be tried against guesses.
TEST_F(DbOperatorPassword, NoSecretStandsInAStatement)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has one workstation";
    // Every nonce the server hands out, kept aside for the test.
    owner().executeDirect(QStringLiteral("CREATE TABLE ly_login.t_nonces (nonce bytea)"));
    owner().executeDirect(QStringLiteral(
        "CREATE FUNCTION ly_login.t_keep_nonce() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN INSERT INTO ly_login.t_nonces VALUES (NEW.nonce); RETURN NEW; END $$"));
    owner().executeDirect(QStringLiteral("CREATE TRIGGER t_keep_nonce AFTER INSERT ON ly_login.challenge "
                                         "FOR EACH ROW EXECUTE FUNCTION ly_login.t_keep_nonce()"));
    QStringList sent;
    conn().setStatementTrace([&](const TracedStatement &t) {
        sent << t.sql;
        for (const QVariant &v : t.values)
            sent << v.toString();
    });
    const long long pid = conn().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    // L01 logs in with his old-form password, which is then stored as a hash.
    ASSERT_EQ(CheckLoginPassword(conn(), QStringLiteral("L01"), QStringLiteral("abc")), PasswordCheck::Matches);
    ASSERT_EQ(CheckOperatorPassword(conn(), QStringLiteral("H01"), QStringLiteral("Secret 密码")), PasswordCheck::Matches);
    ASSERT_EQ(ChangeOperatorPassword(conn(), QStringLiteral("H01"), QStringLiteral("Secret 密码"), QStringLiteral("Neu 密码2"),
                                     QDate(2024, 5, 6)),
              PasswordChange::Stored);
    // What the others see holds the values bound to the last statement.
    const QString marker = QStringLiteral("bound-7f3a");
    conn().scalar(QStringLiteral("SELECT CAST(? AS text)"), {marker});
    conn().setStatementTrace({});
    const auto running = openSecond()->scalar(QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = ?"), {pid});
    ASSERT_TRUE(running.toString().contains(marker)) << s(running.toString());

    // (L01's password "abc" itself could be part of any hex text.)
    const QString legacyKey = EncodePassword(QStringLiteral("abc"));
    QStringList secrets{QStringLiteral("Secret 密码"), QStringLiteral("Neu 密码2"), legacyKey, kHashed};
    QVector<QByteArray> keys{legacyKey.toUtf8()};
    for (const QString &hash : {kHashed, stored(QStringLiteral("H01")), stored(QStringLiteral("L01"))}) {
        const QByteArray key = QByteArray::fromBase64(hash.section(u'$', 4, 4).toLatin1());
        ASSERT_EQ(key.size(), 32) << s(hash);
        keys << key;
    }
    const RecordSet nonces = owner().query(QStringLiteral("SELECT nonce FROM ly_login.t_nonces"));
    ASSERT_EQ(nonces.recordCount(), 4); // two checks, a change and L01's re-storing
    for (int i = 0; i < nonces.recordCount(); ++i) {
        const QByteArray nonce = nonces.at(i, u"nonce").toByteArray();
        ASSERT_EQ(nonce.size(), 32);
        secrets << QString::fromLatin1(nonce.toHex()) << QString::fromLatin1(nonce.toBase64());
        for (const QByteArray &key : std::as_const(keys)) {
            const QByteArray mask = hmac(key, QByteArrayLiteral("lanyue new key") + nonce);
            secrets << QString::fromLatin1(mask.toHex()) << QString::fromLatin1(mask.toBase64());
        }
    }
    for (const QByteArray &key : std::as_const(keys))
        secrets << QString::fromLatin1(key.toBase64()) << QString::fromLatin1(key.toHex());
    sent << running.toString();
    for (const QString &text : std::as_const(sent))
        for (const QString &secret : std::as_const(secrets))
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << s(secret) << " in " << s(text);
}

// The server's HMAC-SHA256 is the one the client computes (RFC 4231 and the
// edges of the key's block).
TEST_F(DbOperatorPassword, ServerHmacAgreesWithTheClients)
{
    if (!isPostgres())
        GTEST_SKIP() << "the server's function";
    struct Case {
        QByteArray key, message;
        const char *rfc; // expected, where RFC 4231 gives it
    };
    const Case cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {QByteArray(), QByteArray(), nullptr},
        {QByteArray(64, 'k'), "block-sized key", nullptr},
        {QByteArray(65, 'k'), "one byte over", nullptr},
        {"200201202", QByteArray(32, '\xff'), nullptr},
    };
    for (const Case &c : cases) {
        const QByteArray server = QByteArray::fromHex(
            owner()
                .scalar(QStringLiteral("SELECT encode(ly_login.hmac_sha256(decode(?, 'hex'), decode(?, 'hex')), 'hex')"),
                        {QString::fromLatin1(c.key.toHex()), QString::fromLatin1(c.message.toHex())})
                .toString()
                .toLatin1());
        EXPECT_EQ(server.toHex(), hmac(c.key, c.message).toHex()) << c.key.toHex().constData();
        if (c.rfc) {
            EXPECT_EQ(server.toHex(), QByteArray(c.rfc));
        }
    }
}
