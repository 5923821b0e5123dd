/*
 * Races audits, edits and receipts against each other on separate database connections and checks
 * that the stored figures match one serial order. The first three tests save their invoices up
 * front, release two threads together through a latch and accept either one as the winner. The
 * last test fixes the order instead, by holding a number counter until both sessions are queued
 * behind it. Outcomes are read from the returned messages and from the delivery, order and receipt
 * tables.
 */
#include "sales/invoices/InvoiceFixture.h"
#include "sales/receipts/ReceiptStore.h"

#include <future>
#include <latch>

using ly::InvoiceDraft;

// Each workstation is a thread with a connection of its own.
class DbInvoiceConcurrency : public InvoiceDbTest {
protected:
    // The parameters are copied on the calling thread and the connection lives only inside the new
    // one, so fn must not return anything that refers to it. Keep the returned future in a
    // variable: a discarded one waits in its destructor, and the two sides would run one after the
    // other.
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
};

TEST_F(DbInvoiceConcurrency, TwoInvoicesOnOneRemainderAuditOneAfterTheOther)
{
    long long order = 0;
    const long long a = auditedDelivery({QStringLiteral("M001")}, &order);
    InvoiceDraft first = picked({{a, 1, "6"}});
    InvoiceDraft second = picked({{a, 1, "6"}});
    const long long x = saveInvoice(first), y = saveInvoice(second);
    // Each thread arrives once its connection is open, so connecting is not part of the race. The
    // count must equal the number of threads, or they wait forever. Declared before the futures,
    // the latch also outlives the threads that refer to it.
    std::latch start(2);
    const auto audit = [&](long long id) {
        // id is captured by value because the parameter is gone by the time the thread runs.
        return [&, id](ly::Connection &c) {
            start.arrive_and_wait();
            return posting(c).audit(id).message;
        };
    };
    auto one = workstation(audit(x));
    auto two = workstation(audit(y));
    QStringList results{one.get(), two.get()};
    // Either invoice may win; sorting puts the success message first whichever it was.
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该发票中货物 ' LM358DR ' 的开票数量太大!")}));
    // Only the winner's 6 is posted; had both audits passed, 12 would stand here and on the order
    // line.
    EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("6"));
    EXPECT_EQ(orderLine(order, 1, "InvoiceQuantity"), QStringLiteral("6"));
}

TEST_F(DbInvoiceConcurrency, OfTwoCashAuditsOfOneInvoiceOneWinsAndOneReceiptIsMade)
{
    long long order = 0;
    const long long a = auditedDelivery({QStringLiteral("M001")}, &order);
    InvoiceDraft d = picked({{a, 1, "10"}});
    d.header.credit = false;
    const long long id = saveInvoice(d);
    std::latch start(2);
    const auto audit = [&](ly::Connection &c) {
        start.arrive_and_wait();
        return posting(c).audit(id).message;
    };
    auto one = workstation(audit);
    auto two = workstation(audit);
    QStringList results{one.get(), two.get()};
    results.sort();
    EXPECT_EQ(results, (QStringList{QStringLiteral("审核完毕!"), QStringLiteral("该单据已审核,不能再审核!")}));
    // One posting's worth: a second audit getting through would double the 10 and the 117 and
    // leave a second receipt.
    EXPECT_EQ(orderLine(order, 1, "InvoiceQuantity"), QStringLiteral("10"));
    EXPECT_EQ(orderLine(order, 1, "ReturnMoney"), QStringLiteral("117"));
    EXPECT_EQ(count(QStringLiteral("Xs_ReturnMoney")), 1);
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 2);
}

