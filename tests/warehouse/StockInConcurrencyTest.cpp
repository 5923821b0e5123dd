/*
 * Runs two warehouse operations at the same moment and checks that the result matches one of them
 * having gone first. Each test prepares its data through the fixture, hands two callables to
 * `race` and reads the pair of outcomes. Three tests demand one success and one refusal; the edit
 * against the audit may let both through. Stock, received quantities or receipt totals are then
 * read back, so that a half-done loser would show.
 */
#include "warehouse/StockInFixture.h"

#include "db/Connection.h"
#include "purchasing/ReceiptNoticeStore.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::StockInDraft;

namespace {

// The parse result is dereferenced unchecked, so `text` must be a valid decimal.
ly::Decimal dec(const char *text) { return *ly::Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// Each workstation is a thread with a connection of its own.
class DbStockInConcurrency : public StockInDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        // The parameters are copied before the thread starts, and the connection is opened, used
        // and destroyed inside it, so the threads share no connection.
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
        // Both threads wait here until each has its connection open; otherwise the quicker connect
        // would mostly decide the order.
        std::latch start(2);
        auto x = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return a(c);
        });
        auto y = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return b(c);
        });
        // The pair keeps the order of the arguments, not of finishing. Both lambdas hold `start`,
        // `a` and `b` by reference, so neither thread may outlive this call.
        return {x.get(), y.get()};
    }
};

TEST_F(DbStockInConcurrency, TwoReceiptsOfOneNoticeRemainderReceiveItOnce)
{
    // Both drafts ask for the whole 10, so a second success would receive 20 against a notice of
    // 10.
    const long long n = notice({{"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines[0].area = QStringLiteral("A1");
    const auto save = [&](ly::Connection &c) {
        StockInDraft mine = d;
        return inStoreOn(c).save(mine);
    };
    const auto [a, b] = race(save, save);
    // Comparing the two as bool fails when both succeed and also when both are refused.
    ASSERT_NE(bool(a), bool(b)) << a.message.toStdString() << " / " << b.message.toStdString();
    // Either thread may win, so the message is taken from the one that lost.
    EXPECT_EQ((a ? b : a).message, QStringLiteral("物料M1的入库数量超过收料通知单的未入库数量!"));
    EXPECT_EQ(received(n, 1), QStringLiteral("10"));
    EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    expectReceiptTotals("after the race");
}

TEST_F(DbStockInConcurrency, ADeleteRacingAnIssueOfItsBatchEndsInOneOfThemOnly)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M2", "10", "A1", "B1")};
    const long long id = inSaved(d);
    ly::SellOutDraft issue = draft();
    issue.lines = {line("M2", "4", "A1", "B1")};
    const auto [removed, issued] =
        race([&](ly::Connection &c) { return inStoreOn(c).remove(id); },
             [&](ly::Connection &c) {
                 ly::SellOutDraft mine = issue;
                 return storeOn(c).save(mine);
             });
    ASSERT_NE(bool(removed), bool(issued)) << removed.message.toStdString() << " / " << issued.message.toStdString();
    if (removed)
        EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("0"));
    else {
        EXPECT_EQ(removed.message, ly::kStockInBatchIssuedMessage);
        // The issue won: 10 received less 4 issued leaves 6, and the receipt is still there.
        EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("6"));
    }
    expectReceiptTotals("after the race");
}

TEST_F(DbStockInConcurrency, AnEditRacingAnAuditNeverSavesOverTheAudit)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "10")};
    const long long id = inSaved(d);
    std::optional<StockInDraft> loaded = inStore().load(id);
    ASSERT_TRUE(loaded);
    // Lowering 10 to 7 lets the stock figure tell later whether the edit was stored.
    loaded->lines[0].quantity = dec("7");
    const auto [saved, audited] = race(
        [&](ly::Connection &c) {
            StockInDraft mine = *loaded;
            return inStoreOn(c).save(mine);
        },
        [&](ly::Connection &c) { return inStoreOn(c).audit(id); });
    // The audit has to succeed in both orders; only the save can be refused.
    ASSERT_TRUE(audited) << audited.message.toStdString();
    // Either the save went first and the audit stamped the saved receipt, or
    // the audit went first and the save was refused.
    if (saved)
        EXPECT_EQ(stock("M1"), QStringLiteral("7"));
    else {
        EXPECT_EQ(saved.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    }
    // Checked in both branches, since a save that wrote over the audit would lose the auditor's
    // name.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QStringLiteral("张仓管"));
    expectReceiptTotals("after the race");
}

// The notice's unaudit and a receipt's save lock the same notice row: one of
// them waits for the other and then finds its guard.
TEST_F(DbStockInConcurrency, ANoticeUnauditRacingAReceiptSaveEndsInOneOfThemOnly)
{
    const long long n = notice({{"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines[0].area = QStringLiteral("A1");
    ly::ReceiptNoticeContext nctx;
    nctx.operatorCode = QStringLiteral("001");
    nctx.operatorName = QStringLiteral("张仓管");
    const auto [saved, unaudited] = race(
        [&](ly::Connection &c) {
            StockInDraft mine = d;
            return inStoreOn(c).save(mine);
        },
        [&](ly::Connection &c) { return ly::ReceiptNoticeStore(c, nctx, ly::receiptNoticeKind()).unaudit(n); });
    ASSERT_NE(bool(saved), bool(unaudited)) << saved.message.toStdString() << " / " << unaudited.message.toStdString();
    if (saved) {
        EXPECT_EQ(unaudited.message, QStringLiteral("此收料通知单已被库存系统使用，不能弃审!"));
        EXPECT_EQ(received(n, 1), QStringLiteral("10"));
    } else {
        // The unaudit went first, so the save must leave no trace: nothing received and no stock.
        EXPECT_EQ(saved.message, ly::kStockInNoticeNotOpenMessage);
        EXPECT_EQ(received(n, 1), QStringLiteral("0"));
        EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    }
}
