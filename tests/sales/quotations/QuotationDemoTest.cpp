/*
 * Loads the demo data twice into one database and checks that the quotations, their lines and a
 * price are there once, not doubled. The loaders run from reference data through orders to
 * quotations, and the counts are read back with plain SQL after the second run.
 */
#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "sales/quotations/QuotationDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

class DbQuotationDemo : public DbTest {};

TEST_F(DbQuotationDemo, TheDemoHasAQuotationInEachStateOnce)
{
    ly::ScriptedResponder ui;
    // A fixed day gives both runs the same input.
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addQuotationDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationMain")), 3);
    // This count and the next two split the three quotations by state: one unaudited, one audited
    // and open, one closed with an order as the cause.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationMain WHERE Checker = ''")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationMain WHERE Checker = '刘总' AND Closer = ''")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationMain WHERE CloseCause = '转订单'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_QuotationSub WHERE guanbi = 1")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_V_Quotation")), 6);
    // Still a single row after two runs.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList WHERE CusCode = 'C002' AND WareCode = 'IC0009'")), 1);
    // Loading must not raise a message either.
    EXPECT_TRUE(ui.texts().isEmpty());
}
