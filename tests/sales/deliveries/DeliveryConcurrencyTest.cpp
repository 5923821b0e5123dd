/*
 * Sets audit, delete and edit of one delivery against each other from separate database
 * connections and checks that only one of two rival actions takes effect. In the first two tests a
 * latch lets both threads go together; in the third the audit is finished before an older draft is
 * saved. The order is checked as well, since an audit raises its ConsignQuantity.
 */
#include "sales/deliveries/DeliveryFixture.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::DeliveryDraft;

// Each workstation is a thread with a connection of its own.
class DbDeliveryConcurrency : public DeliveryDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ly::ConnectionParams p = params();
        // The parameters and the function are copied into the thread, and the connection lives and
        // dies there. What the function itself captures by reference must outlive the thread; the
        // tests declare the latch and the id before the futures, whose destructors wait for the
        // thread.
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    ly::DeliveryStore storeOn(ly::Connection &c) const { return ly::DeliveryStore(c, deliveryContext()); }
};

TEST_F(DbDeliveryConcurrency, OfTwoAuditsAtOnceOneWinsAndTheOrderIsRaisedOnce)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        // Reached only once the connection is open, so the time taken to connect does not separate
        // the two audits.
        start.arrive_and_wait();
        return storeOn(c).audit(id).message;
    };
    auto a = workstation(audit);
    auto b = workstation(audit);
    QStringList results{a.get(), b.get()};
    // Either thread may win, so the messages are put in a fixed order before they are compared.
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核确认,不能再审核!")}));
    // 10 is the quantity of one audit; a second one getting through would make it 20.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
}

TEST_F(DbDeliveryConcurrency, ADeleteRacingAnAuditEndsInOneOfThemOnly)
{
    const long long order = auditedOrder();
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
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
    // Exactly one may succeed; which one is left open, and each branch checks the loser's message
    // and the order.
    ASSERT_NE(bool(audited), bool(removed)) << audited.message.toStdString() << " / " << removed.message.toStdString();
    if (audited) {
        EXPECT_EQ(removed.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
    } else {
        EXPECT_EQ(audited.message, QStringLiteral("该单据可能被其他用户删除!"));
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain")), 0);
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
    }
}

TEST_F(DbDeliveryConcurrency, AnEditOpenedBeforeAnotherWorkstationAuditedIsRefused)
{
    const long long order = auditedOrder({QStringLiteral("M001"), QStringLiteral("M001")});
    DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    // Loaded before the audit, so this draft still shows the delivery as unaudited.
    DeliveryDraft mine = *store().load(id);
    // Waiting for the result here makes this a fixed sequence and not a race.
    ASSERT_TRUE(workstation([&](ly::Connection &c) { return storeOn(c).audit(id); }).get());
    mine.lines[0].setCell(u"005", QStringLiteral("1"));
    EXPECT_EQ(store().save(mine, ly::DeliverySaveMode::Edit, {}).message,
              QStringLiteral("该单据已审核确认,不能修改或删除!"));
    // The order's two lines of one material were each raised by their own line.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
    EXPECT_EQ(orderLine(order, 2, "ConsignQuantity"), QStringLiteral("10"));
    // Two lines of 10 make 20; had the refused edit been written, the sum would be 11.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(quantity) FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ?"), {id})
                  .toString()
                  .toDouble(),
              20.0);
}
