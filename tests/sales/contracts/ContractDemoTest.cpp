/*
 * Fills a database with the demo data twice and checks that the contracts, their prices and the
 * order made from one of them exist as if it had been filled once. The loaders run in the same
 * order and with the same date in both rounds. The counts therefore test the demo's contents and
 * its repeatability together.
 */
#include "app/AdminSteps.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "sales/contracts/ContractActions.h"
#include "sales/contracts/ContractDemo.h"
#include "sales/quotations/QuotationDemo.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/DemoReference.h"
#include "support/ScriptedResponder.h"

class DbContractDemo : public DbTest {};

TEST_F(DbContractDemo, TheDemoHasAContractInEachStateOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    for (int run = 0; run < 2; ++run) {
        addDemoReferenceData(owner(), today);
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
        ly::addQuotationDemoData(conn(), today);
        ly::addContractDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ContractType")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_ContractMain")), 3);
    // One contract is unaudited and one is audited and closed, which leaves 3 - 1 - 1 = 1 for the
    // audited, open state.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_ContractMain WHERE Checker = ''")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_ContractMain WHERE Checker <> '' AND Closer <> '' "
                                    "AND CloseDate IS NOT NULL")),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_V_Contract")), 5);
    // The price written for this customer and material must not be doubled by the second round.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList WHERE CusCode = 'C002' AND WareCode = 'IC0007'")), 1);
    const long long ordered = conn()
                                  .scalar(QStringLiteral("SELECT ConTractMainID FROM XS_OrderBillMain "
                                                         "WHERE ConTractMainID <> 0"))
                                  .toLongLong();
    // A missing order would read as 0, and the unaudit below would then be asked about a contract
    // that does not exist.
    ASSERT_NE(ordered, 0);
    ly::SalesOrderContext manager;
    manager.operatorCode = ly::salesDemoLogins().at(1).code;
    manager.operatorName = ly::salesDemoLogins().at(1).name;
    manager.businessDate = today;
    EXPECT_EQ(ly::ContractActions(conn(), manager).unaudit(ordered).message,
              QStringLiteral("该合同已产生订单,不允许弃审!"));
    EXPECT_TRUE(ui.texts().isEmpty());
}
