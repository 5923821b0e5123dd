/*
 * Adds the whole chain of demo data twice for one fixed day and then checks that the database
 * holds a single set of invoices, with the audited one booked on its order lines.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "db/Decimal.h"
#include "purchasing/invoices/PurchaseInvoiceDemo.h"
#include "purchasing/orders/PurchaseOrderDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbPurchaseInvoiceDemo : public DbTest {};

TEST_F(DbPurchaseInvoiceDemo, TheDemoHasOneInvoiceOfEachKindOnceAndTheOrderShowsWhatWasInvoiced)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        // The order matters: the invoices come last because the audited one is made on the
        // purchase order added just before.
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addPurchaseOrderDemoData(conn(), today);
        ly::addPurchaseInvoiceDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain")), 6);
    // Packs the three flags into one number, unique while InvoiceSort and InvoiceKind are 0 or 1.
    // The six kinds give 4, 6, 0, 2, 1 and 3, so six distinct values in six rows mean one invoice
    // of each kind.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(DISTINCT PeriodStarFlag * 4 + InvoiceSort * 2 + InvoiceKind) "
                                    "FROM Cg_InvoiceMain")),
              6);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE Checker <> ''")), 1);
    // The audited invoice took the whole audited open order: IC0003 5000 and IC0004 200.
    EXPECT_EQ(ly::Decimal::fromVariant(conn().scalar(QStringLiteral("SELECT SUM(AddupInvoiceQuan) FROM Cg_OrderFormSub"))),
              ly::Decimal(5200));
}
