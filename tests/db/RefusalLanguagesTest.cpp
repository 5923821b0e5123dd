#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/Admin.h"
#include "support/OwnServer.h"
#include "support/QtPrinters.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <future>

using ly::Admin;
using ly::Connection;
using ly::DbError;

namespace {

qint64 pidOf(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
}

// The server's words for a role without LOGIN and for one at its
// connection limit, in the language of each locale (PostgreSQL 15's own
// translations).
struct Language {
    const char *locale;
    const char *notPermitted;
    const char *tooMany;
};

} // namespace

// A server whose messages are in German or in Japanese refuses the sessions
// a save takes its record ids on: for the login's LOGIN taken away, for the
// login's connection limit. Each is known for what it is, by the server's
// code or by what the save's own session is told when it asks, never by
// the words: the save waits for LOGIN as long as it does elsewhere, is
// refused "帐套数据库连接失败!" once LOGIN stays away longer, or is told the
// connection limit with the server's words, and keeps its session and
// transaction each time. The first session of a workstation, which has
// nothing to ask, knows the connection limit by its code too.
TEST(DbRefusalLanguages, ASaveKeepsItsSessionWhateverLanguageTheServerRefusesIn)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "only a PostgreSQL server speaks a language";
    const Language languages[] = {
        {"de_DE.UTF-8", "hat keine Berechtigung zum Einloggen", "zu viele Verbindungen von Rolle"},
        {"ja_JP.UTF-8", "はログインが許可されません", "からの接続が多すぎます"},
    };
    for (const Language &l : languages)
        if (!OwnServer::makeLocale(QString::fromLatin1(l.locale)))
            GTEST_SKIP() << "the machine cannot make the locale " << l.locale;
    OwnServer server;
    ASSERT_TRUE(server.running());
    ly::InstallSettings s;
    s.engine = ly::Engine::PostgreSQL;
    s.defaultServer = server.params().server;
    s.ownerUser = server.params().user;
    s.ownerPassword = server.params().password;
    s.user = QStringLiteral("lyt_lang_%1").arg(QCoreApplication::applicationPid());
    s.password = QString::number(QRandomGenerator::system()->generate64(), 36);
    s.masterName = QStringLiteral("lyt_lang_master");
    const QString db = QStringLiteral("lyt_lang_set");
    Admin made(s);
    made.createMaster();
    made.create(QStringLiteral("L1"), QStringLiteral("语言"), db);
    const ly::ConnectionParams p = made.params(db, false);
    Connection owner;
    owner.open(server.params());
    const int limit = owner.scalar(QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = ?"), {s.user}).toInt();
    const auto alterRole = [&](const QString &what) {
        owner.executeDirect(QStringLiteral("ALTER ROLE %1 %2").arg(s.user, what));
    };
    const auto endBesideOf = [&](Connection &c) {
        owner.query(QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {pidOf(c.autonomous())});
    };
    const QString family = QStringLiteral("1401");

    for (const Language &l : languages) {
        SCOPED_TRACE(l.locale);
        ASSERT_TRUE(server.speak(QString::fromLatin1(l.locale)));
        // A first session, with nothing to ask.
        alterRole(QStringLiteral("CONNECTION LIMIT 0"));
        try {
            Connection c;
            c.open(p);
            ADD_FAILURE() << "a session was let in past the limit";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLimit()) << e.message().toStdString();
            EXPECT_TRUE(e.serverReason().contains(QString::fromUtf8(l.tooMany))) << e.serverReason().toStdString();
        }
        alterRole(QStringLiteral("CONNECTION LIMIT %1").arg(limit));

        Connection saving;
        saving.open(p);
        const qint64 savingPid = pidOf(saving);
        long long last = 0;
        {
            // LOGIN away for a moment while the id's session is lost: the
            // id waits for it, and the save commits on its own session.
            ly::Transaction t(saving);
            last = ly::NextBillId(saving, family);
            alterRole(QStringLiteral("NOLOGIN"));
            endBesideOf(saving);
            const int refusals = saving.loginRefusalsMet();
            auto next = std::async(std::launch::async, [&] { return ly::NextBillId(saving, family); });
            EXPECT_TRUE(waitUntil([&] { return saving.loginRefusalsMet() > refusals; }));
            alterRole(QStringLiteral("LOGIN"));
            const long long taken = next.get();
            EXPECT_GT(taken, last);
            last = taken;
            EXPECT_EQ(pidOf(saving), savingPid);
            EXPECT_NO_THROW(t.commit());
        }

        const struct Refusal {
            const char *name;
            QString change;  // what keeps the id's session out
            QString restore;
            bool limit;
        } refusals[] = {
            {"LOGIN away longer than the id waits", QStringLiteral("NOLOGIN"), QStringLiteral("LOGIN"), false},
            {"the login at its connection limit", QStringLiteral("CONNECTION LIMIT 1"),
             QStringLiteral("CONNECTION LIMIT %1").arg(limit), true},
        };
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(r.name);
            endBesideOf(saving);
            alterRole(r.change);
            {
                ly::Transaction t(saving);
                try {
                    ly::NextBillId(saving, family);
                    ADD_FAILURE() << "an id was taken";
                } catch (const DbError &e) {
                    EXPECT_EQ(e.isConnectionLimit(), r.limit) << e.message().toStdString();
                    EXPECT_EQ(e.isLoginRefused(), !r.limit) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QString::fromUtf8(r.limit ? l.tooMany : l.notPermitted)))
                        << e.message().toStdString();
                    EXPECT_EQ(ly::documentFailureMessage(e, QString()),
                              r.limit ? ly::kConnectionLimitMessage + u'\n' + e.serverReason() : ly::kConnectionFailedMessage);
                }
                EXPECT_FALSE(saving.isBroken()) << "the save's transaction was given up";
                EXPECT_EQ(pidOf(saving), savingPid) << "the save's own session was given up";
            }
            alterRole(r.restore);
            ly::Transaction again(saving);
            const long long taken = ly::NextBillId(saving, family);
            EXPECT_GT(taken, last);
            last = taken;
            EXPECT_NO_THROW(again.commit());
        }
    }
}
