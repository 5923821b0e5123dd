/*
 * Runs the demo data steps twice over one database and then checks document counts and stock
 * figures, so a step that is not repeatable shows up as a wrong number. The steps share the
 * database and one date, and the sell-out step runs last in each pass.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Decimal.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/sell-out/SellOutDemo.h"
#include "warehouse/posting/StockProcedures.h"

class DbSellOutDemo : public DbTest {};

TEST_F(DbSellOutDemo, TheDemoIssuesAreMadeOnceAndStockEqualsTheDocuments)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today = QDate::currentDate();
    // The calendar for the current year is in place before any document is made, because the check
    // on kjYear below expects each of them to have found its period.
    ly::ensureAccountingCalendar(conn(), today.year());
    // The second pass has to add nothing. If the issues were made again, the first count would be
    // 6 instead of 3.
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
        ly::addSellOutDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205'")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205' AND KFChecker <> ''")), 2);
    // The red issue of the audited return, which that return's unaudit now refuses.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1205' AND RedBlueFlag = 1")), 1);
    // Every document, the receipt the issues draw on included, is booked in a stock period.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE COALESCE(kjYear, 0) = 0")), 0);
    // Comparing the text of a Decimal keeps the check independent of the type in which the driver
    // returns a column or a sum.
    const auto quantity = [&](const QString &sql) { return ly::Decimal::fromVariant(conn().scalar(sql)).toString(); };
    EXPECT_EQ(quantity(QStringLiteral("SELECT NowStorage FROM gy_material WHERE MNumber = 'IC0007'")), QStringLiteral("810"));
    EXPECT_EQ(quantity(QStringLiteral("SELECT SUM(EmergeQuantity) FROM Xs_ConsignBillSub WHERE wareCode = 'IC0007'")),
              QStringLiteral("190"));
    // With no filter but the material, this adds up its stock over all warehouses, areas and
    // batches.
    EXPECT_EQ(quantity(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan WHERE MNumber = 'IC0001'")), QStringLiteral("450"));
}
