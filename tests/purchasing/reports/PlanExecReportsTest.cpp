/*
 * Calls the report queries directly, without windows, and compares their rows with literals worked
 * out from the fixture's plans, orders and notices. Most tests run a table of cases: each starts
 * from default conditions, changes a few, runs one query and flattens the rows to short texts, so
 * a failure prints the whole result beside the wanted one. The totals, summary and detail queries
 * share one conditions type but count orders and notices differently, and the tables show where
 * they part.
 */
#include "purchasing/reports/PlanExecFixture.h"

#include "purchasing/reports/PlanExecReports.h"

#include <functional>

using namespace ly;

namespace {

// Keeps the rows in the order the query gave them, so the comparisons also hold the sort order.
// The last figure comes from the row's own notArrived(), not from arithmetic here.
QStringList materialLines(const QVector<PlanExecMaterialRow> &rows)
{
    QStringList out;
    for (const PlanExecMaterialRow &r : rows)
        out << QStringList{r.material, r.planned.toString(), r.ordered.toString(), r.notified.toString(),
                           r.notArrived().toString()}
                   .join(u' ');
    return out;
}

// An empty list in want means that the query must succeed and return no row.
struct Case {
    const char *name;
    std::function<void(PlanExecConditions &)> set;
    QStringList want;
};

} // namespace

// Columns: material, planned, ordered, notified, planned less notified.
TEST_F(DbPlanExec, TotalsSetThePeriodsOrdersAndNoticesOfEachMaterialBesideItsIssuedPlans)
{
    // In April M1 is planned 10 + 5 = 15, ordered 12 + 6 = 18 and notified 9 - 2 = 7, leaving 15 -
    // 7 = 8. The plan number narrows the plans alone: for PL2 the planned quantity is 4, yet
    // orders stay at 12 + 4 + 6 = 22 and notices at 11, so the last column falls to 4 - 11 = -7.
    const Case cases[] = {
        // Every audited order and notice line of April counts, the one
        // without a plan too; the return counts against the notices.
        {"April", [](PlanExecConditions &c) { c.year = "2024"; c.period = "4"; },
         {"M1 15 18 7 8", "M2 8 3 3 5"}},
        {"no year and no month: every period", [](PlanExecConditions &) {},
         {"M1 19 22 11 8", "M2 8 3 3 5"}},
        {"May", [](PlanExecConditions &c) { c.period = "5"; }, {"M1 4 4 4 0"}},
        {"subclass 0101", [](PlanExecConditions &c) { c.purSort = "0101"; }, {"M2 8 3 3 5"}},
        {"plan number", [](PlanExecConditions &c) { c.planNumber = "PL2"; }, {"M1 4 22 11 -7"}},
        {"a quote is a value", [](PlanExecConditions &c) { c.planNumber = "x' OR '1'='1"; }, {}},
        {"a typed percent matches itself", [](PlanExecConditions &c) { c.purSort = "%"; }, {}},
        {"year 1999", [](PlanExecConditions &c) { c.year = "1999"; }, {}},
    };
    for (const Case &k : cases) {
        // Fresh conditions for each case, so no filter carries over into the next.
        PlanExecConditions c;
        k.set(c);
        EXPECT_EQ(materialLines(queryPlanExecTotal(conn(), c)), k.want) << k.name;
    }
}

TEST_F(DbPlanExec, SummaryFollowsThePlansIntoTheirAuditedOrdersAndNotices)
{
    // Here only orders reached from a selected plan count, so M1 over all periods is 12 + 4 = 16,
    // not the 22 of the totals. For buyer B2 one line of 5 stands against the 12 ordered and 7
    // notified of all PL1, which gives 5 - 7 = -2. In urgency and finished, 1 selects the plain
    // state, 2 the flagged one, and the default takes both.
    const Case cases[] = {
        {"all issued plans", [](PlanExecConditions &) {}, {"M1 19 16 11 8", "M2 8 3 3 5"}},
        {"April", [](PlanExecConditions &c) { c.year = "2024"; c.period = "4"; }, {"M1 15 12 7 8", "M2 8 3 3 5"}},
        // A buyer selects single lines; the orders of their plans count whole.
        {"buyer B2", [](PlanExecConditions &c) { c.buyer = "B2"; }, {"M1 5 12 7 -2"}},
        {"class 01 takes its subclasses", [](PlanExecConditions &c) { c.purSort = "01"; }, {"M1 19 16 11 8", "M2 8 3 3 5"}},
        {"material", [](PlanExecConditions &c) { c.material = "M2"; }, {"M2 8 3 3 5"}},
        {"planner", [](PlanExecConditions &c) { c.planner = "B1"; }, {}},
        {"urgent", [](PlanExecConditions &c) { c.urgency = 2; }, {"M1 4 4 4 0"}},
        {"normal", [](PlanExecConditions &c) { c.urgency = 1; }, {"M1 15 12 7 8", "M2 8 3 3 5"}},
        {"urgent and unfinished", [](PlanExecConditions &c) { c.urgency = 2; c.finished = 1; }, {}},
        {"finished", [](PlanExecConditions &c) { c.finished = 2; }, {"M1 4 4 4 0"}},
    };
    for (const Case &k : cases) {
        PlanExecConditions c;
        k.set(c);
        EXPECT_EQ(materialLines(queryPlanExecSum(conn(), c)), k.want) << k.name;
    }
}

