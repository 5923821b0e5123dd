/*
 * Fills a test database with demo data and checks the stored orders, notices and quantities by
 * SQL. The steps build on one another: reference data, code tables, customers and sales orders
 * come first, then purchase orders, receipt notices, return notices and stock records, and each
 * later test extends the chain of the one before. The chain runs twice in each test, so a step
 * that added its records or posted its quantities again would break the expected counts and sums.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "db/Decimal.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "purchasing/notices/ReturnNoticeDemo.h"
#include "purchasing/notices/ReturnNoticeStore.h"
#include "warehouse/stock-in/StockInDemo.h"
#include "warehouse/posting/StockProcedures.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbPurchaseOrderDemo : public DbTest {};

TEST_F(DbPurchaseOrderDemo, TheDemoHasOrdersInEachStateOnceAndTheirQuantityOnOrder)
{
    ly::ScriptedResponder ui;
    // A fixed date keeps the outcome independent of the day the tests run.
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
    }
    // toInt gives 0 for a value it cannot convert, so a count of 0 would prove little; the counts
    // expected here are all above zero.
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    // One unaudited, one audited and open, one closed: 1 + 1 + 1 = 3. A second set from the second
    // run would make 6.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain WHERE Checker = ''")), 1);
    // Closing keeps the auditor on the order, so without the CloseMan condition the closed order
    // would be counted here too.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain WHERE Checker <> '' AND CloseMan = ''")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain WHERE CloseMan <> ''")), 1);
    // The buyer is staff of the purchasing department.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_OrderFormMain m JOIN Gy_Person p ON p.PersonCode = m.PersonCode "
                                    "JOIN Gy_Department d ON d.DeptCode = p.DeptCode WHERE d.CgFlag = 1")),
              3);
    // IC0004 is on the audited and on the closed order.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT speakquan FROM gy_material WHERE MNumber = 'IC0004'"))),
              ly::Decimal(300));
    // Zero shows that no audit has put any of IC0001 on order.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT speakquan FROM gy_material WHERE MNumber = 'IC0001'"))),
              ly::Decimal());
}

// After the orders: two notices of the audited open order, the first audited.
TEST_F(DbPurchaseOrderDemo, TheDemoNoticesPostTheirAuditedPartToTheOrderOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        // The notices belong to an audited order, so the purchase orders have to be there before
        // them.
        ly::addReceiptNoticeDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain")), 2);
    // The other notice is not audited, and its quantity must therefore be missing from the figures
    // below.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE Checker <> ''")), 1);
    // IC0004: 200 ordered, 120 arrived on the audited notice; on order 300 - 120.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral(
                  "SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub WHERE MNumber = 'IC0004'"))),
              ly::Decimal(120));
    // An arrival lowers the quantity on order by what arrived. Posting on both runs would leave
    // 300 - 240 = 60.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT speakquan FROM gy_material WHERE MNumber = 'IC0004'"))),
              ly::Decimal(180));
}

// After the notices: a return of part of the audited notice's first line,
// audited, and one entered against the order.
TEST_F(DbPurchaseOrderDemo, TheDemoReturnNoticesTakeTheirAuditedPartBackOnce)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 6, 3);
    // Quantities are compared as Decimal and not as floating-point numbers, so equality can be
    // tested directly.
    const auto decimal = [&](const QString &sql) { return ly::Decimal::fromVariant(conn().scalar(sql)); };
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addReceiptNoticeDemoData(conn(), today);
        ly::addReturnNoticeDemoData(conn(), today);
        // The order follows the goods: they are received into stock before the return takes them
        // out.
        ly::addStockInDemoData(conn(), today);
        ly::addReturnNoticeStockDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    // Return notices share their table with receipt notices and are told apart by BillCode 1105.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE BillCode = '1105'")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptMain WHERE BillCode = '1105' AND Checker <> ''")), 1);
    // One return names the notice it gives back from; the other was entered against the order and
    // has no ReturnMainID.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_PurReciptSub WHERE ReturnMainID IS NOT NULL")), 1);
    // Arrived: what the audited notices of both kinds hold.
    EXPECT_EQ(decimal(QStringLiteral("SELECT SUM(AddupArriveQuan) FROM Cg_OrderFormSub")),
              decimal(QStringLiteral("SELECT SUM(s.Quantity) FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m "
                                     "ON m.PurReciptMainID = s.PurReciptMainID WHERE m.Checker <> '' "
                                     "AND m.OrderFormMainID IS NOT NULL")));
    // Checks the sign that the sum above relies on.
    EXPECT_LT(decimal(QStringLiteral("SELECT SUM(Quantity) FROM Cg_PurReciptSub s JOIN Cg_PurReciptMain m "
                                     "ON m.PurReciptMainID = s.PurReciptMainID WHERE m.BillCode = '1105'")),
              ly::Decimal());
    // The audited one went out of stock by an audited red purchase receipt,
    // so it can no longer be unaudited.
    const qint64 audited = conn().scalar(QStringLiteral("SELECT PurReciptMainID FROM Cg_PurReciptMain "
                                                        "WHERE BillCode = '1105' AND Checker <> ''"))
                               .toLongLong();
    // ReceiptID links the stock record to the notice. Exactly one after two runs means that the
    // goods left stock once.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201' AND RedBlueFlag = 1 "
                                    "AND KFChecker <> '' AND ReceiptID = %1")
                         .arg(audited)),
              1);
    ly::ReceiptNoticeContext ctx;
    ctx.operatorCode = QStringLiteral("004");
    ctx.operatorName = QStringLiteral("刘总");
    const ly::BillOutcome o = ly::ReturnNoticeStore(conn(), ctx).unaudit(audited);
    // The message gives use by the stock system as the reason, so a refusal on other grounds, such
    // as a missing right, would fail here.
    EXPECT_EQ(o.message, QStringLiteral("此退货通知单已被库存系统使用，不能弃审!"));
}
