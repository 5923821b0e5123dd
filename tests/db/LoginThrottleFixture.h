#pragma once
// The shared server's login throttle as its tests see it: an operator to
// guess and a bystander, the owner's record of the tries, and the places
// tries come from.
#include "core/Password.h"
#include "db/Connection.h"
#include "db/OperatorLogin.h"
#include "support/DbTest.h"
#include "support/PasswordFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace ly::login_test {

inline std::string s(const QString &text)
{
    return text.toStdString();
}

inline const QString kGuessed = QStringLiteral("H01");
inline const QString kRight = QStringLiteral("Right 密码");
inline const QString kBystander = QStringLiteral("K01");
inline const QString kBystanderPassword = QStringLiteral("k-pass");

// What a try was answered: the check, and the seconds left when it came too early.
struct Tried {
    PasswordCheck check = PasswordCheck::Refused;
    int wait = 0;
};

inline Tried tryPassword(Connection &c, const QString &op, const QString &typed)
{
    Tried t;
    t.check = CheckOperatorPassword(c, op, typed, &t.wait);
    return t;
}

// A wrong proof sent for `op` on `c` inside the transaction the caller keeps
// open (its answer only comes once that transaction has been committed).
inline void holdWrongTry(Connection &c, const QString &op)
{
    ASSERT_TRUE(OperatorLogin::challenge(c, op));
    c.scalar(QStringLiteral("SELECT public.ly_password_check(CAST(? AS text), CAST(? AS text))"), {op, QString(64, u'0')});
}


// The login's throttle on the shared server: what guessing costs, whom, and
// what the owner's record keeps. The times of the record are moved by the
// test where a case needs refusals of a while ago; nothing waits for them.
class DbLoginThrottle : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "the server holds guessing back; SQLite's login reads the password itself";
        const QString insert = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm) VALUES (?, ?, ?)");
        owner().execute(insert, {kGuessed, QStringLiteral("被猜"), fixtureHash(kRight)});
        owner().execute(insert, {kBystander, QStringLiteral("旁人"), fixtureHash(kBystanderPassword)});
        // The address the server sees the test's connections come from (none: its own socket).
        here_ = conn().scalar(QStringLiteral("SELECT host(inet_client_addr())")).toString();
    }

    QVariant addressOf(const QString &place) const
    {
        const QString addr = place == u"here" ? here_ : place;
        return addr.isEmpty() ? QVariant() : QVariant(addr);
    }

    // `count` tries of `op` recorded as from `place` ("here": where the
    // test's connections come from) `ageSeconds` ago, a millisecond apart.
    void plant(const QString &op, const QString &place, int count, double ageSeconds, bool refused = true,
               int refusedBefore = 0)
    {
        owner().execute(
            QStringLiteral("INSERT INTO ly_login.password_try (operator, tried_at, client_addr, refused, refused_before, waited) "
                           "SELECT CAST(? AS text), clock_timestamp() - make_interval(secs => CAST(? AS double precision)) "
                           "- (CAST(? AS integer) - n) * interval '1 millisecond', CAST(? AS inet), CAST(? AS integer) = 1, "
                           "CAST(? AS integer), interval '0' FROM generate_series(1, CAST(? AS integer)) n"),
            {op, ageSeconds, count, addressOf(place), refused, refusedBefore, count});
    }

    // Moves every recorded try back by that many seconds.
    void moveRecordBack(double seconds)
    {
        owner().execute(QStringLiteral("UPDATE ly_login.password_try SET tried_at = tried_at - make_interval(secs => "
                                       "CAST(? AS double precision))"),
                        {seconds});
    }

    // The owner's record, a line a try: "H01 refused after 3 waited 0 from here"
    // (" over the ceiling" when the operator's ceiling set its wait).
    QStringList record()
    {
        const RecordSet rs = owner().query(QStringLiteral(
            "SELECT operator, refused, refused_before, CAST(EXTRACT(epoch FROM waited) AS integer) AS waited, "
            "host(client_addr) AS addr, over_ceiling FROM ly_login.password_try ORDER BY tried_at, id"));
        QStringList lines;
        for (int i = 0; i < rs.recordCount(); ++i) {
            const QString addr = RecordSet::variantText(rs.at(i, u"addr"));
            lines << QStringLiteral("%1 %2 after %3 waited %4 from %5")
                         .arg(RecordSet::variantText(rs.at(i, u"operator")),
                              rs.at(i, u"refused").toBool() ? QStringLiteral("refused") : QStringLiteral("let in"))
                         .arg(rs.at(i, u"refused_before").toInt())
                         .arg(rs.at(i, u"waited").toInt())
                         .arg(addr == here_ ? QStringLiteral("here") : addr.isEmpty() ? QStringLiteral("local") : addr) +
                     (rs.at(i, u"over_ceiling").toBool() ? QStringLiteral(" over the ceiling") : QString());
        }
        return lines;
    }

    // The account set over the server's own socket: a place apart from the
    // address the tests' connections come from. Nothing when the test cannot
    // reach it (the server on another machine, or a socket its login is
    // refused on).
    std::optional<ConnectionParams> socketParams()
    {
        const auto setting = [&](const char *name) {
            return owner()
                .scalar(QStringLiteral("SELECT setting FROM pg_settings WHERE name = ?"), {QString::fromLatin1(name)})
                .toString();
        };
        const QString port = setting("port");
        for (const QString &folder : setting("unix_socket_directories").split(u',', Qt::SkipEmptyParts)) {
            const QString socket = QDir(folder.trimmed()).filePath(QStringLiteral(".s.PGSQL.") + port);
            if (folder.trimmed().startsWith(u'@') || !QFileInfo::exists(socket) || !links_.isValid())
                continue;
            // The connection names a folder and takes the default port: a
            // folder of the test's own holds a link by that port's name.
            const QString link = QDir(links_.path()).filePath(QStringLiteral(".s.PGSQL.5432"));
            QFile::remove(link);
            if (!QFile::link(socket, link))
                continue;
            ConnectionParams p = params();
            p.server = links_.path();
            try {
                Connection c;
                c.open(p);
                if (c.scalar(QStringLiteral("SELECT inet_client_addr() IS NULL")).toBool())
                    return p;
            } catch (const DbError &) {
            }
        }
        return std::nullopt;
    }

    QString here_;
    QTemporaryDir links_;
};

} // namespace ly::login_test
