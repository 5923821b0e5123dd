/*
 * Races two database sessions against each other over the same return, delivery or order, and
 * checks that the result matches one of the two possible serial orders. Each side runs in its own
 * thread with its own connection, and a latch inside the work releases both together. Since either
 * side may win, the assertions accept both outcomes but tie the messages to the stored totals. The
 * last test fixes the order instead, queueing one save behind the other.
 */
#include "sales/returns/ReturnFixture.h"

#include "sales/orders/SalesOrderActions.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::ReturnDraft;

// Each workstation is a thread with a connection of its own.
class DbReturnConcurrency : public ReturnDbTest {
protected:
    // Runs fn on a new thread and hands back its result through a future. The async policy is
    // required: a deferred task would start only at get(), and the first one would then wait on
    // the latch for a partner that never starts. The connection is opened before fn is called, so
    // the latch lines up the database work and not the connecting. Anything fn captures by
    // reference must be declared before the future, whose destructor waits for the thread.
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
    // These two work on the connection passed in, not on the fixture's own; sharing one connection
    // would leave no second session to race with.
    ly::ReturnStore returnsOn(ly::Connection &c) const { return ly::ReturnStore(c, deliveryContext()); }
    ly::ReturnActions actionsOn(ly::Connection &c) const { return ly::ReturnActions(c, deliveryContext()); }
};

TEST_F(DbReturnConcurrency, OfTwoAuditsAtOnceOneWinsAndTheOrderFallsOnce)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    setQuantity(d, 0, QStringLiteral("4"));
    const long long id = saveReturn(d);
    // The count must equal the number of threads that arrive, or the waiting ones are never
    // released.
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        start.arrive_and_wait();
        return actionsOn(c).audit(id).message;
    };
    auto a = workstation(audit);
    auto b = workstation(audit);
    QStringList results{a.get(), b.get()};
    // Which thread wins is not fixed, so the messages are compared as a sorted pair; the success
    // text sorts ahead of the refusal by character code.
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核,不能再审核!")}));
    // 10 - 4 = 6; a return posted twice would leave 2.
    EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("6"));
}

TEST_F(DbReturnConcurrency, TwoReturnsOfOneRemainderNeverTakeBackMoreThanWasReceived)
{
    const long long delivery = auditedDelivery(auditedOrder());
    ReturnDraft first = filledReturn(delivery);
    ReturnDraft second = filledReturn(delivery);
    // Either return fits into the 10 received, but 7 + 6 = 13 does not. Neither is audited, so the
    // limit has to count returns that are merely saved.
    setQuantity(first, 0, QStringLiteral("7"));
    setQuantity(second, 0, QStringLiteral("6"));
    std::latch start(2);
    const auto save = [&](const ReturnDraft &draft) {
        return [&, draft](ly::Connection &c) {
            // The captured draft is const inside this lambda, so the thread saves a copy of its
            // own.
            ReturnDraft d = draft;
            start.arrive_and_wait();
            return returnsOn(c).save(d, ly::ReturnSaveMode::New, {}).message;
        };
    };
    auto a = workstation(save(first));
    auto b = workstation(save(second));
    const QString ra = a.get();
    const QString rb = b.get();
    const QString over = QStringLiteral("(第 1 条单据分录)-退货数量必须小于等于实收数量!");
    // Exactly one side may be told that it exceeds the received quantity; both refused fails the
    // test just as both saved does.
    EXPECT_TRUE((ra == over) != (rb == over)) << ra.toStdString() << " / " << rb.toStdString();
    EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("BillType = 1")), 1);
    // Returned quantities count as negative in this sum: one saved return gives -7 or -6, both
    // would give -13.
    EXPECT_GE(ly::Decimal::fromVariant(value(QStringLiteral("SELECT SUM(quantity) FROM Xs_ConsignBillSub "
                                                            "WHERE SourceConsignMainID = ?"),
                                             {delivery})),
              ly::Decimal(-10));
}

TEST_F(DbReturnConcurrency, AnEditRacingAnAuditIsSavedBeforeItOrRefusedAfterIt)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    setQuantity(d, 0, QStringLiteral("4"));
    const long long id = saveReturn(d);
    // Loaded before the race, so the edit works from a copy that knows nothing of the audit and
    // the save itself has to notice it.
    std::optional<ReturnDraft> loaded = returns().load(id);
    ASSERT_TRUE(loaded);
    loaded->lines[0].setCell(u"006", QStringLiteral("5"));
    std::latch start(2);
    auto audit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return actionsOn(c).audit(id);
    });
    auto edit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        ReturnDraft e = *loaded;
        return returnsOn(c).save(e, ly::ReturnSaveMode::Edit, {});
    });
    const BillOutcome audited = audit.get();
    const BillOutcome edited = edit.get();
    // The audit succeeds in either order; only the edit can be refused.
    ASSERT_TRUE(audited) << audited.message.toStdString();
    // An edit saved first means the audit posts the new quantity, 10 - 5 = 5. Otherwise the audit
    // has posted the old one, 10 - 4 = 6. A saved edit beside a total of 6 would mean that the
    // order and the return disagree.
    if (edited) {
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("5"));
    } else {
        EXPECT_EQ(edited.message, QStringLiteral("该单据已审核,不能修改或删除!"));
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("6"));
    }
}

