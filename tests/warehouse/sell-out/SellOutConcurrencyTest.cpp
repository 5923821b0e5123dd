/*
 * Races two workstations against the sell-out store and checks that just one order of events can
 * explain the result. The test thread first sets up receipts, deliveries and drafts on the
 * fixture's connection, then starts two threads that wait for each other at a latch before they
 * touch the store. Their outcomes come back through futures, and the checks run on the test thread
 * after both have finished. Refusal texts, stock and issued quantities together show who won and
 * that the loser left nothing behind.
 */
#include "warehouse/sell-out/SellOutFixture.h"

#include "db/Connection.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::SellOutDraft;

// Each workstation is a thread with a connection of its own.
class DbSellOutConcurrency : public SellOutDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        // The parameters are read on the calling thread and captured by value, so the new thread
        // opens its connection without going back to the fixture for them.
        const ly::ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    // Two workstations save at once; returns both messages, sorted.
    QStringList saveTwice(const SellOutDraft &a, const SellOutDraft &b)
    {
        // The count has to equal the number of threads that arrive: with fewer arrivals both would
        // wait for ever. The latch is captured by reference, which holds because both get() calls
        // finish before it goes out of scope.
        std::latch start(2);
        const auto save = [&](const SellOutDraft &d) {
            return workstation([&, d](ly::Connection &c) {
                // save() needs a draft it can change, and the captured one is const here, so each
                // thread saves its own copy.
                SellOutDraft mine = d;
                start.arrive_and_wait();
                return storeOn(c).save(mine).message;
            });
        };
        auto x = save(a);
        auto y = save(b);
        QStringList r{x.get(), y.get()};
        // Either thread may win, so the order of x and y means nothing. Sorted by code unit, the
        // success text (单) comes before both refusals the tests expect (您, 物), which lets them
        // read r[0] as the winner and r[1] as the loser.
        r.sort();
        return r;
    }
};

TEST_F(DbSellOutConcurrency, TwoIssuesOfTheLastStockAtOnceLeaveItAtZero)
{
    receipt({{"M1", "10", "A1"}, {"M2", "10", "A1", "B1"}});
    SellOutDraft d = draft();
    // The winner leaves M2 at 10 - 6 = 4 and M1 at 10 - 10 = 0. The loser is refused over M2,
    // hence the 4 in its message.
    d.lines = {line("M2", "6", "A1", "B1"), line("M1", "10")};
    const QStringList r = saveTwice(d, d);
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].startsWith(QStringLiteral("单据存盘完毕! 单据号:"))) << r[0].toStdString();
    EXPECT_EQ(r[1], QStringLiteral("您要出库的数量大于现存量,现存量为:4"));
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("4"));
    expectConsistent("after the race");
}

TEST_F(DbSellOutConcurrency, TwoIssuesFromOneDeliveryLineNeverIssueMoreThanIt)
{
    receipt({{"M1", "100", "A1"}});
    const long long dlv = delivery({{"M1", "10"}});
    SellOutDraft d = draft();
    d.consignBillId = dlv;
    // Stock of 100 would cover both issues, but 7 + 7 = 14 exceeds the 10 delivered, so the
    // delivery line is what stops the second one.
    d.lines = {line("M1", "7", "A1", "", 1)};
    const QStringList r = saveTwice(d, d);
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].startsWith(QStringLiteral("单据存盘完毕! 单据号:"))) << r[0].toStdString();
    EXPECT_EQ(r[1], QStringLiteral("物料M1的出库数量超过发货单的未出库数量!"));
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("7"));
    EXPECT_EQ(stock("M1"), QStringLiteral("93"));
}

TEST_F(DbSellOutConcurrency, ADeleteRacingAnAuditEndsInOneOfThemOnly)
{
    receipt({{"M1", "100", "A1"}});
    SellOutDraft d = draft();
    d.lines = {line("M1", "10")};
    // Saving already takes the 10 out of stock: an audit leaves 90 as it is, a delete brings back
    // 100.
    const long long id = saved(d);
    std::latch start(2);
    auto audit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return storeOn(c).audit(id);
    });
    auto remove = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return storeOn(c).remove(id);
    });
    const BillOutcome audited = audit.get();
    const BillOutcome removed = remove.get();
    ASSERT_NE(bool(audited), bool(removed)) << audited.message.toStdString() << " / " << removed.message.toStdString();
    if (audited) {
        EXPECT_EQ(removed.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(stock("M1"), QStringLiteral("90"));
    } else {
        EXPECT_EQ(audited.message, QStringLiteral("该单据可能被其他用户删除!"));
        EXPECT_EQ(stock("M1"), QStringLiteral("100"));
    }
}

// Two issues from one delivery, their lines in opposite orders: they queue on
// the delivery and both go through.
TEST_F(DbSellOutConcurrency, TwoIssuesOfOneDeliveryInOppositeLineOrdersBothGoThrough)
{
    receipt({{"M1", "100", "A1"}, {"M3", "1000", "A1"}});
    const long long dlv = delivery({{"M1", "10"}, {"M3", "4"}});
    SellOutDraft a = draft();
    a.consignBillId = dlv;
    // M3 converts at 100 stock units to one delivery unit, so two issues of 100 count as 2 of the
    // 4 delivered, while M1 adds up 3 + 3 = 6.
    a.lines = {line("M1", "3", "A1", "", 1), line("M3", "100", "A1", "", 2)};
    SellOutDraft b = a;
    std::swap(b.lines[0], b.lines[1]);
    const QStringList r = saveTwice(a, b);
    ASSERT_EQ(r.size(), 2);
    for (const QString &m : r)
        EXPECT_TRUE(m.startsWith(QStringLiteral("单据存盘完毕! 单据号:"))) << m.toStdString();
    EXPECT_EQ(issued(dlv, 1), QStringLiteral("6"));
    EXPECT_EQ(issued(dlv, 2), QStringLiteral("2"));
    expectConsistent("after both issues");
}
