#include "settlement/AutoSettlement.h"
#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "settlement/ManualSettlement.h"
#include "settlement/SettlementBillActions.h"
#include "settlement/SettlementFixture.h"

#include "core/MonthCloseRules.h"
#include "db/DbError.h"

#include <functional>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// The settlement account set (business date 2024-04-15) with costed
// receipts on: what settling writes into the stock period of the business
// date, and what the costing receipts of a period keep.
class DbSettlementClosedPeriod : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        setCostedReceipts(true);
    }
    void closeStockUpToApril()
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 4"));
    }
    // The stock's start period moved to `key` (year × 100 + period); the
    // one it had.
    QVariant startStockAt(int key)
    {
        const QVariant was = conn().scalar(QStringLiteral("SELECT KjYear * 100 + Period FROM gy_kjrlb WHERE BeginFlag = 1"));
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = CASE WHEN KjYear * 100 + Period = ? THEN 1 "
                                      "ELSE 0 END"),
                       {key});
        return was;
    }
    CostingReceiptDraft costing(const QDate &date) const
    {
        CostingReceiptDraft d;
        d.date = date;
        d.warehouse = QStringLiteral("W1");
        d.lines = {{QStringLiteral("P001"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("10")}};
        return d;
    }
    BillOutcome saveCosting(CostingReceiptDraft &d, Connection *c = nullptr)
    {
        return CostingReceiptStore(c ? *c : conn(), context()).save(d);
    }
    CostingReceiptActions actions(Connection *c = nullptr) { return CostingReceiptActions(c ? *c : conn(), context()); }
    // A goods settlement by hand of receipt `r`'s 5 units of P002 against
    // invoice `inv` (20 purchase units, 5 stock units).
    static HandSettlement byHand(long long inv, long long r)
    {
        HandSettlement h;
        h.type = QStringLiteral("2-货物结算");
        h.allocation = ChargeAllocation::ByAmount;
        h.goods = {{inv, 1, QStringLiteral("P002"), Decimal(5), QString(), QString(), QString()}};
        h.receipts = {{{r, 1}, QStringLiteral("P002"), Decimal(5)}};
        return h;
    }
    // Everything settling and the costing receipts write, with the
    // receipts' dates and periods.
    QString state()
    {
        QString out = snapshot();
        const RecordSet rs = conn().query(QStringLiteral("SELECT InOutMainID, BillDate, kjYear, Period, WhCode FROM "
                                                         "Gy_InOutMain ORDER BY InOutMainID"));
        for (int i = 0; i < rs.recordCount(); ++i)
            for (int c = 0; c < rs.fieldCount(); ++c)
                out += rs.text(i, c) + u'|';
        return out;
    }
};

// Once stock has closed April, or starts only in May, the costing receipts
// of April keep their state and no receipt is saved into April, each told
// with the warehouse's message; nothing is written.
TEST_F(DbSettlementClosedPeriod, CostingReceiptsOfAClosedMonthKeepTheirState)
{
    CostingReceiptDraft open = costing(QDate(2024, 4, 15));
    ASSERT_TRUE(saveCosting(open));
    CostingReceiptDraft audited = costing(QDate(2024, 4, 16));
    ASSERT_TRUE(saveCosting(audited));
    ASSERT_TRUE(actions().audit(audited.id));
    const QString before = state();
    struct Case {
        const char *what;
        std::function<BillOutcome()> run;
    };
    const Case cases[] = {
        {"saved into April",
         [&] {
             CostingReceiptDraft d = costing(QDate(2024, 4, 20));
             return saveCosting(d);
         }},
        {"re-dated out of April",
         [&] {
             CostingReceiptDraft d = open;
             d.date = QDate(2024, 5, 10);
             return saveCosting(d);
         }},
        {"deleted", [&] { return actions().remove(open.id); }},
        {"audited", [&] { return actions().audit(open.id); }},
        {"unaudited", [&] { return actions().unaudit(audited.id); }},
    };
    const QVariant start = startStockAt(202405);
    for (const Case &c : cases)
        EXPECT_EQ(s(c.run().message), s(kStockPeriodClosedMessage)) << "before the start, " << c.what;
    EXPECT_EQ(s(state()), s(before));
    startStockAt(start.toInt());
    closeStockUpToApril();
    for (const Case &c : cases)
        EXPECT_EQ(s(c.run().message), s(kStockPeriodClosedMessage)) << "closed, " << c.what;
    EXPECT_EQ(s(state()), s(before));
}

