#include "warehouse/material-issue/MaterialIssueFixture.h"
#include "support/OperatorRights.h"

#include "db/Connection.h"
#include "warehouse/material-issue/MaterialIssueDemo.h"

class DbMaterialIssueDemo : public MaterialIssueDbTest {};

// Made once, from the first audited requisition with something open and
// within the stock: an audited issue of half of each line, and one more.
TEST_F(DbMaterialIssueDemo, TheDemoIssuesAreMadeOnceAndAddUp)
{
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID, Explain) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("004"), QStringLiteral("刘总"), QString(1000, u'1'), QStringLiteral("总经理")});
    grantEveryWarehouse(conn(), QStringLiteral("004")); // the demo's manager, who enters it
    receipt({{"M1", "100"}, {"M2", "3", "A1", "B1"}});
    requisition({{"M1", "1"}}, false);
    const long long req = requisition({{"M1", "40"}, {"M2", "10"}, {"M3", "6"}});
    for (int run = 0; run < 2; ++run)
        ly::addMaterialIssueDemoData(conn(), QDate(2024, 4, 15));
    const auto number = [&](const char *sql) { return conn().scalar(QString::fromUtf8(sql)).toInt(); };
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1204' AND KFChecker <> ''"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1204'"), 2);
    EXPECT_EQ(issued(req, 1), QStringLiteral("21"));
    EXPECT_EQ(issued(req, 2), QStringLiteral("3"));
    EXPECT_EQ(issued(req, 3), QStringLiteral("0"));
    expectConsistent("after the demo");
}
