#include "warehouse/transfer/TransferFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::TransferDraft;

// Each workstation is a thread with a connection of its own.
class DbTransferConcurrency : public TransferDbTest {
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
    auto saving(const TransferDraft &d)
    {
        return [this, d](ly::Connection &c) {
            TransferDraft mine = d;
            return trStoreOn(c).save(mine);
        };
    }
};

// Two transfers of the last stock to different warehouses: one goes
// through, the other finds the stock gone, and everything adds up.
TEST_F(DbTransferConcurrency, TwoTransfersOfTheLastStockLeaveItAtZero)
{
    TransferDraft to02 = trDraft("01", "02");
    to02.lines = {trLine("M2", "8", "A1", "B1", "P1"), trLine("M1", "10")};
    TransferDraft to03 = trDraft("01", "03");
    to03.lines = {trLine("M1", "10", "A1", ""), trLine("M2", "8", "A1", "", "P1")};
    std::latch start(2);
    auto a = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return saving(to02)(c);
    });
    auto b = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return saving(to03)(c);
    });
    const BillOutcome x = a.get(), y = b.get();
    ASSERT_NE(bool(x), bool(y)) << x.message.toStdString() << " / " << y.message.toStdString();
    EXPECT_TRUE((x ? x : y).message.startsWith(QStringLiteral("单据存盘完毕! 单据号:")));
    EXPECT_TRUE((x ? y : x).message.startsWith(QStringLiteral("您要出库的数量大于现存量,现存量为:0")));
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("0"));
    EXPECT_EQ(stock("M2", "A1", "P1", "01"), QStringLiteral("0"));
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("10"));
    expectDocumentsAddUp("after the race");
}

namespace {

// Per bill code, as many documents of Gy_InOutMain as numbers (none twice).
void expectNumbersDistinct(ly::Connection &c)
{
    const ly::RecordSet rs = c.query(QStringLiteral("SELECT BillCode, COUNT(*) AS n, COUNT(DISTINCT BillNum) AS d "
                                                    "FROM Gy_InOutMain GROUP BY BillCode"));
    for (int r = 0; r < rs.recordCount(); ++r)
        EXPECT_EQ(rs.toInt64(r, 1), rs.toInt64(r, 2)) << rs.text(r, 0).toStdString();
}

} // namespace

// A new transfer numbers its receipt, its issue and itself in one save; a
// new other issue and a new other receipt number one each. Queued at the
// issues' counter, which a third connection holds, in the order that closed
// a cycle while a save held its id family and asked for a number (the issue
// first, then the transfer, then the receipt behind it), all three save
// once it is let go: no deadlock, every number its own.
TEST_F(DbTransferConcurrency, ANewTransferAgainstANewOtherIssueAndANewOtherReceipt)
{
    TransferDraft transfer = trDraft("01", "02");
    transfer.lines = {trLine("M1", "4")};
    ly::NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "3", "A1", "P1")};
    ly::NoSourceDraft receipt = nsDraft(false, "02");
    receipt.lines = {nsLine("M3", "5", "B2")};
    const auto savingNs = [this](const ly::NoSourceDocumentKind &kind, const ly::NoSourceDraft &d) {
        return [this, &kind, d](ly::Connection &c) {
            ly::NoSourceDraft mine = d;
            return nsStoreOn(c, kind).save(mine);
        };
    };
    const long long deadlocks = deadlocksDetected(conn());
    std::unique_ptr<HeldRows> held = holdNumberCounters(conn(), {ly::kOtherOutBillCode});
    auto issuing = onWorkstation(params(), savingNs(ly::otherOutKind(), issue));
    ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
    auto transferring = onWorkstation(params(), saving(transfer));
    ASSERT_TRUE(waitForQueuedSessions(conn(), 2));
    auto receiving = onWorkstation(params(), savingNs(ly::otherInKind(), receipt));
    ASSERT_TRUE(waitForQueuedSessions(conn(), 3));
    held->release();
    for (auto *saved : {&issuing, &transferring, &receiving}) {
        const BillOutcome o = saved->get();
        EXPECT_TRUE(o) << o.message.toStdString();
    }
    EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
    expectNumbersDistinct(conn());
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("4"));
    EXPECT_EQ(stock("M3", "B2", "", "02"), QStringLiteral("5"));
    expectDocumentsAddUp("after the three saves");
}

// Two workstations entering new warehouse documents for a while, each a
// receipt, a transfer of it and an issue of what arrived, on the same places:
// they queue behind one another and none is ever refused.
TEST_F(DbTransferConcurrency, TwoWorkstationsEnteringNewDocumentsAreNeverRefused)
{
    constexpr int kRounds = 20;
    ly::ConnectionParams p = params();
    // A deadlock fails at once; a long queue on a loaded machine should not.
    p.lockTimeoutMs = 60000;
    const long long deadlocks = deadlocksDetected(conn());
    const QStringList thrown = runOnWorkstations(p, 2, [&](ly::Connection &c, int w) {
        const auto done = [](const BillOutcome &o) {
            if (!o)
                throw std::runtime_error(o.message.toStdString());
        };
        // The second workstation a step behind the first: its transfers
        // meet the first one's receipts and issues.
        for (int i = 0; i < kRounds + w; ++i) {
            if (i < kRounds) {
                ly::NoSourceDraft in = nsDraft();
                in.lines = {nsLine("M1", "1")};
                done(nsStoreOn(c, ly::otherInKind()).save(in));
            }
            if (i >= w) {
                TransferDraft moved = trDraft("01", "02");
                moved.lines = {trLine("M1", "1")};
                done(trStoreOn(c).save(moved));
                ly::NoSourceDraft out = nsDraft(false, "02");
                out.lines = {nsLine("M1", "1", "B1")};
                done(nsStoreOn(c, ly::otherOutKind()).save(out));
            }
        }
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
    expectNumbersDistinct(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MoveMain")).toInt(), 2 * kRounds);
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("10"));
    EXPECT_EQ(stock("M1", "B1", "", "02"), QStringLiteral("0"));
    expectDocumentsAddUp("after the two workstations");
}

// A receiving area deleted on another workstation while a transfer is saved
// into it: the delete waits for the transfer and finds it, or the transfer
// waits for the delete and is refused in the area cell's words.
TEST_F(DbTransferConcurrency, AReceivingAreaDeletedWhileATransferIsSavedIntoItNeverKeepsItsLines)
{
    const auto saveInto = [this](ly::Connection &c, const QString &area) {
        TransferDraft d = trDraft("01", "02");
        d.lines = {trLine("M1", "1")};
        d.lines[0].area2 = area;
        return trStoreOn(c).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("B1"), QStringLiteral("B2"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 条单据分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(o.column, QStringLiteral("006"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MoveSub WHERE MArea2 = 'B2'")).toInt(), 0);
}