TEST_F(DbPlanExec, DetailHasOneRowPerPlanAndMaterialSoItsColumnsAddUp)
{
    PlanExecConditions c;
    QStringList got;
    // Summed over the rows below to show that merging plan lines does not count an order twice.
    Decimal ordered, notified;
    // A row without an arrival date prints an empty text, hence the two spaces in the wanted lines
    // for M2 and for PL2. The sums must reach 12 + 3 + 4 = 19 ordered and 7 + 3 + 4 = 14 notified.
    for (const PlanExecPlanRow &r : queryPlanExecThing(conn(), c)) {
        got << QStringList{r.planNumber, r.arriveDate.toString(Qt::ISODate), r.material, r.materialName,
                           r.planned.toString(), r.ordered.toString(), r.notified.toString(), r.notArrived().toString()}
                   .join(u' ');
        ordered += r.ordered;
        notified += r.notified;
    }
    // Two lines of PL1 and M1 arriving on two dates are one row, dated by the earlier.
    EXPECT_EQ(got, (QStringList{QStringLiteral("PL1 2024-04-20 M1 物料M1 15 12 7 8"), QStringLiteral("PL1  M2 物料M2 8 3 3 5"),
                                QStringLiteral("PL2  M1 物料M1 4 4 4 0")}));
    // The column sums are the audited lines made from the issued plans.
    EXPECT_EQ(ordered.toString(), QStringLiteral("19"));
    EXPECT_EQ(notified.toString(), QStringLiteral("14"));

    // The buyer filter applies before the earliest date is taken: only B2's line remains, so the
    // row is dated the 25th instead of the 20th.
    c.buyer = QStringLiteral("B2");
    const QVector<PlanExecPlanRow> b2 = queryPlanExecThing(conn(), c);
    // Has to stop the test on failure, as the next lines index the first row.
    ASSERT_EQ(b2.size(), 1);
    EXPECT_EQ(b2[0].planned.toString(), QStringLiteral("5"));
    EXPECT_EQ(b2[0].arriveDate, QDate(2024, 4, 25));
}

TEST_F(DbPlanExec, FundBudgetPricesThePeriodsPlansWithoutTheSourcesOfASplit)
{
    struct Budget {
        const char *name;
        BudgetBasis basis;
        const char *period;
        QStringList want; // material quantity price amount
    };
    // April M1 is 15 from PL1 and 100 from PL3, so 115 at 2.5 is 287.5; M2 is 8 from PL1 and 50
    // from PL5, so 58 at 4 is 232. Counting PL4 as well would double the split quantity. A blank
    // period adds the 4 of PL2, giving 119.
    const Budget cases[] = {
        // PL3 (audited, not issued) and PL5 count, PL4 (split) and PL6 (state 0) do not.
        {"plan price", BudgetBasis::PlanPrice, "4", {"M1 115 2.5 287.5", "M2 58 4 232"}},
        {"reference cost: none for M2", BudgetBasis::ConsultCost, "4", {"M1 115 3 345", "M2 58 - 0"}},
        {"latest cost", BudgetBasis::NewInCost, "4", {"M1 115 - 0", "M2 58 5 290"}},
        {"May", BudgetBasis::PlanPrice, "5", {"M1 4 2.5 10"}},
        {"month only: every year", BudgetBasis::PlanPrice, "", {"M1 119 2.5 297.5", "M2 58 4 232"}},
    };
    for (const Budget &k : cases) {
        FundBudgetConditions c;
        c.period = QString::fromLatin1(k.period);
        c.basis = k.basis;
        QStringList got;
        // The price is optional and tested before use; a dash marks a missing one, and its amount
        // is then 0.
        for (const FundBudgetRow &r : queryFundBudget(conn(), c))
            got << QStringList{r.material, r.quantity.toString(), r.price ? r.price->toString() : QStringLiteral("-"),
                               r.amount().toString()}
                       .join(u' ');
        EXPECT_EQ(got, k.want) << k.name;
    }
    EXPECT_EQ(budgetBasisText(BudgetBasis::ConsultCost), QStringLiteral("按参考成本计算"));
}
