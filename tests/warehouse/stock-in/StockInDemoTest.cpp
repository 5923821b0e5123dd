/*
 * Runs the whole demo seeding twice on one database and checks that the second pass adds no
 * receipts and that stock still agrees with them. The steps go from base data through orders and
 * receipt notices to the stock receipts. The checks then read the tables with plain SQL: receipt
 * counts, the received notice, the batch register and the stock totals.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Decimal.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "purchasing/notices/ReceiptNoticeDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/stock-in/StockInDemo.h"
#include "warehouse/posting/StockProcedures.h"

class DbStockInDemo : public DbTest {};

// After the notices: the audited one received in full (with batches where
// the account set and the material keep them) and audited, a receipt typed
// by hand; made once, stock equal to the documents.
TEST_F(DbStockInDemo, TheDemoReceiptsAreMadeOnceFromTheAuditedNotice)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 6, 3);
    // Both passes work on the same account set, so a receipt step that inserted again would push
    // the count below past 2.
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
        ly::addReceiptNoticeDemoData(conn(), today);
        ly::addStockInDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201'")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201' AND KFChecker <> ''")), 1);
    // The audited notice is received in full.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM kf_V_PurRecipt WHERE Checker <> '' AND ReceiptFlag = 0")), 0);
    // The two counts are compared with each other, not with a fixed number, so the check also
    // holds where no line carries a batch and both are 0.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM KF_Batch b JOIN Gy_InOutMain m ON m.InOutMainID = "
                                    "b.FatherTableNum WHERE m.BillCode = '1201' AND b.isqc = 1")),
              number(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub s JOIN Gy_InOutMain m ON m.InOutMainID = "
                                    "s.InOutMainID WHERE m.BillCode = '1201' AND s.BatchNum <> ''")));
    // Read as Decimal, unlike `number`, so that the fractional part of a quantity still counts in
    // the comparison.
    const auto total = [&](const QString &sql) { return ly::Decimal::fromVariant(conn().scalar(sql)); };
    // All stock on hand must come from lines of bill code 1201. A receipt posted twice, or another
    // demo document that moved stock, would break the equality.
    EXPECT_EQ(total(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan")),
              total(QStringLiteral("SELECT SUM(s.FactReceiptQuan) FROM Gy_InoutSub s JOIN Gy_InOutMain m "
                                   "ON m.InOutMainID = s.InOutMainID WHERE m.BillCode = '1201'")));
    EXPECT_EQ(total(QStringLiteral("SELECT SUM(NowStorage) FROM gy_material")),
              total(QStringLiteral("SELECT SUM(EndQuan) FROM Kf_NowQuan")));
}
