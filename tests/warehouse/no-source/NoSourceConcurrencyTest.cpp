#include "warehouse/no-source/NoSourceFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"
#include "support/Waiting.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::NoSourceDraft;

namespace {

const QString kSavedPrefix = QStringLiteral("单据存盘完毕! 单据号:");

// Waits (PostgreSQL only, which shows it) until `count` sessions of the
// account set wait for a lock.
void waitForLockWaiters(ly::Connection &c, int count)
{
    if (c.dialect().isPostgres()) {
        EXPECT_TRUE(waitUntil([&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                           "AND wait_event_type = 'Lock'"))
                       .toInt() >= count;
        }));
    }
}

} // namespace

// Each workstation is a thread with a connection of its own.
class DbNoSourceConcurrency : public NoSourceDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ly::ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    template <class A, class B>
    std::pair<BillOutcome, BillOutcome> race(A a, B b)
    {
        std::latch start(2);
        auto x = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return a(c);
        });
        auto y = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return b(c);
        });
        return {x.get(), y.get()};
    }
    auto saving(const ly::NoSourceDocumentKind &kind, const NoSourceDraft &d)
    {
        return [this, &kind, d](ly::Connection &c) {
            NoSourceDraft mine = d;
            return nsStoreOn(c, kind).save(mine);
        };
    }
};

TEST_F(DbNoSourceConcurrency, TwoOtherIssuesOfTheLastStockLeaveItAtZero)
{
    receipt({{"M1", "10", "A1"}, {"M2", "10", "A1", "B1"}});
    NoSourceDraft d = nsDraft();
    d.lines = {nsLine("M2", "6", "A1", "B1"), nsLine("M1", "10")};
    const auto [a, b] = race(saving(ly::otherOutKind(), d), saving(ly::otherOutKind(), d));
    ASSERT_NE(bool(a), bool(b)) << a.message.toStdString() << " / " << b.message.toStdString();
    EXPECT_TRUE((a ? a : b).message.startsWith(kSavedPrefix));
    EXPECT_EQ((a ? b : a).message, QStringLiteral("您要出库的数量大于现存量,现存量为:4"));
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("4"));
    expectDocumentsAddUp("after the race");
}

TEST_F(DbNoSourceConcurrency, ADeleteOfAReceiptRacingAnIssueOfItsBatchEndsInOneOfThemOnly)
{
    NoSourceDraft r = nsDraft();
    r.lines = {nsLine("M2", "5", "A1", "B9")};
    const long long id = nsSaved(ly::otherInKind(), r);
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "3", "A1", "B9")};
    const auto [removed, issued] =
        race([&](ly::Connection &c) { return nsStoreOn(c, ly::otherInKind()).remove(id); },
             saving(ly::otherOutKind(), issue));
    ASSERT_NE(bool(removed), bool(issued)) << removed.message.toStdString() << " / " << issued.message.toStdString();
    if (issued) {
        EXPECT_EQ(removed.message, ly::kNoSourceBatchIssuedMessage);
        EXPECT_EQ(stock("M2", "A1", "B9"), QStringLiteral("2"));
    } else {
        // Refused by the batch check, or under the lock by the stock gone.
        EXPECT_TRUE(issued.message == QStringLiteral("(第 1 行分录)-此批号不存在!") ||
                    issued.message == QStringLiteral("您要出库的数量大于现存量,现存量为:0"))
            << issued.message.toStdString();
        EXPECT_EQ(stock("M2", "A1", "B9"), QStringLiteral("0"));
    }
    expectDocumentsAddUp("after the race");
}

