#include "core/DocumentFailure.h"
#include "core/Session.h"
#include "db/BesideSession.h"
#include "db/Connection.h"
#include "db/LostConnection.h"
#include "db/SnapshotRead.h"
#include "support/DbTest.h"
#include "support/OwnServer.h"
#include "support/TcpRelay.h"

#include <functional>
#include <optional>

using namespace ly;
using namespace lost;

// A server gone at once under a workstation, without a word to its clients
// (a crash, an immediate stop, a cut network), then back. Every connection
// of the workstation finds its session lost by the driver's state of it,
// whatever the failure's words, over TLS or not: the action that finds it
// is told "帐套数据库连接失败!", and the next one opens it again.
class DbLostServer : public OverEachChannel<DbTest> {};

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

// A server that ends a session while the driver is still setting it up (a
// stop that meets a reconnect): the driver calls such an open a success,
// with nothing behind it. The save that reconnected so is told the loss, and
// the next one opens the connection again, reaching the server; it never
// stays refused without a try. The relay reads a plain session's statements
// to end the session at the driver's own, which TLS hides.
TEST_P(DbLostServer, ASessionEndedWhileTheDriverSetsItUpIsLostNotRefusedForGood)
{
    if (GetParam() == Channel::Tls)
        GTEST_SKIP() << "the relay reads the driver's statements on a plain session only";
    TcpRelay relay(params().server);
    ConnectionParams through = params();
    through.server = relay.address();
    Connection data;
    data.open(*overChannel(through, Channel::Plain, {}));
    executeAsOwner(QStringLiteral("CREATE TABLE ly_saved (n integer PRIMARY KEY)"));
    int saves = 0;
    const auto save = [&] {
        Transaction t(data);
        data.execute(QStringLiteral("INSERT INTO ly_saved (n) VALUES (?)"), {++saves});
        t.commit();
    };
    ASSERT_EQ(outcome(save), kOk);

    relay.cut();
    relay.resume();
    EXPECT_EQ(outcome(save), kLost) << "the save that finds the session gone";
    const int tries = relay.passed();
    relay.cutWhenClientSends(QByteArrayLiteral("SET DATESTYLE"));
    EXPECT_EQ(outcome(save), kLost) << "the save whose reconnect the server ended";
    ASSERT_EQ(relay.faults(), 1) << "the driver set its session up without the statement the relay waits for";
    EXPECT_EQ(outcome(save), kOk);
    EXPECT_EQ(relay.passed(), tries + 2) << "each save after the loss tried the server";
    EXPECT_EQ(data.scalar(QStringLiteral("SELECT COUNT(*) FROM ly_saved")).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Channels, DbLostServer, ::testing::Values(Channel::Plain, Channel::Tls), channelName);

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
