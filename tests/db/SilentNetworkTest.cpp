#include "core/Session.h"
#include "db/BesideSession.h"
#include "db/Connection.h"
#include "db/LostConnection.h"
#include "db/SnapshotRead.h"
#include "support/CutPath.h"
#include "support/DbTest.h"

#include <functional>
#include <memory>
#include <optional>

using namespace ly;
using namespace lost;

// A network that goes silent under a workstation (a pulled cable, a dead
// switch): packets vanish and nothing says so. No wait on the server is
// unbounded: a statement sent after the cut, one whose reply the cut keeps
// away, a report's read and a commit are each told "帐套数据库连接失败!"
// within the bound of the connection's settings (here a short one, so that
// the test waits little), and once the path is mended the next action works.
class DbSilentNetwork : public OverEachChannel<DbTest> {
protected:
    void SetUp() override
    {
        OverEachChannel::SetUp();
        if (!ready())
            return;
        path_ = std::make_unique<CutPath>(params().server);
        if (!path_->available())
            GTEST_SKIP() << "no network path to cut here: " << s(path_->why());
        ConnectionParams through = params();
        through.server = path_->address();
        through.serverWaitSec = 2;
        through.connectTimeoutSec = 2;
        std::optional<ConnectionParams> p = overChannel(through, GetParam(), qEnvironmentVariable("LANYUE_TEST_PG_ROOTCERT"));
        if (!p)
            GTEST_SKIP() << "the test server speaks no TLS";
        // The server's certificate names 127.0.0.1, not the path's address.
        if (GetParam() == Channel::Tls)
            p->sslMode = QStringLiteral("verify-ca");
        through_ = *p;
        executeAsOwner(QStringLiteral("CREATE TABLE ly_doc (id bigint PRIMARY KEY)"));
    }

    std::unique_ptr<CutPath> path_;
    ConnectionParams through_;
};

TEST_P(DbSilentNetwork, EveryWaitOnASilentServerEndsAtTheBoundAndTheNextActionWorksOnceMended)
{
    Session session;
    SessionScope scope(session);
    Connection &data = session.env.DataConnect();
    data.open(through_);
    EXPECT_EQ(speaksTls(data), GetParam() == Channel::Tls);
    long long id = 0;
    const auto save = [&] {
        Transaction t(data);
        data.execute(QStringLiteral("INSERT INTO ly_doc (id) VALUES (?)"), {++id});
        t.commit();
    };
    const auto read = [&] {
        SnapshotRead r(session.env);
        r.open(QStringLiteral("SELECT id FROM ly_doc ORDER BY id"), {});
        r.next(10);
        r.finish();
    };
    ASSERT_EQ(outcome(save), kOk);
    ASSERT_EQ(outcome(read), kOk);
    ASSERT_EQ(session.env.readers()->idleCount(), 1);

    path_->cut();
    EXPECT_EQ(outcome(save), kLost) << "a statement sent into the silence";
    EXPECT_EQ(outcome(read), kLost) << "a report's read on its kept reader";
    path_->mend();
    EXPECT_EQ(outcome(save), kOk);
    EXPECT_EQ(outcome(read), kOk);

    // A save begun before the cut, its commit sent into it: the commit never
    // reached the server, and the server cannot be asked within the bound.
    {
        Transaction t(data);
        data.execute(QStringLiteral("INSERT INTO ly_doc (id) VALUES (?)"), {++id});
        path_->cut();
        EXPECT_EQ(outcome([&] { t.commit(); }), kLost);
    }
    path_->mend();
    EXPECT_EQ(outcome(save), kOk);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc")).toInt(), 3);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc WHERE id = ?"), {id - 1}).toInt(), 0);
}

// A statement the server has taken and answers only later (it waits for a
// lock another workstation holds), the network cut meanwhile: nothing of the
// workstation's is in flight, its reply never comes, and the wait still ends
// at the bound.
TEST_P(DbSilentNetwork, AReplyThatNeverComesEndsAtTheBound)
{
    ConnectionParams patient = through_;
    patient.lockTimeoutMs = 300000;
    conn().execute(QStringLiteral("INSERT INTO ly_doc (id) VALUES (1)"));
    Connection holder;
    holder.open(params());
    Transaction held(holder);
    holder.execute(QStringLiteral("UPDATE ly_doc SET id = id WHERE id = 1"));
    auto waiting = onWorkstation(patient, [](Connection &c) {
        return outcome([&] { c.execute(QStringLiteral("UPDATE ly_doc SET id = id WHERE id = 1")); });
    });
    ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
    path_->cut();
    held.commit();
    EXPECT_EQ(waiting.get(), kLost);
    path_->mend();
}

// Every other way a workstation waits on the server ends at the bound too,
// and works again once the path is mended: a report's read whose rows stop
// coming, a reader opened into the silence, and the session beside the
// connection that takes record ids.
TEST_P(DbSilentNetwork, EveryOtherWaitEndsAtTheBoundToo)
{
    Session session;
    SessionScope scope(session);
    Connection &data = session.env.DataConnect();
    data.open(through_);
    std::unique_ptr<SnapshotRead> reading;
    const struct {
        const char *what;
        std::function<void()> before; // on a whole path
        std::function<void()> after;  // once it is cut
    } cases[] = {
        {"a report's rows that stop coming",
         [&] {
             // More rows than every buffer on the way holds: the server is
             // still sending when the path goes silent.
             reading = std::make_unique<SnapshotRead>(session.env);
             reading->open(QStringLiteral("SELECT n, repeat('x', 1000) FROM generate_series(1, 50000) AS g(n)"), {});
             reading->next(10);
         },
         [&] {
             const std::unique_ptr<SnapshotRead> r = std::move(reading);
             while (!r->next(5000).eof()) {
             }
             r->finish();
         }},
        {"a reader opened into the silence", [&] { session.env.readers()->clear(); },
         [&] {
             SnapshotRead r(session.env);
             r.open(QStringLiteral("SELECT 1"), {});
             r.next(1);
             r.finish();
         }},
        {"the session beside the connection",
         [&] { onBesideSession(data, [](Connection &c) { return c.scalar(QStringLiteral("SELECT 1")); }); },
         [&] { onBesideSession(data, [](Connection &c) { return c.scalar(QStringLiteral("SELECT 1")); }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(outcome(c.before), kOk);
        path_->cut();
        EXPECT_EQ(outcome(c.after), kLost);
        path_->mend();
        // The connection left idle across the cut may have been given up by
        // its keepalives meanwhile (a loaded machine makes the cut last
        // longer): its next action is told the loss, and the one after it
        // connects again.
        const auto both = [&] {
            c.before();
            c.after();
        };
        QString mended = outcome(both);
        if (mended == kLost)
            mended = outcome(both);
        EXPECT_EQ(mended, kOk);
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, DbSilentNetwork, ::testing::Values(Channel::Plain, Channel::Tls), channelName);
