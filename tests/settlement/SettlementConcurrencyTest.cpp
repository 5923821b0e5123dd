#include "settlement/AutoSettlement.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"

#include "db/Connection.h"

#include <future>
#include <latch>

using ly::Decimal;

// Two workstations at once, each a thread with a connection of its own.
class DbSettlementConcurrency : public SettlementDbTest {
protected:
    template <class A, class B>
    QStringList race(A a, B b)
    {
        const ly::ConnectionParams p = params();
        std::latch start(2);
        const auto on = [&](auto fn) {
            return std::async(std::launch::async, [&, fn] {
                ly::Connection c;
                c.open(p);
                start.arrive_and_wait();
                return fn(c);
            });
        };
        auto x = on(a);
        auto y = on(b);
        QStringList r{x.get(), y.get()};
        r.sort();
        return r;
    }
    long long receiptLinesLinkedTwice()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM (SELECT InOutMainId, InOutSubId FROM Kf_BalanceRelation "
                                    "WHERE InOutMainId <> 0 GROUP BY InOutMainId, InOutSubId HAVING COUNT(*) > 1) t"));
    }
    ly::HandSettlement oneLine(long long inv, long long rec) const
    {
        ly::HandSettlement s;
        s.type = QStringLiteral("2");
        s.allocation = ly::ChargeAllocation::ByQuantity;
        s.goods = {{inv, 1, QStringLiteral("P001"), Decimal(5), {}, {}, {}}};
        s.receipts = {{{rec, 1}, QStringLiteral("P001"), Decimal(5)}};
        return s;
    }
};

TEST_F(DbSettlementConcurrency, TwoAutomaticRunsAtOnceSettleEachLineOnce)
{
    for (int i = 0; i < 4; ++i) {
        receipt({{QStringLiteral("P001"), "5", "2", "10"}});
        invoice({{QStringLiteral("P001"), "0.005", "12"}});
    }
    const auto runOn = [this](ly::Connection &c) {
        const ly::AutoSettlementResult r = ly::AutoSettlementStore(c, context()).run({});
        return r.outcome.message + QString::number(r.settledInvoices);
    };
    const QStringList r = race(runOn, runOn);
    // The second waits for the first and then finds nothing open.
    EXPECT_EQ(r, (QStringList{QStringLiteral("没有可以结算的入库单数据!0"), QStringLiteral("自动结算完成!4")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 4);
    EXPECT_EQ(receiptLinesLinkedTwice(), 0);
}

TEST_F(DbSettlementConcurrency, TwoHandSettlesOfOneLine)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long a = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const long long b = invoice({{QStringLiteral("P001"), "0.005", "13"}});
    const QStringList r = race([&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(a, rec)).message; },
                               [&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(b, rec)).message; });
    EXPECT_EQ(r, (QStringList{QStringLiteral("发票或入库单有变化，结算失败!"), QStringLiteral("结算完成!")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
    EXPECT_EQ(receiptLinesLinkedTwice(), 0);
}

// A receipt's unaudit, as the receipt's own store makes it: lock the header,
// refuse a settled line, clear the auditor. Either the settlement or the
// unaudit wins, never both.
TEST_F(DbSettlementConcurrency, SettleRacingAReceiptUnaudit)
{
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    const QStringList r = race(
        [&](ly::Connection &c) { return ly::HandSettlementStore(c, context()).settle(oneLine(inv, rec)).message; },
        [&](ly::Connection &c) {
            ly::Transaction t(c);
            c.query(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?") + c.dialect().forUpdate(), {rec});
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}).toLongLong() != 0)
                return QStringLiteral("refused");
            c.execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE InOutMainID = ?"), {rec});
            t.commit();
            return QStringLiteral("unaudited");
        });
    const bool settled = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation WHERE InOutMainId = ?"), {rec}) == 1;
    const bool audited = count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ? AND KFChecker <> ''"),
                               {rec}) == 1;
    if (settled)
        EXPECT_EQ(r, (QStringList{QStringLiteral("refused"), QStringLiteral("结算完成!")}));
    else
        EXPECT_EQ(r, (QStringList{QStringLiteral("unaudited"), QStringLiteral("发票或入库单有变化，结算失败!")}));
    EXPECT_NE(settled, !audited);
}

// Deleting a bill while its costing receipt is audited: the deletion
// either removes the receipt before the audit finds it, or is refused.
TEST_F(DbSettlementConcurrency, DeleteRacingACostingReceiptAudit)
{
    setCostedReceipts(true);
    const long long rec = receipt({{QStringLiteral("P001"), "5", "2", "10"}});
    const long long inv = invoice({{QStringLiteral("P001"), "0.005", "12"}});
    ly::HandSettlementStore store(conn(), context());
    ASSERT_TRUE(store.settle(oneLine(inv, rec)));
    const long long bill = store.bills().first();
    const long long costed = count(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BanlanceId = ?"), {bill});
    ly::CostingReceiptActions receipts(conn(), context());
    EXPECT_EQ(receipts.remove(costed).message, QStringLiteral("该单据由结算单生成,不能修改或删除!"));
    ASSERT_TRUE(receipts.unaudit(costed));
    const QStringList r =
        race([&](ly::Connection &c) { return ly::SettlementBillActions(c, context()).remove(bill).message + QStringLiteral("del"); },
             [&](ly::Connection &c) { return ly::CostingReceiptActions(c, context()).audit(costed).message + QStringLiteral("aud"); });
    const bool gone = count(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain WHERE BalanceMainId = ?"), {bill}) == 0;
    if (gone)
        EXPECT_EQ(r, (QStringList{QStringLiteral("del"), QStringLiteral("该单据已不存在!aud")}));
    else
        EXPECT_EQ(r, (QStringList{QStringLiteral("aud"),
                                  QStringLiteral("与该单据相关联的材料入库单已审核\r或已记账确认,不能删除该结算单!del")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE InOutMainID = ?"), {costed}), gone ? 0 : 1);
}
