/*
 * Runs the demo-data builder twice against one settled and one open invoice, then counts table
 * rows to check what the two runs left.
 */
#include "app/MaterialReceiptDemo.h"
#include "support/OperatorRights.h"

#include "db/Connection.h"
#include "settlement/SettlementFixture.h"

class DbMaterialReceiptDemo : public SettlementDbTest {};

// Made once, from the first open invoice, and stamping it; a settled invoice
// is passed over.
TEST_F(DbMaterialReceiptDemo, TheDemoReceiptIsCopiedOnceFromAnOpenInvoice)
{
    const long long settled = invoice({{QStringLiteral("P001"), "2", "4"}});
    // Settled before the open invoice exists, so taking the earliest invoice without looking at
    // BanlanceDate would pick the wrong one.
    conn().execute(QStringLiteral("UPDATE Cg_InvoiceMain SET BanlanceDate = ? WHERE InvoiceMainID = ?"),
                   {QDate(2024, 4, 2), settled});
    const long long open = invoice({{QStringLiteral("P001"), "5", "10"}, {QStringLiteral("P002"), "1", "3"}});
    owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('004', '刘总', ?)"),
                    {QString(1000, u'1')});
    grantEveryWarehouse(conn(), QStringLiteral("004")); // the demo's manager, who enters it
    for (int run = 0; run < 2; ++run)
        ly::addMaterialReceiptDemoData(conn(), QDate(2024, 4, 15));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 1);
    // The join gives one row per receipt line, so 2 means both lines of the open invoice were
    // copied; a second copy would make it 4.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain m JOIN Gy_InoutSub s ON s.InOutMainID = m.InOutMainID "
                                   "WHERE m.BillCode = '1212' AND m.InvoiceID = ? AND m.Maker = '刘总'"),
                    {open}),
              2);
    // Period 4 matches the April date passed to both runs.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE InvoiceMainID = ? AND BanlanPeriod = 4"), {open}),
              1);
    // Neither run may leave a row in Kf_NowQuan.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kf_NowQuan")), 0);
}
