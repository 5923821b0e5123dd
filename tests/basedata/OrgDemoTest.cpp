/*
 * Loads the organisation demo rows twice beside two operators, then reads them back through the
 * department and warehouse readers.
 */
#include "basedata/DepartmentAccess.h"
#include "basedata/OrgDemo.h"
#include "basedata/WarehouseAccess.h"

#include "support/DbTest.h"

using namespace ly;

class DbOrgDemo : public DbTest {};

TEST_F(DbOrgDemo, RowsServeTheReadersAndRepeatHarmlessly)
{
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "001"}, {"czymc", QString::fromUtf8("系统管理员")}});
    owner().insertRow(QStringLiteral("Gy_Czygl"), {{"czybm", "002"}, {"czymc", QString::fromUtf8("张丽")}});
    addOrgDemoData(conn());
    const auto count = [&](const char *table) {
        return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    };
    // Taken between the two runs, so a second run that inserted its rows again would raise either
    // number; the totals themselves are not fixed here.
    const int departments = count("Gy_Department"), rights = count("gy_whlimit");
    addOrgDemoData(conn());
    EXPECT_EQ(count("Gy_Department"), departments);
    EXPECT_EQ(count("gy_whlimit"), rights);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Department WHERE CodeLevel = 2")).toInt(), 2);

    EXPECT_EQ(FirstSalesDepartment(conn())->code, QStringLiteral("01"));
    const WarehouseAccess access(conn());
    EXPECT_TRUE(access.warehouse(QStringLiteral("001"))->planPrice());
    EXPECT_TRUE(access.warehouse(QStringLiteral("002"))->areaManaged);
    // The operators differ on purpose: 001 reaches two warehouses and 002 one, so a reader that
    // ignored the operator code would fail one line.
    EXPECT_EQ(access.operatorWarehouses(QStringLiteral("001")).size(), 2);
    EXPECT_EQ(access.operatorWarehouses(QStringLiteral("002")).size(), 1);
    // Lower bounds only, so further rows do no harm.
    EXPECT_GE(count("Gy_TransferCompany"), 3);
    EXPECT_GE(count("Gy_Paycon"), 3);
}
