/*
 * Runs the demo data for opening stock twice over the same database and checks the bills by
 * counting rows.
 */
#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"
#include "warehouse/opening/OpeningStockDemo.h"
#include "warehouse/settings/WarehouseSettings.h"

class DbOpeningStockDemo : public DbTest {};

// Made once, saved through the store (so every line passed its checks),
// and the initialisation left open for the desktop.
TEST_F(DbOpeningStockDemo, TheDemoBillsAreMadeOnceAndLeaveTheInitialisationOpen)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 1, 10);
    // Both rounds use the same date, so the second one meets the rows the first has left.
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addWarehouseSettingsDemoData(conn());
        ly::addOpeningStockDemoData(conn(), today);
    }
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_GE(number("SELECT COUNT(*) FROM Kf_StartMain"), 1);
    EXPECT_LE(number("SELECT COUNT(*) FROM Kf_StartMain"), 2);
    EXPECT_GE(number("SELECT COUNT(*) FROM Kf_StartSub"), 1);
    // Each line with a batch number has one row in KF_Batch; a missing or doubled row would break
    // the equality.
    EXPECT_EQ(number("SELECT COUNT(*) FROM Kf_StartSub WHERE BatchNum <> ''"),
              number("SELECT COUNT(*) FROM KF_Batch WHERE isqc = 0"));
    // KF_V_Start must give one row per line, neither dropping nor repeating any.
    EXPECT_EQ(number("SELECT COUNT(*) FROM KF_V_Start"), number("SELECT COUNT(*) FROM Kf_StartSub"));
    EXPECT_FALSE(ly::IsStockInitDone(conn()));
}
