/*
 * Races order operations on separate connections to check that locking and relative updates keep
 * an order's state and totals right. Each test saves an order, starts threads through workstation
 * and reads the outcomes from their futures. Where threads must collide, a latch holds them until
 * all are connected; where one must wait, the main connection keeps the order locked in an open
 * transaction and commits after seeing the other stall.
 */
#include "sales/orders/SalesOrderFixture.h"

#include "db/Decimal.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/orders/SalesOrderTotals.h"

#include <chrono>
#include <future>
#include <latch>

using ly::BillOutcome;
using ly::Decimal;
using namespace std::chrono_literals;

// Each workstation is a thread with a connection of its own.
class DbSalesOrderConcurrency : public SalesOrderDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ly::ConnectionParams p = params();
        // std::launch::async forces a real thread: a deferred task would run only inside get(),
        // and the first would wait at its latch forever. Whatever fn captured by reference must
        // outlive the future.
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
};

TEST_F(DbSalesOrderConcurrency, OfTwoAuditsAtOnceOneWinsAndTheOtherIsToldTheState)
{
    const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        start.arrive_and_wait();
        return ly::SalesOrderActions(c, context()).audit(id).message;
    };
    auto a = workstation(audit);
    auto b = workstation(audit);
    QStringList results{a.get(), b.get()};
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核确认,不能再审核!")}));
    // One row for each of the two order lines, so the refused audit added none.
    EXPECT_EQ(count(QStringLiteral("Xs_PriceList")), 2);
}

TEST_F(DbSalesOrderConcurrency, AnUnauditWaitsForADeliveryInProgressAndThenRefuses)
{
    const long long id = saveNew();
    ASSERT_TRUE(ly::SalesOrderActions(conn(), context()).audit(id));

    // Declared outside the block so that the delivery's transaction ends before this future is
    // read or destroyed: both wait for the unaudit, which needs the lock that transaction holds.
    std::future<BillOutcome> unaudit;
    {
        ly::Transaction delivery(conn());
        const auto state = ly::lockSalesOrder(conn(), id);
        ASSERT_TRUE(state && state->auditedAndOpen());
        ASSERT_EQ(ly::addSalesOrderLineDelivered(conn(), id, 1, QStringLiteral("M001"), Decimal(4), Decimal(468),
                                             Decimal(3276)),
                  1);
        unaudit = workstation([&](ly::Connection &c) { return ly::SalesOrderActions(c, context()).unaudit(id); });
        EXPECT_EQ(unaudit.wait_for(500ms), std::future_status::timeout); // held by the delivery's lock
        delivery.commit();
    }
    const BillOutcome o = unaudit.get();
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, QStringLiteral("该订单已产生发货单,不允许弃审!"));
    EXPECT_EQ(value(QStringLiteral("SELECT Checker FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id}).toString(),
              QStringLiteral("张经理"));

    // The other way round: once unaudited, a delivery finds the order not audited.
    const long long other = saveNew();
    ASSERT_TRUE(ly::SalesOrderActions(conn(), context()).audit(other));
    ASSERT_TRUE(workstation([&](ly::Connection &c) { return ly::SalesOrderActions(c, context()).unaudit(other); }).get());
    ly::Transaction delivery(conn());
    EXPECT_FALSE(ly::lockSalesOrder(conn(), other)->audited());
}

TEST_F(DbSalesOrderConcurrency, RelativeUpdatesFromManyWorkstationsSumExactly)
{
    const long long id = saveNew({QStringLiteral("M001"), QStringLiteral("M002")});
    constexpr int stations = 4;
    constexpr int rounds = 25;
    std::latch start(stations);
    // Declared after the latch, so on an early exit these futures wait for their threads before
    // the latch is destroyed.
    std::vector<std::future<int>> done;
    for (int s = 0; s < stations; ++s) {
        done.push_back(workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            int changed = 0;
            for (int r = 0; r < rounds; ++r) {
                // Each round updates the M001 line before the M002 line; with the same order on
                // every station, no two can each hold the line the other wants.
                ly::Transaction t(c);
                changed += int(ly::addSalesOrderLineDelivered(c, id, 1, QStringLiteral("M001"), Decimal::fromString(u"0.1"),
                                                          Decimal::fromString(u"0.01"), Decimal::fromString(u"0.07")));
                changed += int(ly::addSalesOrderInvoiced(c, id, QStringLiteral("M002"), Decimal::fromString(u"0.3"),
                                                         Decimal::fromString(u"1.11"), Decimal(0), false));
                t.commit();
            }
            return changed;
        }));
    }
    for (auto &f : done)
        EXPECT_EQ(f.get(), 2 * rounds);
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT * FROM XS_OrderBillSub WHERE OrderBillMainId = ? "
                                                   "ORDER BY OrderBillSubId"),
                                    {id});
    EXPECT_EQ(rs.dec(u"ConsignQuantity").toString(), QStringLiteral("10"));
    EXPECT_EQ(rs.dec(u"ConsignMoney").toString(), QStringLiteral("1"));
    EXPECT_EQ(rs.dec(u"CapConsignMoney").toString(), QStringLiteral("7"));
    rs.moveNext();
    EXPECT_EQ(rs.dec(u"InvoiceQuantity").toString(), QStringLiteral("30"));
    EXPECT_EQ(rs.dec(u"InvoiceMoney").toString(), QStringLiteral("111"));
}
