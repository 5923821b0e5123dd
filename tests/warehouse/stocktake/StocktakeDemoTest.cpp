#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderDemo.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"
#include "warehouse/no-source/NoSourceDemo.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/stocktake/Stocktake.h"
#include "warehouse/stocktake/StocktakeDemo.h"

#include <map>

class DbStocktakeDemo : public DbTest {};

// Made once: a whole-warehouse count left saved and a posted count of one
// material; the stock kept equals what the stock rebuild makes of the
// documents, and no count holds the warehouse frozen.
TEST_F(DbStocktakeDemo, TheDemoStocktakesAreMadeOnceAndTheStockStillAddsUp)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 1, 10);
    for (int run = 0; run < 2; ++run) {
        ly::addDemoData(owner(), today);
        ly::addClassificationDemoData(conn());
        ly::addSalesDemoReferenceData(owner());
        ly::addOrgDemoData(conn());
        ly::addMaterialDemoData(conn());
        ly::addCodeTableDemoData(conn());
        ly::addCustomerDemoData(conn());
        ly::addNoSourceDemoData(conn(), today);
        ly::addStocktakeDemoData(conn(), today);
    }
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM Kf_InventoryMain WHERE ChalkitupMan = '' AND actstate = 0"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Kf_InventoryMain WHERE ChalkitupMan <> ''"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain m JOIN Kf_InventoryMain h ON h.InMainId = m.InOutMainID "
                     "WHERE m.OperType = '盘盈入库'"),
              1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM gy_warehouse WHERE freezeflag <> 0"), 0);

    const auto stock = [&] {
        std::map<QString, QString> s;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (!rs.dec(u"EndQuan").isZero())
                s[rs.trimmed(u"WhCode") + u'|' + rs.trimmed(u"MArea") + u'|' + rs.trimmed(u"MNumber") + u'|' +
                  rs.trimmed(u"BatchNum")] = rs.dec(u"EndQuan").toString();
        return s;
    };
    const std::map<QString, QString> kept = stock();
    ly::Transaction t(conn());
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
    EXPECT_EQ(stock(), kept);
    t.rollback();
}

// Book stock reads its eleven columns from the stock view.
TEST_F(DbStocktakeDemo, TheStockViewCarriesTheColumnsBookStockReads)
{
    const ly::RecordSet rs = conn().query(QStringLiteral("SELECT whcode, marea, mareaname, mnumber, mname, model, "
                                                         "PrimaryUnitName, planprice, batchnum, ispcgl, endquan "
                                                         "FROM kf_v_nowquan WHERE 1 = 0"));
    EXPECT_EQ(rs.fieldCount(), 11);
}

// The demo's stocked components (IC0001 to IC0010) each belong to a stock
// class at the end of the class tree, so that the stocktake's picker and the
// summaries' class conditions find them; run twice, nothing changes.
TEST_F(DbStocktakeDemo, TheDemoComponentsCarryAStockClass)
{
    ly::ScriptedResponder ui;
    const QDate today(2024, 1, 10);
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
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM gy_material m JOIN Kf_InvSort s ON s.InvSortCode = m.invsortcode "
                     "WHERE m.MNumber LIKE 'IC%' AND s.EndFlag = 1"),
              10);
    EXPECT_EQ(number("SELECT COUNT(*) FROM gy_material WHERE MNumber LIKE 'IC%' AND invsortcode LIKE '0102%'"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Kf_InvSort WHERE InvSortCode = '0104'"), 1);
}
