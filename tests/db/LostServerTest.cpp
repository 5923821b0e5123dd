#include "core/DocumentFailure.h"
#include "core/Session.h"
#include "db/BesideSession.h"
#include "db/Connection.h"
#include "db/SnapshotRead.h"
#include "support/DbTest.h"
#include "support/TcpRelay.h"

#include <QDir>
#include <QProcess>

#include <functional>

#include <optional>

using namespace ly;

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

// How a workstation reaches the server: over TLS, or plain.
enum class Channel { Plain, Tls };

std::string channelName(const ::testing::TestParamInfo<Channel> &info)
{
    return info.param == Channel::Tls ? "Tls" : "Plain";
}

// `p` over that channel: TLS checked against the test server's authority
// (LANYUE_TEST_PG_ROOTCERT), plain with TLS refused. Nothing when the
// server speaks no TLS.
std::optional<ConnectionParams> overChannel(ConnectionParams p, Channel channel, const QString &rootCert)
{
    if (channel == Channel::Plain) {
        p.sslMode = QStringLiteral("disable");
        return p;
    }
    if (rootCert.isEmpty())
        return std::nullopt;
    p.sslMode = QStringLiteral("verify-full");
    p.sslRootCert = rootCert;
    return p;
}

bool speaksTls(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool();
}

// What an action on `c` ends with: "ok", or what the operator is told of its
// failure (the documents' shared mapping, as every window's guard tells a
// lost connection).
QString outcome(const std::function<void()> &action)
{
    try {
        action();
        return QStringLiteral("ok");
    } catch (const std::exception &e) {
        return documentFailureMessage(e, QStringLiteral("unmapped: ") + QString::fromUtf8(e.what()));
    }
}

const QString kLost = QStringLiteral("帐套数据库连接失败!");
const QString kOk = QStringLiteral("ok");

} // namespace

// A server gone at once under a workstation, without a word to its clients
// (a crash, an immediate stop, a cut network), then back. Every connection
// of the workstation finds its session lost by the driver's state of it,
// whatever the failure's words, over TLS or not: the action that finds it
// is told "帐套数据库连接失败!", and the next one opens it again.
class DbLostServer : public DbTest, public ::testing::WithParamInterface<Channel> {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    }
};

