#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "core/Password.h"
#include "core/PeriodChecks.h"
#include "core/Rights.h"
#include "sales/orders/SalesOrderDemo.h"
#include "sales/orders/SalesOrderPrints.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

class DbSalesOrderDemo : public DbTest {};

TEST_F(DbSalesOrderDemo, TheDemoHasOrdersInEveryStateAndTheirPeopleOnce)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 6, 3);
    // The demo steps in the admin command's order, twice.
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addSalesOrderDemoData(owner(), today);
    }
    const auto number = [&](const QString &sql) { return conn().scalar(sql).toInt(); };
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain")), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '' AND caigouhuifu = 0")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '' AND caigouhuifu = 1")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Checker = '刘总' AND Closer = ''")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Closer = '刘总'")), 1);
    // Two lines of the partly delivered order, by its two audited deliveries.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub WHERE ConsignQuantity > 0")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE Checker = '' AND BillType = 0")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE Checker = '刘总' AND BillType = 0")), 2);
    // Two returns of the partly delivered order's delivery, one audited.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE BillType = 1")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE BillType = 1 AND Checker = '刘总'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub WHERE SourceConsignMainID IS NOT NULL")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillMain WHERE ReceiveFlag = 1")), 1);
    // The order's delivered totals are the sums of its audited deliveries less its audited returns.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub o WHERE o.ConsignQuantity <> "
                                    "COALESCE((SELECT SUM(s.quantity) FROM Xs_ConsignBillSub s "
                                    "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
                                    "WHERE m.Checker <> '' AND m.OrderBillMainID = o.OrderBillMainId "
                                    "AND s.OrderBillSubId = o.OrderBillSubId), 0)")),
              0);
    // An invoice of each kind, two blue ones audited (an ordinary one and a
    // special one) and a red ordinary one of the audited return; invoiced
    // totals are the sums of audited invoices.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain")), 6);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain WHERE Checker = '刘总'")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain WHERE Checker = '刘总' AND ReturnFlag = 1")),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub s JOIN Xs_ConsignBillMain m "
                                    "ON m.ConsignBillMainID = s.ConsignBillMainID "
                                    "WHERE m.BillType = 1 AND m.Checker = '刘总' AND s.InvQuantity = s.quantity "
                                    "AND s.quantity < 0")),
              1);
    for (const auto &[type, red] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
        EXPECT_EQ(conn()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain WHERE InvoiceType = ? "
                                             "AND ReturnFlag = ?"),
                              {type, red})
                      .toInt(),
                  type == 0 ? 2 : 1)
            << type << red;
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_InvoiceBillMain WHERE ReturnFlag = 1 AND NowValue < 0")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_ConsignBillSub s WHERE s.InvQuantity <> "
                                    "COALESCE((SELECT SUM(l.Quantity) FROM Xs_Invoice_Consign l "
                                    "JOIN Xs_InvoiceBillMain m ON m.InvoiceBillMainID = l.InvoiceBillMainID "
                                    "WHERE m.Checker <> '' AND l.ConsignBillMainID = s.ConsignBillMainID "
                                    "AND l.ConsignBillSubID = s.ConsignBillSubID), 0)")),
              0);
    // IC0007: 200 and 50 invoiced, 20 of them taken back by the red invoice.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillSub WHERE InvoiceQuantity = 230")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM XS_OrderBillMain WHERE Maker = '张丽'")), 5);
    EXPECT_GT(number(QStringLiteral("SELECT COUNT(*) FROM Xs_PriceList")), 0);

    for (const ly::SalesDemoLogin &login : ly::salesDemoLogins()) {
        const QString stored =
            owner().scalar(QStringLiteral("SELECT czmm FROM Gy_Czygl WHERE czybm = ?"), {login.code}).toString();
        EXPECT_TRUE(ly::VerifyPassword(login.password, stored)) << login.code.toStdString();
    }
    const auto granted = [&](const char *right, const QString &op) {
        return ly::CheckRightNoLog(QString::fromLatin1(right), op, ly::RightCheckAndLog, true, false, conn());
    };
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

    // The operators are staff of their departments: the salesperson of sales
    // (1), the buyer of purchasing (2), the manager of neither.
    EXPECT_EQ(ly::readOperatorDept(conn(), salesperson), ly::kSalesDept);
    EXPECT_EQ(ly::readOperatorDept(conn(), buyer), ly::kBuyerDept);
    EXPECT_EQ(ly::readOperatorDept(conn(), manager), 3);
    // Every order names its department, salesperson, terms, transport and
    // collection; the demo's customers belong to the salesperson.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Xs_V_OrderBill WHERE DeptName = '销售部' AND PersonName = '张丽' "
                                    "AND PayName = '月结30天' AND TransferWayName = '快递' AND ShouKuanName = '电汇'")),
              number(QStringLiteral("SELECT COUNT(*) FROM Xs_V_OrderBill")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM Gy_Customer WHERE CusCode IN ('C001', 'C002', 'C003') "
                                    "AND PersonCode = '002' AND DeptCode = '01'")),
              3);
    // A contact the prints find.
    const QString contact =
        conn().scalar(QStringLiteral("SELECT MAX(linkmanName) FROM XS_OrderBillMain WHERE CusCode = 'C001'")).toString();
    const auto found = ly::findPrintContact(conn(), QStringLiteral("C001"), contact);
    ASSERT_TRUE(found) << contact.toStdString();
    EXPECT_FALSE(found->tel.isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty());

    // The set works on the day it is made: its calendar covers this year and
    // the next, the login period is the first one the warehouse has open (the
    // material receipt and the settlements open), and earlier days are closed.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE KjYear IN (2024, 2025)")), 24);
    EXPECT_TRUE(ly::CheckLoginPeriod(conn(), 2024, 6));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(number(QStringLiteral("SELECT Period FROM gy_kjrlb WHERE BeginFlag = 1")), 6);
    EXPECT_TRUE(ly::CheckStockPeriod(conn(), today).isOpen());
    EXPECT_TRUE(ly::CheckSalesPeriod(conn(), today).isOpen());
    // Every material's units are codes of the unit table, with their names.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM gy_material m WHERE NOT EXISTS (SELECT 1 FROM Gy_UnitSet u "
                                    "WHERE u.UnitCode = m.saleunit AND u.UnitName = m.saleunitname) "
                                    "OR m.primaryunit IS NULL OR m.purunit IS NULL")),
              0);
    // Prices of components keep their fractions of a cent.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE ItemCode = 'cwdjxsws'")).toString(),
              QStringLiteral("6"));
}
