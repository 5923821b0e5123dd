#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DriverSession.h"
#include "db/Procedures.h"
#include "db/SessionSettings.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"
#include "ConnectionFixture.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>

using ly::Connection;
using ly::DbError;
using ly::Decimal;

// A session the server refuses for one of its limits is a lost connection
// that says so, known by its code (53300) in whatever language the server
// speaks, with the server's own words as its reason; words without the code
// are no such refusal, in English as in any other language.
TEST(ConnectionLimit, TheServersRefusalIsKnownByItsCode)
{
    const struct {
        const char *text;
        const char *code;
        const char *reason;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  too many connections for role \"lanyue_user\"\n"
         "QPSQL: Unable to connect",
         "53300", "too many connections for role \"lanyue_user\""},
        {"Verbindung zum Server auf »db« (10.0.0.2), Port 5432 fehlgeschlagen: FATAL:  zu viele Verbindungen von Rolle »lanyue_user«",
         "53300", "zu viele Verbindungen von Rolle »lanyue_user«"},
        {"\"db\"(10.0.0.2)、ポート5432のサーバーへの接続に失敗しました: FATAL:  データベース\"lanyue_001\"への接続が多すぎます",
         "53300", "データベース\"lanyue_001\"への接続が多すぎます"},
        {"致命错误:  对不起, 已经有太多的客户 QPSQL: Unable to connect", "53300", "对不起, 已经有太多的客户"},
        {"FATAL:  sorry, too many clients already", "", ""},
        {"FATAL:  password authentication failed for user \"lanyue_user\"", "28P01", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const DbError e = Connection::classify(
            ly::Engine::PostgreSQL,
            QSqlError(QString(), QString::fromUtf8(c.text), QSqlError::StatementError, QString::fromUtf8(c.code)));
        EXPECT_EQ(e.isConnectionLimit(), *c.reason != 0);
        EXPECT_EQ(e.serverReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(e.kind(), e.isConnectionLimit() ? DbError::ConnectionLost : DbError::Other);
    }
    // SQLite has no such limit.
    EXPECT_FALSE(Connection::classify(ly::Engine::SQLite, QSqlError(QString(), QString::fromUtf8(cases[0].text)))
                     .isConnectionLimit());
}

// The refusals a session beside may meet while its workstation's own
// session still answers: each is a server that answered, and keeps that
// session; an open that nothing answered, or a plain loss, is none.
TEST(ServerAnswered, EveryRefusalButNoAnswer)
{
    const QString text = QStringLiteral("FATAL:  ...");
    EXPECT_TRUE(DbError::connectionLimit(text, QString()).serverAnswered());
    EXPECT_TRUE(DbError::loginRefused(text, QString()).serverAnswered());
    EXPECT_TRUE(DbError::roleDefaults(text, QStringLiteral("ws")).serverAnswered());
    EXPECT_TRUE(DbError::roleDefaultsHeld(text, QStringLiteral("ws")).serverAnswered());
    const DbError refused = DbError::serverRefused(QStringLiteral("致命错误:  数据库系统正在关闭\nQPSQL: Unable to connect"),
                                                   QStringLiteral("57P03"));
    EXPECT_TRUE(refused.serverAnswered());
    EXPECT_EQ(refused.kind(), DbError::ConnectionLost);
    EXPECT_EQ(refused.message(), QStringLiteral("致命错误:  数据库系统正在关闭 [57P03]"));
    EXPECT_EQ(refused.serverReason(), QStringLiteral("数据库系统正在关闭"));
    for (const DbError &e : {DbError::unanswered(QStringLiteral("timeout expired")),
                             DbError(DbError::ConnectionLost, QStringLiteral("server closed the connection"))}) {
        EXPECT_FALSE(e.serverAnswered());
        EXPECT_FALSE(e.isLoginRefused() || e.isConnectionLimit());
    }
}

// What a failure keeps of the driver's text: the server's first line (its
// severity and primary message, which name the table, the column or the
// constraint), never the lines after it where the server echoes a row or a
// key's values, whatever language they are labelled in; a data exception,
// which quotes its value in the primary message too, by its code alone.
TEST(DbErrorWords, KeepWhatAFailureNeedsAndNoRowOrValue)
{
    const struct {
        const char *text;
        const char *code;
        const char *kept;
    } cases[] = {
        {"ERROR:  null value in column \"area\" of relation \"gy_customer\" violates not-null constraint\n"
         "DETAIL:  Failing row contains (C001, null, 深圳市福田区华强北路1002号).\n QPSQL: Unable to create query",
         "23502", "ERROR:  null value in column \"area\" of relation \"gy_customer\" violates not-null constraint"},
        {"ERROR:  doppelter Schlüsselwert verletzt Unique-Constraint »pk_gy_customer«\n"
         "DETAIL:  Schlüssel »(code)=(C001)« existiert bereits.\n",
         "23505", "ERROR:  doppelter Schlüsselwert verletzt Unique-Constraint »pk_gy_customer«"},
        {"错误:  关系 \"gy_customer\" 的新列违反了检查约束 \"len_name\"\n详细信息:  失败, 行包含(C001, 华强北路).",
         "23514", "错误:  关系 \"gy_customer\" 的新列违反了检查约束 \"len_name\""},
        {"ERROR:  invalid input syntax for type integer: \"华强北路\"", "22P02",
         "the server refused a value (its words, which quote the value, left out)"},
        {"ERROR:  value \"99999999999\" is out of range for type integer", "22003",
         "the server refused a value (its words, which quote the value, left out)"},
        {"ERROR:  value too long for type character varying(20)", "22001", "ERROR:  value too long for type character varying(20)"},
        {"UNIQUE constraint failed: Gy_Customer.Code Unable to fetch row", "2067",
         "UNIQUE constraint failed: Gy_Customer.Code Unable to fetch row"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const DbError e(DbError::Other, QString::fromUtf8(c.text), QString::fromUtf8(c.code));
        EXPECT_EQ(e.message(), QString::fromUtf8(c.kept));
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.kept));
    }
    // The check constraint of a declared length is known by its name, in
    // whatever marks the server's language quotes it.
    EXPECT_EQ(Connection::classify(ly::Engine::PostgreSQL,
                                   QSqlError(QString(),
                                             QStringLiteral("ERROR:  neue Zeile für Relation »gy_customer« verletzt "
                                                            "Check-Constraint »len_name«"),
                                             QSqlError::StatementError, QStringLiteral("23514")))
                  .kind(),
              DbError::OutOfRange);
}

