/*
 * Loads the demo data twice and checks by counting that the second run adds no plans and that the
 * plans cover the states from entered to closed.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/plans/PurchasePlanDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbPurchasePlanDemo : public DbTest {};

TEST_F(DbPurchasePlanDemo, TheDemoHasPlansInEachStateOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // The steps run in the same order both times and with a fixed day, so the numbers below must
    // be those of a single run.
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addPurchasePlanDemoData(conn(), today);
    }
    const auto number = [&](const char *where) {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanMain WHERE ") + QString::fromLatin1(where)).toInt();
    };
    EXPECT_EQ(number("1 = 1"), 6);
    // The counts by state and the one plan of style 0 give 2 + 1 + 1 + 1 + 1 = 6, the total above;
    // urgency is a separate mark that says nothing about the state.
    EXPECT_EQ(number("Checker = '' AND PurPlanStyle = 2"), 2);
    EXPECT_EQ(number("Checker <> '' AND transmitter = '' AND FinishFlag = 0"), 1);
    EXPECT_EQ(number("transmitter <> '' AND FinishFlag = 0"), 1);
    EXPECT_EQ(number("FinishFlag = 1"), 1);
    EXPECT_EQ(number("PurPlanStyle = 0"), 1);
    EXPECT_EQ(number("ExigenceFlag = 1"), 1);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurPlanSub WHERE Buyer = '003'")).toInt(), 3);
}
