/*
 * Seeds one database twice with the same chain of demo data and then reads back the plan feedback
 * notes. The feedback step runs last, after the plans, because a note points at a plan row and the
 * check joins the two on PurPlanMainID.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "purchasing/plans/PlanFeedbackDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/plans/PurchasePlanDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbPlanFeedbackDemo : public DbTest {};

TEST_F(DbPlanFeedbackDemo, TheIssuedDemoPlanHasOneNoteFromItsBuyer)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // The second pass repeats each step on data that is already there; a seeder that inserted
    // blindly would leave two notes and fail the count of 1 below.
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addPurchasePlanDemoData(conn(), today);
        ly::addPlanFeedbackDemoData(conn(), today);
    }
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT f.*, m.transmitter FROM Cg_V_PlanFeedBack f "
                                                   "JOIN Cg_PurPlanMain m ON m.PurPlanMainID = f.PurPlanMainID"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_FALSE(rs.trimmed(u"transmitter").isEmpty());
    EXPECT_EQ(rs.trimmed(u"Buyer"), QStringLiteral("003"));
    EXPECT_EQ(rs.date(u"PlanFeedbackDate"), today);
    EXPECT_FALSE(rs.trimmed(u"PlanFeedbackNum").isEmpty());
}
