#include "warehouse/transfer/TransferFixture.h"

#include "db/Connection.h"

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