TEST_F(DbInvoiceConcurrency, AnEditRacingAnAuditEndsInOneOfThem)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "4"}});
    const long long id = saveInvoice(d);
    // Loaded before the race, so the edit starts from the unaudited invoice of 4 and tries to turn
    // it into 2.
    InvoiceDraft mine = *invoices().load(id);
    mine.lines = picked({{a, 1, "2"}}).lines;
    std::latch start(2);
    auto audit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return posting(c).audit(id);
    });
    auto edit = workstation([&](ly::Connection &c) {
        start.arrive_and_wait();
        return invoices(c).save(mine);
    });
    const ly::BillOutcome audited = audit.get();
    const ly::BillOutcome edited = edit.get();
    ASSERT_TRUE(audited) << audited.message.toStdString();
    // The audit posts what was stored when it took the lock.
    if (edited) {
        // The edit came first, so the audit posted its 2 rather than the 4 saved earlier.
        EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("2"));
    } else {
        EXPECT_EQ(edited.message, QStringLiteral("该单据已审核,不能修改或删除!"));
        EXPECT_EQ(deliveryLine(a, 1, "InvQuantity"), QStringLiteral("4"));
    }
    // An edit opened before another workstation saved is refused.
    ASSERT_TRUE(posting().unaudit(id));
    // With the audit undone, the refusal below can only come from the other save. Both drafts
    // start from the same loaded state, and get() finishes the first save before the second
    // begins.
    InvoiceDraft stale = *invoices().load(id);
    InvoiceDraft fresh = stale;
    ASSERT_TRUE(workstation([&](ly::Connection &c) { return invoices(c).save(fresh); }).get());
    EXPECT_EQ(invoices().save(stale).message, QStringLiteral("该单据已被其他用户修改,请重新打开!"));
}

// A cash sale's audit numbers a money receipt and its write-off in one
// transaction; a new money receipt numbers one. Queued at the receipts'
// counter, which a third connection holds, the new receipt first and the
// audit behind it (the order that closed a cycle while the audit held the
// receipts' id family and asked for the receipt's number), both save once it
// is let go: no deadlock, every number its own.
TEST_F(DbInvoiceConcurrency, ACashSaleAuditAgainstANewMoneyReceipt)
{
    const long long a = auditedDelivery({QStringLiteral("M001")});
    InvoiceDraft d = picked({{a, 1, "10"}});
    d.header.credit = false;
    const long long id = saveInvoice(d);
    const ly::SalesOrderContext o = context();
    const ly::ReceiptContext rctx{o.operatorCode, o.operatorName, o.businessDate, 2};
    ly::ReceiptDraft receipt;
    receipt.date = QStringLiteral("2024-04-15");
    receipt.customerCode = QStringLiteral("C001");
    receipt.amount = QStringLiteral("100");
    receipt.maker = o.operatorName;
    // Compared with a second reading at the end, so deadlocks from earlier work do not count.
    const long long deadlocks = deadlocksDetected(conn());
    std::unique_ptr<HeldRows> held = holdNumberCounters(conn(), {ly::kReceiptBillCode});
    auto received = onWorkstation(params(), [rctx, receipt](ly::Connection &c) {
        ly::ReceiptDraft mine = receipt;
        return ly::ReceiptStore(c, rctx).save(mine);
    });
    // The audit may start only once the receipt is seen waiting; otherwise the queue order would
    // be left to chance.
    ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
    auto audited = onWorkstation(params(), [&](ly::Connection &c) { return posting(c).audit(id); });
    ASSERT_TRUE(waitForQueuedSessions(conn(), 2));
    // Has to come before get(), since both sessions wait for the held counter.
    held->release();
    const ly::BillOutcome r = received.get(), au = audited.get();
    EXPECT_TRUE(r) << r.message.toStdString();
    EXPECT_TRUE(au) << au.message.toStdString();
    EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
    const ly::RecordSet numbers = conn().query(
        QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ReturnMoneyCode), COUNT(DISTINCT ReturnMoneyID) FROM Xs_ReturnMoney"));
    // Rows, distinct codes and distinct ids: a receipt number given out twice would read 2, 1, 2.
    EXPECT_EQ(numbers.toInt64(0, 0), 2);
    EXPECT_EQ(numbers.toInt64(0, 1), 2);
    EXPECT_EQ(numbers.toInt64(0, 2), 2);
    EXPECT_EQ(count(QStringLiteral("Xs_MoneyWare")), 2);
}
