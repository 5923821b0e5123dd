/*
 * Seeds the demo data twice and checks the split batch it leaves by counting plans and link rows
 * and adding up quantities. The split step comes last because it works on a plan that the purchase
 * plan step has put there.
 */
#include "app/AdminSteps.h"
#include "db/Decimal.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "purchasing/plans/PlanSplitDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/plans/PurchasePlanDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbPlanSplitMergeDemo : public DbTest {};

// The demo's split batch is made once, from the audited plan, and keeps its quantities.
TEST_F(DbPlanSplitMergeDemo, TheDemoHasOneSplitBatch)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addPurchasePlanDemoData(conn(), today);
        ly::addPlanSplitDemoData(conn());
    }
    // Runs a one-value query and returns the result as a 64-bit integer.
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromLatin1(sql)).toLongLong(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum = 1"), 4);
    // A second batch from the second run would carry a number above 1, so a zero here shows that
    // the repeat added nothing.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteNum > 1"), 0);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE SplitUniteFlag = 2"), 1);
    // The pieces 2000, 2000, 4000 and 300 make four, the same as the number of links and of new
    // plans.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Cg_SplitUnite WHERE SplitUniteNum = 1"), 4);
    // IC0003 8000 and IC0004 300 split as 2000 + 2000 + the rest 4000, and 300.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral(
                                           "SELECT SUM(s.Quantity) FROM Cg_PurPlanSub s JOIN Cg_PurPlanMain m ON "
                                           "m.PurPlanMainID = s.PurPlanMainID WHERE m.SplitUniteNum = 1")))
                  .toString(),
              QStringLiteral("8300"));
}
