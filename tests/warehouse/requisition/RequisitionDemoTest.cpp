/*
 * Runs the whole chain of demo data steps twice on one test database, then checks through SQL
 * totals that the second run added no requisitions and that the materials' reserved quantities
 * match the audited lines.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Decimal.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/requisition/RequisitionDemo.h"
#include "warehouse/settings/WarehouseSettings.h"

class DbRequisitionDemo : public DbTest {};

// Made once: one audited requisition whose lines are exactly what the
// materials reserve, and one still to be audited.
TEST_F(DbRequisitionDemo, TheDemoRequisitionsAreMadeOnceAndReserveWhatTheyAsk)
{
    // Stands by during both runs; the last check expects that it collected no texts, so the demo
    // steps have to finish without a message.
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // The second pass repeats each step with the same date, so a requisition step that inserted
    // again would leave more than 2 headers.
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        // The manager who enters the demo's documents, before the rights.
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addWarehouseSettingsDemoData(conn());
        ly::addRequisitionDemoData(conn(), today);
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueMain")).toInt(), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_IssueMain WHERE Checker <> ''")).toInt(), 1);
    const auto sum = [&](const char *sql) { return ly::Decimal::fromVariant(conn().scalar(QString::fromUtf8(sql))).toString(); };
    // AllocateStorage must equal the audited lines' total alone; the join with Checker <> '' keeps
    // out the requisition still to be audited.
    EXPECT_EQ(sum("SELECT SUM(AllocateStorage) FROM gy_material"),
              sum("SELECT SUM(s.IssueQuan) FROM Kf_IssueSub s JOIN Kf_IssueMain m ON m.IssueMainId = s.IssueMainId "
                  "WHERE m.Checker <> ''"));
    // Without this the comparison above would also hold if nothing had been reserved, as 0 on both
    // sides.
    EXPECT_NE(sum("SELECT SUM(AllocateStorage) FROM gy_material"), QStringLiteral("0"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'\n').toStdString();
}