// A settlement that would write its costed receipts into a closed stock
// month (the business date's), or into a warehouse closed in it, is refused
// with the warehouse's message and settles nothing, by hand or
// automatically; the bill whose costed receipts lie in a closed month stays.
// Once the month is open again the same settlements go through.
TEST_F(DbSettlementClosedPeriod, SettlingIntoAClosedMonthIsRefused)
{
    const long long inv = invoice({{QStringLiteral("P002"), "20", "40", "6.8"}});
    const long long r = receipt({{QStringLiteral("P002"), "5", "1", "5"}});
    const QString open = state();
    closeStockUpToApril();
    EXPECT_EQ(s(AutoSettlementStore(conn(), context()).run({}).outcome.message), s(kStockPeriodClosedMessage));
    EXPECT_EQ(s(HandSettlementStore(conn(), context()).settle(byHand(inv, r)).message), s(kStockPeriodClosedMessage));
    EXPECT_EQ(s(state()), s(open));

    // W1 closed April on its own, April (and what follows) still open.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0 WHERE KjYear = 2024 AND Period >= 4"));
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = 'W1'"));
    EXPECT_EQ(s(AutoSettlementStore(conn(), context()).run({}).outcome.message), s(kWarehouseClosedMessage));
    EXPECT_EQ(s(HandSettlementStore(conn(), context()).settle(byHand(inv, r)).message), s(kWarehouseClosedMessage));
    EXPECT_EQ(s(state()), s(open));

    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0"));
    // A stock that starts in May has no April to write into either.
    const QVariant start = startStockAt(202405);
    EXPECT_EQ(s(AutoSettlementStore(conn(), context()).run({}).outcome.message), s(kStockPeriodClosedMessage));
    EXPECT_EQ(s(HandSettlementStore(conn(), context()).settle(byHand(inv, r)).message), s(kStockPeriodClosedMessage));
    EXPECT_EQ(s(state()), s(open));
    startStockAt(start.toInt());

    HandSettlementStore hand(conn(), context());
    ASSERT_TRUE(hand.settle(byHand(inv, r)));
    const long long bill = hand.bills().value(0);
    // Its costed receipt unaudited, the bill could go, but not once April is closed.
    conn().execute(QStringLiteral("UPDATE Gy_InOutMain SET KFChecker = '' WHERE BillCode = '1212'"));
    closeStockUpToApril();
    const QString settled = state();
    EXPECT_EQ(s(SettlementBillActions(conn(), context()).remove(bill).message), s(kStockPeriodClosedMessage));
    EXPECT_EQ(s(state()), s(settled));
}

// On PostgreSQL a close under way (the calendar locked for it) makes a
// costing receipt's action and a settlement writing costed receipts wait:
// an impatient one is told the document is busy and writes nothing. The
// other way round a settlement under way makes the close wait.
TEST_F(DbSettlementClosedPeriod, SettlingAndTheCloseNeverPassEachOther)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    invoice({{QStringLiteral("P002"), "20", "40", "6.8"}});
    receipt({{QStringLiteral("P002"), "5", "1", "5"}});
    CostingReceiptDraft stored = costing(QDate(2024, 4, 15));
    ASSERT_TRUE(saveCosting(stored));
    const QString before = state();
    const auto actor = openImpatient();
    {
        const auto closer = openSecond();
        Transaction close(*closer);
        lockCalendar(*closer);
        CostingReceiptDraft d = costing(QDate(2024, 4, 20));
        EXPECT_EQ(s(saveCosting(d, actor.get()).message), s(kDocumentBusyMessage));
        EXPECT_EQ(s(actions(actor.get()).audit(stored.id).message), s(kDocumentBusyMessage));
        EXPECT_EQ(s(AutoSettlementStore(*actor, context()).run({}).outcome.message), s(kDocumentBusyMessage));
        EXPECT_EQ(s(state()), s(before));
    }
    Transaction settling(conn());
    ASSERT_TRUE(AutoSettlementStore(conn(), context()).run({}).outcome);
    Transaction close(*actor);
    EXPECT_EQ(failureOf([&] { lockCalendar(*actor); }), DbError::Busy);
}