// What the settings' TLS keys become in the driver's options: a root
// certificate always checks the server (verify-full unless verify-ca was
// asked), and from require up the password exchange is bound to the TLS
// channel; a mode or file name the driver cannot be given is refused before
// it is tried.
TEST(ConnectionParams, ARootCertificateAlwaysChecksTheServer)
{
    struct Case {
        const char *mode, *rootCert, *options; // nullptr options: refused
    };
    const Case cases[] = {
        {"", "", ""},
        {"disable", "", ";sslmode=disable"},
        {"prefer", "", ";sslmode=prefer"},
        {"require", "", ";sslmode=require;channel_binding=require"},
        {"verify-ca", "", ";sslmode=verify-ca;channel_binding=require"},
        {"", "/etc/ca.crt", ";sslmode=verify-full;sslrootcert='/etc/ca.crt';channel_binding=require"},
        {"disable", "/etc/ca.crt", ";sslmode=verify-full;sslrootcert='/etc/ca.crt';channel_binding=require"},
        {"prefer", "/etc/ca.crt", ";sslmode=verify-full;sslrootcert='/etc/ca.crt';channel_binding=require"},
        {"require", "/etc/ca.crt", ";sslmode=verify-full;sslrootcert='/etc/ca.crt';channel_binding=require"},
        {"verify-ca", "/etc/ca.crt", ";sslmode=verify-ca;sslrootcert='/etc/ca.crt';channel_binding=require"},
        {"verify-full", "/srv/it's root\\ca.pem",
         ";sslmode=verify-full;sslrootcert='/srv/it\\'s root\\\\ca.pem';channel_binding=require"},
        {"verify-everything", "", nullptr},
        {"require", "/tmp/a;b.pem", nullptr},
    };
    for (const Case &c : cases) {
        ly::ConnectionParams p;
        p.engine = ly::Engine::PostgreSQL;
        p.sslMode = QString::fromUtf8(c.mode);
        p.sslRootCert = QString::fromUtf8(c.rootCert);
        SCOPED_TRACE(std::string(c.mode) + " / " + c.rootCert);
        if (!c.options) {
            EXPECT_THROW(p.tlsOptions(), DbError);
            continue;
        }
        EXPECT_EQ(p.tlsOptions(), QString::fromUtf8(c.options));
    }
}

