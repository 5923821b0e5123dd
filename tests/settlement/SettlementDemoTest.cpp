/*
 * Seeds the whole chain of demo data twice into one database and then checks by row counts that
 * the second pass added no settlement bill or receipt. The settlement step comes last in each
 * pass, after the reference data, orders and invoices have been seeded. The checks read the tables
 * directly.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "purchasing/invoices/PurchaseInvoiceDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "settlement/SettlementDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

class DbSettlementDemo : public DbTest {};

TEST_F(DbSettlementDemo, TheAuditedDemoInvoiceIsSettledOnceAgainstItsOpeningReceipt)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // Both passes use the same date. A seeder that inserted without looking for its earlier rows
    // would show up below as a count of 2 instead of 1.
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addPurchaseInvoiceDemoData(conn(), today);
        ly::addSettlementDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceMain")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1211'")), 1);
    // One costing receipt kept by hand, open to edit.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND COALESCE(BanlanceId, 0) = 0 "
                                    "AND KFChecker = '' AND Remark = '运费分摊'")),
              1);
    const QString openingLines = QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                                "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1211'");
    // No line of the opening receipt may be left without a settlement date.
    EXPECT_EQ(number(openingLines + QStringLiteral(" AND s.BalanceDate IS NULL")), 0);
    // One relation row per receipt line. The fixed 2 below keeps this from passing as 0 = 0.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceRelation")), number(openingLines));
    EXPECT_EQ(number(openingLines), 2);
    // Equal counts show that no bill line is dropped or repeated when read through KF_V_Banlance.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM KF_V_Banlance")),
              number(QStringLiteral("SELECT COUNT(*) FROM Kf_BalanceSub")));
}