// The workstation's every connection passes a relay that the test cuts, as
// a server that dies leaves them, and then lets through again: the account
// set, the master, the id session beside the account set and a report
// reader kept idle for the next read.
TEST_P(DbLostServer, EveryConnectionOfAWorkstationOpensAgainWhenTheServerIsBack)
{
    const QString rootCert = qEnvironmentVariable("LANYUE_TEST_PG_ROOTCERT");
    TcpRelay relay(params().server);
    ConnectionParams through = params();
    through.server = relay.address();
    const std::optional<ConnectionParams> p = overChannel(through, GetParam(), rootCert);
    if (!p)
        GTEST_SKIP() << "the test server speaks no TLS";
    ConnectionParams masterParams = makeMaster({AccountSetInfo{QStringLiteral("001"), QStringLiteral("测试"),
                                                               params().database, true}});
    masterParams.server = relay.address();
    masterParams = *overChannel(masterParams, GetParam(), rootCert);

    Session session;
    SessionScope scope(session);
    Connection &master = session.env.BaseInfoConnect();
    Connection &data = session.env.DataConnect();
    master.open(masterParams);
    data.open(*p);
    EXPECT_EQ(speaksTls(data), GetParam() == Channel::Tls);

    const auto onMaster = [&] { master.scalar(QStringLiteral("SELECT COUNT(*) FROM KWSystem_Databases")); };
    const auto onData = [&] { data.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Czygl")); };
    const auto onBeside = [&] {
        onBesideSession(data, [](Connection &c) { return c.scalar(QStringLiteral("SELECT 1")).toInt(); });
    };
    const auto onReader = [&] {
        SnapshotRead read(session.env);
        read.open(QStringLiteral("SELECT COUNT(*) FROM Gy_Czygl"), {});
        read.next(10);
        read.finish();
    };
    for (const std::function<void()> &action : {std::function<void()>(onMaster), std::function<void()>(onData),
                                                 std::function<void()>(onBeside), std::function<void()>(onReader)})
        ASSERT_EQ(outcome(action), kOk);
    ASSERT_EQ(session.env.readers()->idleCount(), 1);
    const int opened = relay.passed();

    // Gone: what an action finds while the server is away, and again.
    relay.cut();
    EXPECT_EQ(outcome(onData), kLost);
    EXPECT_EQ(outcome(onData), kLost) << "the server is not back yet";
    EXPECT_FALSE(data.inTransaction());

    // Back: the next action of each opens its connection again. The id
    // session and the reader open theirs within the same action (what runs
    // there changes nothing of the workstation's work); the master, untried
    // while the server was away, finds its loss first.
    relay.resume();
    EXPECT_EQ(outcome(onData), kOk);
    EXPECT_EQ(outcome(onBeside), kOk);
    EXPECT_EQ(outcome(onReader), kOk);
    EXPECT_EQ(outcome(onMaster), kLost);
    EXPECT_EQ(outcome(onMaster), kOk);
    EXPECT_EQ(relay.passed(), opened + 4) << "each opened once more";

    // A loss inside a transaction rolls it back and tells the same.
    {
        Transaction t(data);
        onData();
        relay.cut();
        relay.resume();
        EXPECT_EQ(outcome(onData), kLost);
    }
    EXPECT_EQ(outcome(onData), kOk);
}

INSTANTIATE_TEST_SUITE_P(Channels, DbLostServer, ::testing::Values(Channel::Plain, Channel::Tls), channelName);

namespace {

// A server of the test's own (scripts/pgserver.sh), which it may stop at
// once and start again without touching the server other tests share.
class OwnServer {
public:
    OwnServer()
    {
        // Its own authority's certificate, not the shared server's.
        const QStringList said = run(QStringLiteral("unset LANYUE_TEST_PG_ROOTCERT; ly_pg_start >&2 && printf '%s\\n' \"$LY_PG_DIR\" \"$LY_PG_PORT\" "
                                                    "\"$LY_PG_OWNER\" \"$LY_PG_OWNER_PASSWORD\" "
                                                    "\"${LANYUE_TEST_PG_ROOTCERT:-}\""));
        if (said.size() >= 4) {
            dir_ = said.at(0);
            params_.engine = Engine::PostgreSQL;
            params_.server = QStringLiteral("127.0.0.1:") + said.at(1);
            params_.database = QStringLiteral("postgres");
            params_.user = said.at(2);
            params_.password = said.at(3);
            rootCert_ = said.value(4);
        }
    }
    ~OwnServer()
    {
        if (!dir_.isEmpty())
            run(asServer() + QStringLiteral("ly_pg_stop_dir \"$D\""));
    }
    bool running() const { return !dir_.isEmpty(); }
    const ConnectionParams &params() const { return params_; }
    const QString &rootCert() const { return rootCert_; }
    // Stopped at once (every session ended without a word, as a crash does)
    // and started again on the same port.
    bool stopAtOnceAndStart()
    {
        run(asServer() + QStringLiteral("(cd \"$D\" && \"${LY_PG_AS[@]}\" \"$LY_PG_BINDIR/pg_ctl\" -D \"$D/data\" "
                                        "-l \"$D/server.log\" -m immediate -w -t 60 -s restart) >&2 && echo restarted"));
        return ok_;
    }

private:
    // The server's own user, as ly_pg_start chose it (as root it runs as another).
    static QString asServer()
    {
        return QStringLiteral("if [[ $(id -u) -eq 0 ]]; then LY_PG_AS=(runuser -u \"$(stat -c %U \"$D/data\")\" --); fi; ");
    }
    QStringList run(const QString &script)
    {
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("D"), dir_);
        shell.setProcessEnvironment(env);
        const QString scripts = QDir(QStringLiteral(LANYUE_TESTS_DIR)).filePath(QStringLiteral("../scripts/pgserver.sh"));
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"%1\" && %2").arg(scripts, script)});
        ok_ = shell.waitForFinished(180000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
        if (!ok_)
            ADD_FAILURE() << "the test's own server: " << shell.readAllStandardError().constData();
        return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    QString dir_;
    ConnectionParams params_;
    QString rootCert_;
    bool ok_ = false;
};

} // namespace

// A real immediate stop and start of a server of the test's own, under a
// connection over TLS and one without: each finds its session lost at its
// next statement, and the one after reaches the server again.
TEST(DbLostServerOwn, AnImmediateStopAndStartIsALostConnectionOverTlsAndWithout)
{
    if (qEnvironmentVariable("LANYUE_TEST_ENGINE").trimmed().toLower() != u"postgresql")
        GTEST_SKIP() << "a server connection can only be lost on PostgreSQL";
    OwnServer server;
    ASSERT_TRUE(server.running());
    if (server.rootCert().isEmpty())
        GTEST_SKIP() << "the test's own server speaks no TLS";
    Connection plain, tls;
    plain.open(*overChannel(server.params(), Channel::Plain, server.rootCert()));
    tls.open(*overChannel(server.params(), Channel::Tls, server.rootCert()));
    ASSERT_FALSE(speaksTls(plain));
    ASSERT_TRUE(speaksTls(tls));

    ASSERT_TRUE(server.stopAtOnceAndStart());
    for (Connection *c : {&plain, &tls}) {
        SCOPED_TRACE(c == &tls ? "TLS" : "plain");
        try {
            c->scalar(QStringLiteral("SELECT 1"));
            ADD_FAILURE() << "the session outlived the server";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::ConnectionLost) << s(e.message());
        }
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }
    EXPECT_TRUE(speaksTls(tls));
}