// The bound of every wait on a server that does not answer: what the driver
// is told (data unacknowledged no longer than the bound, probes of a
// connection waiting for a reply that end within it), the default for a
// value out of range, and the settings file's key that sets it.
TEST(ConnectionParams, EveryWaitOnAServerThatDoesNotAnswerIsBounded)
{
    const auto option = [](const QString &options, const char *key) {
        for (const QString &pair : options.split(u';', Qt::SkipEmptyParts))
            if (pair.section(u'=', 0, 0) == QLatin1String(key))
                return pair.section(u'=', 1).toInt();
        return -1;
    };
    const struct {
        int set, counted;
    } cases[] = {{0, 30}, {-5, 30}, {61, 30}, {1, 1}, {2, 2}, {6, 6}, {30, 30}, {60, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        ly::ConnectionParams p;
        p.serverWaitSec = c.set;
        EXPECT_EQ(p.serverWait(), c.counted);
        const QString options = p.waitOptions();
        EXPECT_EQ(option(options, "tcp_user_timeout"), c.counted * 1000);
        EXPECT_EQ(option(options, "keepalives"), 1);
        const int idle = option(options, "keepalives_idle"), interval = option(options, "keepalives_interval");
        EXPECT_GE(idle, 1);
        EXPECT_LE(idle, (c.counted + 1) / 2) << "the first probe leaves time for the others";
        if (c.counted >= 6) {
            EXPECT_LE(idle + option(options, "keepalives_count") * interval, c.counted);
        }
        // The server watches the workstation within the same bound (its
        // session's own settings, which no role default decides).
        const QString watch = ly::peerWatchFlags(c.counted);
        const auto flag = [&](const char *key) {
            for (const QString &f : watch.split(QStringLiteral(" -c "), Qt::SkipEmptyParts))
                if (f.section(u'=', 0, 0).trimmed() == QLatin1String(key))
                    return f.section(u'=', 1).trimmed().toInt();
            return -1;
        };
        EXPECT_EQ(flag("tcp_user_timeout"), c.counted * 1000);
        EXPECT_EQ(flag("tcp_keepalives_idle"), idle);
        EXPECT_EQ(flag("tcp_keepalives_interval"), interval);
        EXPECT_GE(flag("tcp_keepalives_count"), 1);
        EXPECT_GE(flag("client_connection_check_interval"), 1);
        EXPECT_LE(flag("client_connection_check_interval"), 1000);
    }
    EXPECT_EQ(ly::ConnectionParams().serverWait(), 30);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lanyue.ini"));
    const QString kept = ly::InstallSettings::path();
    for (const auto &[written, read] : {std::pair{"5", 5}, std::pair{"600", 30}, std::pair{"", 30}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[database]\nengine=postgresql\n") +
                (*written ? QByteArray("server_wait=") + written + '\n' : QByteArray()));
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ly::InstallSettings::setOverridePath(file);
        EXPECT_EQ(ly::InstallSettings::load().serverWaitSec, read) << written;
    }
    ly::InstallSettings::setOverridePath(kept);
}

// What the server runs a workstation's session with: the watch of its peer
// the connection names, scaled to the connection's own bound.
TEST_F(DbConnection, TheServerWatchesEachSessionsWorkstationWithinItsBound)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no peer to watch";
    for (const int wait : {5, 30}) {
        SCOPED_TRACE(wait);
        ly::ConnectionParams p = params();
        p.serverWaitSec = wait;
        Connection c;
        c.open(p);
        QStringList said;
        for (const QString &f : ly::peerWatchFlags(wait).split(QStringLiteral(" -c "), Qt::SkipEmptyParts))
            said << f.trimmed();
        QStringList runs;
        const ly::RecordSet rs = c.query(
            QStringLiteral("SELECT name, setting FROM pg_settings WHERE name IN ('tcp_keepalives_idle', "
                           "'tcp_keepalives_interval', 'tcp_keepalives_count', 'tcp_user_timeout', "
                           "'client_connection_check_interval')"));
        for (int r = 0; r < rs.recordCount(); ++r)
            runs << rs.text(r, 0) + u'=' + rs.text(r, 1);
        said.sort();
        runs.sort();
        EXPECT_EQ(runs, said);
    }
}

