#include "core/Password.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"

#include <QElapsedTimer>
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

// Writing passwords into the operator table.
class DbPassword : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm) VALUES (?, ?, ?)"),
                       {QStringLiteral("001"), QStringLiteral("张三"), EncodePassword(QStringLiteral("old"))});
    }

    RecordSet row() { return conn().query(QStringLiteral("SELECT czmm, xgrq FROM Gy_Czygl WHERE czybm = '001'")); }
};

TEST_F(DbPassword, StoredPasswordIsAHashThatFitsTheColumn)
{
    const QDate today(2024, 3, 5);
    // A password of the longest length the login accepts, in double-byte characters.
    const QString longest = QString(20, QChar(0x4E2D));
    ASSERT_TRUE(StoreOperatorPassword(conn(), QStringLiteral(" 001 "), longest, today));
    RecordSet rs = row();
    EXPECT_FALSE(IsLegacyPassword(rs.text(u"czmm")));
    EXPECT_TRUE(VerifyPassword(longest, rs.text(u"czmm")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("old"), rs.text(u"czmm")));
    EXPECT_EQ(rs.date(u"xgrq"), today);

    EXPECT_FALSE(StoreOperatorPassword(conn(), QStringLiteral("999"), QStringLiteral("x"))) << "no such operator";
}

TEST_F(DbPassword, WriteWithoutDateKeepsItAndYieldsToAChangeMadeMeanwhile)
{
    const QString legacy = EncodePassword(QStringLiteral("old"));
    const QString other = EncodePassword(QStringLiteral("changed elsewhere"));

    // Another workstation changed the password after this one read it.
    conn().execute(QStringLiteral("UPDATE Gy_Czygl SET czmm = ? WHERE czybm = '001'"), {other});
    EXPECT_FALSE(StoreOperatorPassword(conn(), QStringLiteral("001"), QStringLiteral("old"), QDate(), &legacy));
    EXPECT_EQ(row().text(u"czmm"), other);

    EXPECT_TRUE(StoreOperatorPassword(conn(), QStringLiteral("001"), QStringLiteral("changed elsewhere"), QDate(),
                                      &other));
    RecordSet rs = row();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("changed elsewhere"), rs.text(u"czmm")));
    EXPECT_FALSE(rs.date(u"xgrq").isValid());
}

TEST_F(DbPassword, OperatorWithoutPasswordGetsOne)
{
    conn().execute(QStringLiteral("UPDATE Gy_Czygl SET czmm = '' WHERE czybm = '001'"));
    const QString empty;
    EXPECT_TRUE(StoreOperatorPassword(conn(), QStringLiteral("001"), QStringLiteral("new"), QDate(), &empty));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), row().text(u"czmm")));
}
