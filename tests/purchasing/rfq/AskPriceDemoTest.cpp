/*
 * Runs the whole chain of demo data twice on one test database and then counts rows, so a step
 * that added its rows again would show up as a doubled count. Both runs use the same fixed day,
 * and master data and orders are filled in ahead of the price requests.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "purchasing/rfq/AskPriceDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbAskPriceDemo : public DbTest {};

// Two suppliers asked for the same components, one line left unpriced, and
// a quote for every priced line; made once however often the demo runs.
TEST_F(DbAskPriceDemo, TheDemoHasTwoRequestsWithTheirQuotesOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addAskPriceDemoData(conn(), today);
    }
    // A result that is no number converts to 0, which none of the counts below expects.
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_AskPriceMain")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_V_AskPriceBill")), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_V_AskPriceBill WHERE Price = 0")), 1);
    // Five lines less the one at price 0 leave four quotes.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_BaojiaBill")), 4);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(DISTINCT SupplierName) FROM Cg_V_AskPriceBill WHERE SupplierName <> ''")), 2);
    EXPECT_TRUE(ui.texts().isEmpty());
}
