#include "warehouse/books/BatchSummary.h"
#include "warehouse/books/StockLedger.h"
#include "warehouse/books/StockReconciliation.h"

#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/closing/MonthEndClose.h"

#include <gtest/gtest.h>

using namespace ly;

// Quantities of 0.1 and 0.2 against 0.3, which SQLite adds as binary
// floating point (0.1 + 0.2 - 0.3 is 5.55e-17 there): a closing that comes to
// nothing is nothing, and two closings that both show 0.3 agree.
class DbDecimalSums : public MonthEndCloseDb {
protected:
    static SummaryConditions period(int p)
    {
        SummaryConditions c;
        c.from = c.to = {2025, p};
        return c;
    }
    static LedgerConditions range(int from, int to)
    {
        LedgerConditions c;
        c.from = {2025, from};
        c.to = {2025, to};
        return c;
    }
    void costing(const char *m, const char *start, const char *in, const char *out)
    {
        conn().insertRow(QStringLiteral("Chhs_Mate"), {{"WhCode", "W1"}, {"KjYear", 2025}, {"Period", 1}, {"MNumber", m},
                                                       {"StartQuan", start}, {"InQuan", in}, {"OutQuan", out}});
    }
};

// W1 period 1: batch B1 of M1 starts at 0.1, takes in 0.2 and gives out 0.3
// (the material ledger takes its 0.2 from a material receipt); M2 starts at
// 0.3 and keeps it. The close carries M2 alone into period 2, so that the
// batch summary and the ledgers of period 2 know nothing of M1 or B1.
TEST_F(DbDecimalSums, ACloseCarriesNoStartRowForWhatEndsAtNothing)
{
    opening(QStringLiteral("W1"), QStringLiteral("M1"), QStringLiteral("0.1"), {}, QStringLiteral("B1"));
    opening(QStringLiteral("W1"), QStringLiteral("M2"), QStringLiteral("0.3"));
    writeOpeningLedger(conn(), {2025, 1});
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.2"), {},
         QStringLiteral("B1"));
    line(document(QStringLiteral("1212"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.2"));
    line(document(QStringLiteral("1205"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.3"), {},
         QStringLiteral("B1"));
    closeMonth({2025, 1}, warehouses);

    EXPECT_EQ(ledger(), (QStringList{"W1 2025.1 M1  B1 0.1/0.2/0.3", "W1 2025.1 M2   0.3/0/0", "W1 2025.2 M2   0.3/0/0"}));
    EXPECT_EQ(ledger(QStringLiteral("KF_MateLedger")),
              (QStringList{"W1 2025.1 M1   0.1/0.2/0.3", "W1 2025.1 M2   0.3/0/0", "W1 2025.2 M2   0.3/0/0"}));

    const SummaryTable batches = BatchSummary(BatchSummary::Blocks::ByMaterial).section(conn(), period(2), {});
    for (int r = 0; r < batches.rowCount(); ++r)
        EXPECT_NE(batches.rows().at(r).kind, SummaryRowKind::Data) << batches.text(r, u"001").toStdString();

    // The pages of each ledger: period 1 still shows what moved in it.
    struct Case {
        StockLedger::Kind kind;
        int from, to;
        QStringList pages;
    };
    const Case cases[] = {
        {StockLedger::Kind::Batch, 1, 1, {"M1/B1"}}, {StockLedger::Kind::Batch, 2, 2, {}},
        {StockLedger::Kind::Stock, 2, 2, {"M2"}},    {StockLedger::Kind::Material, 1, 1, {"M1", "M2"}},
        {StockLedger::Kind::Material, 2, 2, {"M2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.from << "-" << c.to);
        QStringList pages;
        for (const LedgerKey &k : StockLedger(c.kind).keys(conn(), range(c.from, c.to)))
            pages << (k.batch.isEmpty() ? k.mnumber : k.mnumber + u'/' + k.batch);
        EXPECT_EQ(pages, c.pages);
    }

    // The reconciliation of period 1 against costing: M1 closes at nothing
    // on both sides, M2 at 0.3 (0.1 + 0.2 in costing); only M3, a millionth
    // short of what the ledger does not hold, is listed.
    costing("M1", "0", "0.3", "0.3");
    costing("M2", "0.1", "0.2", "0");
    costing("M3", "0.3", "0", "0.000001");
    const StockReconciliation reconciliation;
    const QVector<SummaryKey> keys = reconciliation.keys(conn(), period(1));
    ASSERT_EQ(keys, (QVector<SummaryKey>{{"W1", "仓库W1"}}));
    const SummaryTable t = reconciliation.section(conn(), period(1), keys.at(0));
    ASSERT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.text(0, u"001"), "M3-M3");
    EXPECT_EQ(t.value(0, u"005").toString(), "0.299999");
    EXPECT_EQ(t.value(0, u"010").toString(), "0");
}

// The stock age shares a warehouse's unbatched stock among its receipt lines,
// newest first: stock of 0.1 + 0.2 (two areas) all goes to the newest line of
// 0.3, and the older line, which the stock leaves nothing, is not shown.
TEST_F(DbDecimalSums, StockAgeShowsNoLineTheStockLeavesNothing)
{
    for (const auto &[area, quantity] : {std::pair{"A1", "0.1"}, std::pair{"A2", "0.2"}})
        conn().insertRow(QStringLiteral("Kf_NowQuan"),
                         {{"WhCode", "W1"}, {"MArea", area}, {"MNumber", "M1"}, {"BatchNum", ""}, {"EndQuan", quantity}});
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 1), QStringLiteral("M1"), QStringLiteral("0.05"));
    line(document(QStringLiteral("1201"), QStringLiteral("W1"), 2025, 2), QStringLiteral("M1"), QStringLiteral("0.3"));
    const RecordSet rs = conn().query(QStringLiteral("SELECT billdate, endquan FROM KF_V_AlertWareAge ORDER BY billdate"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.date(u"billdate"), QDate(2025, 2, 10));
    EXPECT_EQ(rs.dec(u"endquan").toString(), "0.3");
}