// A settlement links the audited receipt under its header's lock while the
// unaudit waits for that lock: once the settlement commits, the unaudit's
// update finds the link and changes nothing.
TEST_F(DbNoSourceConcurrency, AnUnauditWaitingForASettlementRefusesTheSettledReceipt)
{
    NoSourceDraft r = nsDraft();
    r.lines = {nsLine("M1", "5")};
    const long long id = nsSaved(ly::otherInKind(), r);
    ASSERT_TRUE(nsStore(ly::otherInKind()).audit(id));
    conn().insertRow(QStringLiteral("Kf_BalanceMain"), {{QStringLiteral("BalanceMainId"), 1},
                                                        {QStringLiteral("BillNum"), QStringLiteral("JS1")},
                                                        {QStringLiteral("BillCode"), QStringLiteral("1301")},
                                                        {QStringLiteral("BillDate"), QDate(2024, 4, 20)}});
    std::unique_ptr<ly::Connection> settlement = openSecond();
    std::future<BillOutcome> unaudited;
    {
        ly::Transaction t(*settlement);
        settlement->query(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE InOutMainID = ?") +
                              settlement->dialect().forUpdate(),
                          {id});
        settlement->execute(QStringLiteral("INSERT INTO Kf_BalanceRelation (BalanceMainId, InvoiceMainID, InOutMainId, "
                                           "InOutSubId) VALUES (1, 0, ?, 1)"),
                            {id});
        unaudited = workstation([&](ly::Connection &c) { return nsStoreOn(c, ly::otherInKind()).unaudit(id); });
        waitForLockWaiters(conn(), 1);
        t.commit();
    }
    const BillOutcome o = unaudited.get();
    EXPECT_EQ(o.message, ly::kNoSourceSettledMessage);
    EXPECT_EQ(storedText(id, "KFChecker"), QStringLiteral("张仓管"));
}

// A save held up in its row locks (another user holds a stock place it
// posts to) holds no counter: a new other issue of another place, of the
// same bill code, and a new other receipt of the same id family save while
// it waits; then it saves too.
TEST_F(DbNoSourceConcurrency, ASaveHeldInItsLocksHoldsUpNoOtherSaveOfItsFamily)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transaction holds the whole file";
    receipt({{"M1", "10", "A1"}, {"M2", "10", "A1", "B1"}});
    HeldRows held(params(), QStringLiteral("SELECT EndQuan FROM Kf_NowQuan WHERE WhCode = '01' AND MNumber = 'M1'"));
    NoSourceDraft first = nsDraft();
    first.lines = {nsLine("M1", "2")};
    auto waiting = workstation(saving(ly::otherOutKind(), first));
    ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "3", "A1", "B1")};
    NoSourceDraft arriving = nsDraft(false, "02");
    arriving.lines = {nsLine("M3", "5", "")};
    for (const BillOutcome &o : {saving(ly::otherOutKind(), issue)(conn()), saving(ly::otherInKind(), arriving)(conn())})
        EXPECT_TRUE(o.message.startsWith(kSavedPrefix)) << o.message.toStdString();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.release();
    const BillOutcome o = waiting.get();
    EXPECT_TRUE(o.message.startsWith(kSavedPrefix)) << o.message.toStdString();
    EXPECT_EQ(stock("M1"), QStringLiteral("8"));
    expectDocumentsAddUp("after the three saves");
}

// An area deleted on another workstation while an other receipt is saved
// into it: the delete waits for the receipt and finds it, or the receipt
// waits for the delete and is refused in the area cell's words; no line
// or stock is left in an area gone.
TEST_F(DbNoSourceConcurrency, AnAreaDeletedWhileAReceiptIsSavedIntoItNeverKeepsItsLines)
{
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A3")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区A3")},
                                                 {QStringLiteral("endflag"), 1}});
    const auto saveInto = [this](ly::Connection &c, const QString &area) {
        NoSourceDraft d = nsDraft();
        d.lines = {nsLine("M1", "2", "")};
        d.lines[0].area = area;
        return nsStoreOn(c, ly::otherInKind()).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("A2"), QStringLiteral("A3"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(stock("M1", "A2"), QStringLiteral("2"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan WHERE MArea = 'A3'")).toInt(), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE MArea = 'A3'")).toInt(), 0);
}
