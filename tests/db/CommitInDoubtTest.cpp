#include "db/Connection.h"
#include "db/LostConnection.h"
#include "sales/deliveries/RoadLadingFixture.h"
#include "support/TcpRelay.h"

#include <functional>
#include <optional>

using namespace ly;
using namespace lost;

// A commit whose reply is lost: the transaction landed or not, and the
// workstation cannot tell from the silence. Once the server answers again it
// says which, and the action tells the operator what is on file: its own
// success for a document that landed, the loss for one that did not; nothing
// is written twice. Every connection passes a relay that loses the commit's
// reply or its request, over TLS and without.
class DbCommitInDoubt : public OverEachChannel<RoadLadingDbTest> {
protected:
    void SetUp() override
    {
        OverEachChannel::SetUp();
        if (!ready())
            return;
        relay_ = std::make_unique<TcpRelay>(params().server);
        ConnectionParams through = params();
        through.server = relay_->address();
        const std::optional<ConnectionParams> p =
            overChannel(through, GetParam(), qEnvironmentVariable("LANYUE_TEST_PG_ROOTCERT"));
        if (!p)
            GTEST_SKIP() << "the test server speaks no TLS";
        station_.open(*p);
        ASSERT_EQ(speaksTls(station_), GetParam() == Channel::Tls);
    }

    // Arms `fault` on the relay for the next commit of the workstation.
    void atNextCommit(std::function<void(TcpRelay &)> fault)
    {
        station_.setCommitHook([this, fault = std::move(fault)] {
            fault(*relay_);
            station_.setCommitHook({});
        });
    }

    std::unique_ptr<TcpRelay> relay_;
    Connection station_; // the workstation, through the relay
};

TEST_P(DbCommitInDoubt, ACommitWhoseReplyIsLostTellsWhatIsOnFile)
{
    executeAsOwner(QStringLiteral("CREATE TABLE ly_doc (id bigint PRIMARY KEY)"));
    const struct {
        const char *what;
        std::function<void(TcpRelay &)> fault;
        int faults;   // what the relay did to the commit and after it
        bool onFile;  // whether the transaction landed
    } cases[] = {
        {"its reply lost", [](TcpRelay &r) { r.loseNextReply(); }, 1, true},
        {"its reply lost and the server not back at once", [](TcpRelay &r) { r.loseNextReply(); r.refuseNext(2); }, 3, true},
        {"the commit lost on its way", [](TcpRelay &r) { r.dropNextRequest(); }, 1, false},
    };
    long long id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const int faults = relay_->faults();
        atNextCommit(c.fault);
        const QString told = outcome([&] {
            Transaction t(station_);
            station_.execute(QStringLiteral("INSERT INTO ly_doc (id) VALUES (?)"), {id});
            t.commit();
        });
        EXPECT_EQ(relay_->faults(), faults + c.faults);
        EXPECT_EQ(told, c.onFile ? kOk : kLost);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc WHERE id = ?"), {id}).toInt(), c.onFile ? 1 : 0);
        // The workstation goes on at once, its connection open again.
        EXPECT_EQ(outcome([&] { station_.scalar(QStringLiteral("SELECT 1")); }), kOk);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc")).toInt(), 2) << "nothing written twice";
}

// The same through a document's store: a save whose reply is lost says it
// saved, with its number, and the document it names is the one on file; a
// state action (a delete) says it was done. Lost on their way, they are
// told the loss and nothing changed.
TEST_P(DbCommitInDoubt, ADocumentThatLandedIsToldSavedAndOneThatDidNotIsToldTheLoss)
{
    RoadLadingStore store(station_, clerk());
    const auto ladings = [&] { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Tr_roadlading")).toInt(); };
    RoadLadingDraft landed = lading();
    atNextCommit([](TcpRelay &r) { r.loseNextReply(); });
    const BillOutcome saved = store.save(landed);
    ASSERT_TRUE(saved.ok) << s(saved.message);
    EXPECT_EQ(saved.message, QStringLiteral("单据存盘完毕! 单据号:") + landed.number);
    EXPECT_EQ(relay_->faults(), 1);
    EXPECT_EQ(row(landed.id).trimmed(u"roadladingnum"), landed.number);
    EXPECT_EQ(ladings(), 1);

    RoadLadingDraft lostOnItsWay = lading();
    atNextCommit([](TcpRelay &r) { r.dropNextRequest(); });
    EXPECT_EQ(store.save(lostOnItsWay).message, kLost);
    EXPECT_EQ(ladings(), 1);

    atNextCommit([](TcpRelay &r) { r.dropNextRequest(); });
    EXPECT_EQ(outcome([&] { store.remove(landed.id); }), kLost);
    EXPECT_EQ(ladings(), 1);
    atNextCommit([](TcpRelay &r) { r.loseNextReply(); });
    RoadLadingRemoval removal = RoadLadingRemoval::Gone;
    EXPECT_EQ(outcome([&] { removal = store.remove(landed.id); }), kOk);
    EXPECT_EQ(removal, RoadLadingRemoval::Deleted);
    EXPECT_EQ(ladings(), 0);
    EXPECT_EQ(relay_->faults(), 4);
}

INSTANTIATE_TEST_SUITE_P(Channels, DbCommitInDoubt, ::testing::Values(Channel::Plain, Channel::Tls), channelName);
