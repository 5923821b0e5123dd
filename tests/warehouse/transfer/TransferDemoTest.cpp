#include "warehouse/no-source/NoSourceFixture.h"
#include "support/OperatorRights.h"

#include "db/Connection.h"
#include "warehouse/transfer/TransferDemo.h"

class DbTransferDemo : public NoSourceDbTest {};

// Made once, from the stock the sending warehouse holds, and adding up.
TEST_F(DbTransferDemo, TheDemoTransferIsMadeOnceAndAddsUp)
{
    receipt({{"M1", "40", "A1"}});
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('004', '刘总', ?)"),
                    {QString(1000, u'1')});
    grantEveryWarehouse(conn(), QStringLiteral("004")); // the demo's manager, who enters it
    for (int run = 0; run < 2; ++run)
        ly::addTransferDemoData(conn(), QDate(2024, 4, 15));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_MoveMain")).toInt(), 1);
    EXPECT_EQ(stock("M1", "A1", "", "01"), QStringLiteral("30"));
    EXPECT_EQ(stock("M1", "", "", "02"), QStringLiteral("10"));
    expectDocumentsAddUp("after the demo");
}
