#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "db/Decimal.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"
#include "warehouse/opening/OpeningPurchaseReceiptDemo.h"
#include "warehouse/stock-in/StockInDemo.h"
#include "warehouse/posting/StockProcedures.h"

class DbOpeningReceiptDemo : public DbTest {};

// After the notices and before the purchase receipts: one unaudited opening
// receipt of the audited notice's open lines, made once; it moves no stock
// and leaves the notice whole for the purchase receipt, and the account set
// stays before its initialisation.
TEST_F(DbOpeningReceiptDemo, TheDemoOpeningReceiptIsMadeOnceFromTheAuditedNotice)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addReceiptNoticeDemoData(conn(), today);
        ly::addOpeningPurchaseReceiptDemoData(conn(), today);
        ly::addStockInDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1211' AND ReceiptID <> 0 "
                                    "AND KFChecker = ''")),
              1);
    EXPECT_GT(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = "
                                    "s.InOutMainID WHERE m.BillCode = '1211'")),
              0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_AccInformation WHERE SystemCode = 'KF' "
                                    "AND ItemCode = 'KFInit' AND ItemValue = '0'")),
              1);
    // The purchase receipt still received the notice in full; stock is its alone.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM kf_V_PurRecipt WHERE Checker <> '' AND ReceiptFlag = 0")), 0);
    const auto total = [&](const QString &sql) { return ly::Decimal::fromVariant(conn().scalar(sql)); };
    EXPECT_EQ(total(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan")),
              total(QStringLiteral("SELECT SUM(s.FactReceiptQuan) FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                   "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1201'")));
}