TEST_F(DbReturnConcurrency, ADeleteRacingAnAuditEndsInOneOfThemOnly)
{
    const long long order = auditedOrder();
    const long long delivery = auditedDelivery(order);
    ReturnDraft d = filledReturn(delivery);
    const long long id = saveReturn(d);
    std::latch start(2);
    auto audit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return actionsOn(c).audit(id);
    });
    auto remove = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return returnsOn(c).remove(id);
    });
    const BillOutcome audited = audit.get();
    const BillOutcome removed = remove.get();
    // Exactly one of the two may succeed: both would leave a posting without its return, and
    // neither would mean that they blocked each other.
    ASSERT_NE(bool(audited), bool(removed)) << audited.message.toStdString() << " / " << removed.message.toStdString();
    if (audited) {
        EXPECT_EQ(removed.message, QStringLiteral("该单据已审核,不能修改或删除!"));
        // The draft keeps its filled quantity of 10, so a winning audit takes the total to 0,
        // while a winning delete leaves it at 10.
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
    } else {
        EXPECT_EQ(audited.message, QStringLiteral("该单据可能被其他用户删除!"));
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("10"));
    }
}

// A full return brings the order's delivered totals back to zero; its
// deliveries still name the order, so the order's unaudit is refused however
// it meets the return's audit.
TEST_F(DbReturnConcurrency, AnOrderUnauditRacingTheAuditOfAFullReturnIsRefusedEitherWay)
{
    // Thread timing differs from run to run, so the race is repeated, with new documents in each
    // round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const long long order = auditedOrder();
        const long long delivery = auditedDelivery(order);
        ReturnDraft d = filledReturn(delivery);
        // The case depends on a full return: with less than 10 the delivered total would stay
        // above zero and could by itself explain the refusal.
        ASSERT_EQ(d.lines.at(0).cell(u"006"), QStringLiteral("10"));
        const long long id = saveReturn(d);
        std::latch start(2);
        auto audit = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return actionsOn(c).audit(id).message;
        });
        auto unaudit = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return ly::SalesOrderActions(c, context()).unaudit(order).message;
        });
        EXPECT_EQ(audit.get(), QStringLiteral("审核完毕!"));
        EXPECT_EQ(unaudit.get(), QStringLiteral("该订单已产生发货单,不允许弃审!"));
        EXPECT_EQ(orderLine(order, 1, "ConsignQuantity"), QStringLiteral("0"));
        // The order must still carry its checker; trimming keeps a value of blanks from passing as
        // one.
        EXPECT_FALSE(value(QStringLiteral("SELECT Checker FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {order})
                         .toString()
                         .trimmed()
                         .isEmpty());
        // And after it, on another workstation, still refused.
        EXPECT_EQ(workstation([&](ly::Connection &c) {
                      return ly::SalesOrderActions(c, context()).unaudit(order).message;
                  }).get(),
                  QStringLiteral("该订单已产生发货单,不允许弃审!"));
    }
}

// A receipt and a return of the same delivery line, one queued behind the
// other's save: the later one reads what the earlier one wrote and is held
// to it, whichever comes first; nothing of it is written.
TEST_F(DbReturnConcurrency, AReceiptAndAReturnQueuedBehindEachOtherHoldReceivedToWhatIsReturned)
{
    struct Case {
        const char *name;
        bool returnFirst;
        const char *told;
    };
    // The return takes 4 and the receipt lowers the received quantity from 10 to 3. Whichever is
    // saved second breaks the rule that returned may not exceed received, and the message names
    // the side that came late.
    const Case cases[] = {
        {"receipt behind the return", true, "(第 1 条单据分录)-实收数量不能小于已退货数量!"},
        {"return behind the receipt", false, "(第 1 条单据分录)-退货数量必须小于等于实收数量!"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const long long delivery = auditedDelivery(auditedOrder());
        ReturnDraft taken = filledReturn(delivery);
        setQuantity(taken, 0, QStringLiteral("4"));
        // Both drafts are read before either is saved, so the later save carries outdated figures
        // and must check against the stored ones.
        ly::DeliveryDraft received = *store().load(delivery);
        received.lines[0].setCell(u"007", QStringLiteral("3"));
        const auto saveReturn = [&](ly::Connection &c) {
            ReturnDraft d = taken;
            return returnsOn(c).save(d, ly::ReturnSaveMode::New, {});
        };
        const auto saveReceipt = [&](ly::Connection &c) {
            ly::DeliveryDraft d = received;
            return ly::DeliveryStore(c, deliveryContext()).save(d, ly::DeliverySaveMode::Receipt, {});
        };
        // The first callable goes ahead and the second queues behind it; the outcome checked here
        // is that of the second.
        const BillOutcome o = k.returnFirst ? afterWaitingFor(params(), conn(), saveReturn, saveReceipt)
                                            : afterWaitingFor(params(), conn(), saveReceipt, saveReturn);
        EXPECT_EQ(o.message, QString::fromUtf8(k.told));
        // A refused receipt leaves the received quantity at 10; a receipt that went first has set
        // it to 3.
        EXPECT_EQ(ly::Decimal::fromVariant(value(QStringLiteral("SELECT Recquantity FROM Xs_ConsignBillSub "
                                                                "WHERE ConsignBillMainID = ?"),
                                                 {delivery}))
                      .toString(),
                  QString::fromLatin1(k.returnFirst ? "10" : "3"));
        // The return exists only where it was saved first; a refused one must not leave even a
        // header behind.
        EXPECT_EQ(count(QStringLiteral("Xs_ConsignBillMain"), QStringLiteral("returnsource = ? AND BillType = 1"),
                        {delivery}),
                  k.returnFirst ? 1 : 0);
    }
}
