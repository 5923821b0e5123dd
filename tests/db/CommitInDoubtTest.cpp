#include "db/Connection.h"
#include "db/LostConnection.h"
#include "sales/deliveries/RoadLadingFixture.h"
#include "support/TcpRelay.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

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

// What the program's settle hooks were called with, in order, while set.
class SettleWaits {
public:
    SettleWaits()
    {
        Connection::setSettleWait([this] { calls_ << QStringLiteral("shown"); },
                                  [this] { calls_ << QStringLiteral("hidden"); });
    }
    ~SettleWaits() { Connection::setSettleWait({}, {}); }
    SettleWaits(const SettleWaits &) = delete;
    SettleWaits &operator=(const SettleWaits &) = delete;
    // The calls since the last take.
    QStringList take() { return std::exchange(calls_, {}); }

private:
    QStringList calls_;
};

inline const QStringList kShownThenHidden{QStringLiteral("shown"), QStringLiteral("hidden")};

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
    SettleWaits waits;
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
        EXPECT_EQ(waits.take(), kShownThenHidden) << "the program's wait window, around the settle only";
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ly_doc WHERE id = ?"), {id}).toInt(), c.onFile ? 1 : 0);
        // The workstation goes on at once, its connection open again.
        EXPECT_EQ(outcome([&] { station_.scalar(QStringLiteral("SELECT 1")); }), kOk);
    }
    EXPECT_EQ(outcome([&] {
                  Transaction t(station_);
                  station_.execute(QStringLiteral("INSERT INTO ly_doc (id) VALUES (?)"), {++id});
                  t.commit();
              }),
              kOk);
    EXPECT_TRUE(waits.take().isEmpty()) << "a commit answered shows no wait";
    conn().execute(QStringLiteral("DELETE FROM ly_doc WHERE id = ?"), {id});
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

// A state action of one statement (the lading's audit and unaudit) commits
// in a transaction of its own: its reply lost, it is told its own success
// when the state it set is on file and the loss when it is not, and the
// state on file is the one told.
TEST_P(DbCommitInDoubt, AStateActionWhoseReplyIsLostTellsTheStateOnFile)
{
    const long long id = saved();
    RoadLadingStore store(station_, auditor());
    const auto checker = [&] { return row(id).trimmed(u"Checker"); };
    const auto lose = [](TcpRelay &r) { r.loseNextReply(); };
    const auto drop = [](TcpRelay &r) { r.dropNextRequest(); };
    const struct {
        const char *what;
        bool audit;
        std::function<void(TcpRelay &)> fault;
        QString told;
        QString checkerAfter;
    } cases[] = {
        {"an audit lost on its way", true, drop, kLost, QString()},
        {"an audit whose reply is lost", true, lose, QStringLiteral("审核完毕!"), QStringLiteral("张经理")},
        {"an unaudit lost on its way", false, drop, kLost, QStringLiteral("张经理")},
        {"an unaudit whose reply is lost", false, lose, QStringLiteral("弃审完毕!"), QString()},
    };
    SettleWaits waits;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int faults = relay_->faults();
        atNextCommit(c.fault);
        const BillOutcome o = c.audit ? store.audit(id) : store.unaudit(id);
        EXPECT_EQ(relay_->faults(), faults + 1);
        EXPECT_EQ(o.message, c.told);
        EXPECT_EQ(o.ok, c.told != kLost);
        EXPECT_EQ(checker(), c.checkerAfter);
        EXPECT_EQ(waits.take(), kShownThenHidden);
    }
}

INSTANTIATE_TEST_SUITE_P(Channels, DbCommitInDoubt, ::testing::Values(Channel::Plain, Channel::Tls), channelName);
