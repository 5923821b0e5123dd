/*
 * Records the statements that warehouse code sends and reports a failure for each scan found in
 * their plans. A recorder is set on the test's connection, the closes, reports or requisition
 * actions run, and the recorded statements go to `planScans` on a second connection. The close and
 * report tests share a long history built in `SetUp`; the requisition test makes its few documents
 * itself.
 */
#include "warehouse/closing/MonthEndCloseFixture.h"
#include "warehouse/requisition/RequisitionFixture.h"

#include "support/PlanCheck.h"
#include "warehouse/books/BatchSummary.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/books/StockLedger.h"
#include "warehouse/books/StockSummaries.h"

using namespace ly;

namespace {

// Three years of stock history in two warehouses: receipts with a batch,
// issues and costed material receipts every month from 2025 on, every month
// closed up to 2027.10, so that the first open period lies in the year
// before the reports' range (2028.01-2028.02).
class DbWarehousePlans : public MonthEndCloseDb {
protected:
    // Builds the history in date order, because each month's documents must exist before that
    // month is closed.
    void SetUp() override
    {
        MonthEndCloseDb::SetUp();
        // A fatal assertion in the base `SetUp` only returns from that function, so without this
        // check the history would be built on a broken fixture.
        if (HasFatalFailure())
            return;
        for (int year : {2027, 2028})
            for (int p = 1; p <= 12; ++p) {
                // The last day is the next month's first less one day: 2028-02-01 gives
                // 2028-03-01, then 2028-02-29.
                const QDate first(year, p, 1);
                conn().insertRow(QStringLiteral("gy_kjrlb"), {{"KjYear", year}, {"Period", p}, {"qsrq", first},
                                                             {"zzrq", first.addMonths(1).addDays(-1)}});
            }
        opening(W1, M1, QStringLiteral("10"), {}, QStringLiteral("B1"));
        opening(W2, M2, QStringLiteral("10"));
        writeOpeningLedger(conn(), {2025, 1});
        // 2028 contributes two months only, which makes 38 months in all.
        for (int year = 2025; year <= 2028; ++year)
            for (int p = 1; p <= (year == 2028 ? 2 : 12); ++p) {
                // Each warehouse gains 5 and loses 2 of M1 a month, and the receipt is entered
                // before the issue, so stock stays above zero even in W2, where M1 has no opening.
                for (const QString &w : {W1, W2}) {
                    line(document(QStringLiteral("1201"), w, year, p), M1, QStringLiteral("5"), {}, QStringLiteral("B1"));
                    line(document(QStringLiteral("1204"), w, year, p), M1, QStringLiteral("2"), {}, QStringLiteral("B1"));
                    line(document(QStringLiteral("1212"), w, year, p), M2, QStringLiteral("1"));
                }
                // Closes 34 months, 2025.1 to 2027.10, and leaves 2027.11 to 2028.2 open.
                if (year < 2027 || (year == 2027 && p <= 10))
                    closeMonth({year, p}, warehouses);
            }
    }
    static SummaryConditions range(const QString &wh = {})
    {
        SummaryConditions c;
        c.from = {2028, 1};
        c.to = {2028, 2};
        c.whCode = wh;
        return c;
    }
    // The ledgers take a conditions type of their own; the periods must stay equal to those of
    // `range`.
    static LedgerConditions ledgerRange(const QString &wh = {})
    {
        LedgerConditions c;
        c.from = {2028, 1};
        c.to = {2028, 2};
        c.whCode = wh;
        return c;
    }
    void expectIndexedPlans(const StatementRecorder &recorder)
    {
        // Explaining on a second connection keeps it apart from the one being recorded. Failures
        // are added one by one, so a single run lists every scan.
        const std::unique_ptr<Connection> explainer = openSecond();
        for (const QString &scan : planScans(*explainer, recorder.statements()))
            ADD_FAILURE() << scan.toStdString();
    }
    const QString W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2");
    const QString M1 = QStringLiteral("M1"), M2 = QStringLiteral("M2");
};

} // namespace

// The close and its undo reach the period's documents and ledger rows alone.
TEST_F(DbWarehousePlans, MonthEndCloseReadsOnlyItsPeriod)
{
    StatementRecorder recorder(conn());
    // 2027.11 is the first period `SetUp` leaves open, so it is the next to close, and the undo
    // needs it closed.
    closeMonth({2027, 11}, warehouses);
    undoMonth({2027, 11}, warehouses);
    expectIndexedPlans(recorder);
}

// The summaries and ledgers of one range, with and without a warehouse, read
// the range, its opening's base and nothing of the years before.
TEST_F(DbWarehousePlans, StockReportsReadOnlyTheirRange)
{
    StatementRecorder recorder(conn());
    for (const QString &wh : {W1, QString()}) {
        for (const SummaryPivot pivot : {SummaryPivot::ReceiveIssueClass, SummaryPivot::BusinessType}) {
            const PeriodSummary summary(pivot, PeriodSummary::Opening::Shown);
            // Every key is opened, so the statements of the sections are recorded as well as the
            // key query.
            for (const SummaryKey &k : summary.keys(conn(), range(wh)))
                summary.section(conn(), range(wh), k);
        }
        for (const BatchSummary::Blocks blocks : {BatchSummary::Blocks::ByMaterial, BatchSummary::Blocks::ByBatch})
            BatchSummary(blocks).section(conn(), range(wh), {});
        for (const StockLedger::Kind kind : {StockLedger::Kind::Stock, StockLedger::Kind::Batch, StockLedger::Kind::Material}) {
            const StockLedger ledger(kind);
            const QVector<LedgerKey> keys = ledger.keys(conn(), ledgerRange(wh));
            // With no keys the loop below would send no page statement and the plan check would
            // pass without having seen one.
            EXPECT_FALSE(keys.isEmpty());
            for (const LedgerKey &k : keys)
                ledger.page(conn(), ledgerRange(wh), k, {});
        }
        SummaryConditions day = range(wh);
        // The daily report gets a day as well, chosen inside the second month of the range.
        day.date = QDate(2028, 2, 10);
        DailyStockReport().section(conn(), day, {});
    }
    // An empty recording would have no scans either, so the number of statements is checked first.
    EXPECT_GT(recorder.statements().size(), 20);
    expectIndexedPlans(recorder);
}

namespace {

class DbRequisitionPlans : public RequisitionDbTest {};

} // namespace

// A requisition's actions, its "already issued" guard included, find the
// documents naming it through an index.
TEST_F(DbRequisitionPlans, RequisitionActionsFindTheirIssuesByIndex)
{
    // Set before the first save, so that creating a requisition is checked too.
    StatementRecorder recorder(conn());
    const long long id = saved({{"M1", "2"}, {"M2", "1"}});
    RequisitionDraft d = *store().load(id);
    EXPECT_TRUE(store().save(d, SaveMode::Edit, {}));
    EXPECT_TRUE(store().audit(id));
    EXPECT_TRUE(store().unaudit(id));
    // Audited again so that the refusal below comes from the use of the requisition and not from
    // its being unaudited.
    EXPECT_TRUE(store().audit(id));
    markUsed(id);
    // The refusal is wanted here: it makes the guard's search for issuing documents part of the
    // recording.
    EXPECT_FALSE(store().unaudit(id));
    // Removal needs a fresh requisition, as the first is audited and in use by now.
    const long long other = saved({{"M1", "1"}});
    EXPECT_TRUE(store().remove(other));
    const std::unique_ptr<Connection> explainer = openSecond();
    for (const QString &scan : planScans(*explainer, recorder.statements()))
        ADD_FAILURE() << scan.toStdString();
}