// The second try a refused open makes for the server's code tells what it
// met: the code of a refusal, that it got in this time (what was refused
// may be gone), or nothing where no server's code came (none answered).
// Only the code and the opened try count as a server that may have given
// LOGIN back; an open refused with no code never does.
TEST_F(DbConnection, TheTryForARefusalsCodeTellsWhetherItGotIn)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite opens a file";
    const ly::ConnectionParams p = params();
    const struct {
        const char *name;
        QString password;
        bool deadPort;
        QString code;
    } cases[] = {
        {"the login's own password", p.password, false, DbError::kOpenedOnSecondTry},
        {"a wrong password", p.password + QStringLiteral("x"), false, QStringLiteral("28P01")},
        {"a port nothing listens on", p.password, true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("refusal-code-try");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(p.server.section(u':', 0, 0));
            db.setPort(c.deadPort ? 1 : p.server.section(u':', 1, 1).toInt());
            db.setDatabaseName(p.database);
            db.setConnectOptions(QStringLiteral("connect_timeout=5") + p.tlsOptions());
            EXPECT_EQ(ly::refusalCode(db, p.user, c.password, 5000), c.code);
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// A settings file that names the authority's certificate, with no mode or
// a weak one, connects only to the server that authority certified, under
// the name it certified it for, its password exchange bound to the channel.
// (The test server speaks TLS with a certificate for 127.0.0.1 only.)
TEST_F(DbConnection, ASettingsFileWithARootCertificateConnectsToTheCertifiedServerOnly)
{
    if (conn().engine() != ly::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite opens a file";
    const QString rootCert = qEnvironmentVariable("LANYUE_TEST_PG_ROOTCERT");
    const QString otherRootCert = qEnvironmentVariable("LANYUE_TEST_PG_OTHER_ROOTCERT");
    if (rootCert.isEmpty())
        GTEST_SKIP() << "the test server speaks no TLS (scripts/pgserver.sh makes its certificates with openssl)";
    const QString port = params().server.section(u':', -1);
    struct Case {
        const char *host, *mode;
        bool otherAuthority;
        const char *refusal; // nullptr: connects
    };
    const Case cases[] = {
        {"127.0.0.1", "", false, nullptr},
        {"127.0.0.1", "require", false, nullptr},
        {"127.0.0.1", "prefer", false, nullptr},
        {"localhost", "", false, "does not match host name \"localhost\""},
        {"localhost", "require", false, "does not match host name \"localhost\""},
        {"127.0.0.1", "", true, "certificate verify failed"},
        {"127.0.0.1", "verify-ca", true, "certificate verify failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.mode + (c.otherAuthority ? " other authority" : ""));
        const QTemporaryDir dir;
        const QString keep = ly::InstallSettings::path();
        ly::InstallSettings::setOverridePath(dir.filePath(QStringLiteral("lanyue.ini")));
        ly::InstallSettings written = settings();
        written.sslMode = QString::fromUtf8(c.mode);
        written.sslRootCert = c.otherAuthority ? otherRootCert : rootCert;
        written.save();
        const ly::InstallSettings s = ly::InstallSettings::load();
        ly::InstallSettings::setOverridePath(keep);
        ly::ConnectionParams p = ly::Admin(s).params(params().database, false);
        p.server = QString::fromUtf8(c.host) + u':' + port;
        Connection tls;
        try {
            tls.open(p);
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConnectionLost);
            ASSERT_NE(c.refusal, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal))) << e.message().toStdString();
            continue;
        }
        ASSERT_EQ(c.refusal, nullptr);
        EXPECT_TRUE(tls.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
    }

    // Without a certificate the mode is the settings', and disable speaks plain.
    ly::ConnectionParams p = params();
    p.sslMode = QStringLiteral("disable");
    Connection plain;
    plain.open(p);
    EXPECT_FALSE(plain.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
}

// The program narrows an account set's files to their user when it opens
// them: a copy restored readable by others, with its -wal and -shm files,
// is private from the first open on.
TEST_F(DbConnection, AnSqliteSetOpenToOthersIsNarrowedWhenOpened)
{
    if (conn().engine() != ly::Engine::SQLite)
        GTEST_SKIP() << "the PostgreSQL server keeps its own files";
    const QString file = params().sqliteFile();
    conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES ('U1', '件')"));
    const QStringList files{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
    const auto mode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    for (const QString &f : files) {
        ASSERT_TRUE(QFile::exists(f)) << f.toStdString(); // the test's connection keeps its WAL files
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0);
    }
    Connection again;
    again.open(params());
    for (const QString &f : files)
        EXPECT_EQ(mode(f), 0600) << f.toStdString();
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT UnitName FROM Gy_UnitSet WHERE UnitCode = 'U1'")).toString(),
              QStringLiteral("件"));
}
