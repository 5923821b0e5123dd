/*
 * Seeds the demo data twice into a test database, then checks the result through SQL counts,
 * password verification and rights lookups. The counts come first, then the logins, then what each
 * role may do. All of them read the state left by the second seeding run.
 */
#include "app/AdminSteps.h"
#include "common/Password.h"
#include "common/Rights.h"
#include "sales/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

class DbSalesOrderDemo : public DbTest {};

TEST_F(DbSalesOrderDemo, TheDemoHasOrdersInEveryStateAndTheirPeopleOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // The second pass proves that seeding is repeatable: if it inserted the orders again, the
    // total below would be 10 instead of 5.
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(conn(), today);
        ly::addSalesOrderDemoData(conn(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain")), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '' AND caigouhuifu = 0")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '' AND caigouhuifu = 1")), 1);
    // Approved but not closed; with the neighbouring state counts this gives 1 + 1 + 2 + 1 = 5,
    // matching the total.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '刘总' AND Closer = ''")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Closer = '刘总'")), 1);
    // Counts order lines, not orders, so a second line with a consigned quantity would fail this
    // even within the same order.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub WHERE ConsignQuantity > 0")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Maker = '张丽'")), 5);
    EXPECT_GT(number(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), 0);

    for (const ly::SalesDemoLogin &login : ly::salesDemoLogins()) {
        const QString stored =
            conn().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {login.code}).toString();
        EXPECT_TRUE(ly::VerifyPassword(login.password, stored)) << login.code.toStdString();
    }
    const auto granted = [&](const char *right, const QString &op) {
        return ly::CheckRightNoLog(QString::fromLatin1(right), op, ly::RightCheckAndLog, true, false, conn());
    };
    // Roles are picked by list position, so reordering either login list changes which operator is
    // tested as which role.
    const QString salesperson = ly::demoLogins().at(1).code;
    const QString buyer = ly::salesDemoLogins().at(0).code;
    const QString manager = ly::salesDemoLogins().at(1).code;
    for (const QString &op : {salesperson, buyer, manager})
        EXPECT_TRUE(granted("Xs_O_OrderBillEdit", op)) << op.toStdString();
    for (const char *right : {"Xs_O_OrderBillCheck", "Xs_O_OrderBillClose"}) {
        EXPECT_FALSE(granted(right, salesperson)) << right;
        EXPECT_FALSE(granted(right, buyer)) << right;
        EXPECT_TRUE(granted(right, manager)) << right;
    }
    EXPECT_TRUE(ui.messages().isEmpty());
}
