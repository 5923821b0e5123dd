#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Upgrade.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

constexpr int kBeforeCostRecords = 64;

// The purchase grids' number columns as account sets were given them before:
// unsigned, so that no minus reached the lines' checks.
// `type` became `signed` (a price: with 11 integer digits and 4 decimals).
struct OldType {
    const char *grid, *key, *type, *signedType;
};
const OldType kOldTypes[] = {
    {"Cg_InvoiceBill_Pt", "005", "12", "9"}, {"Cg_InvoiceBill_Pt", "006", "10", "5"},
    {"Cg_InvoiceBill_Pt", "007", "11", "8"}, {"Cg_InvoiceBill_Zy", "006", "12", "9"},
    {"Cg_InvoiceBill_Zy", "007", "10", "5"}, {"Cg_InvoiceBill_Zy", "008", "11", "8"},
    {"Cg_InvoiceBill_Zy", "010", "11", "8"}, {"Cg_orderinput", "006", "10", "5"},
    {"Cg_orderinput", "007", "10", "8"},     {"Cg_GoodsInput", "007", "10", "5"},
    {"Cg_GoodsInput", "008", "10", "8"},     {"Cg_GoodsOutput", "007", "10", "5"},
    {"Cg_GoodsOutput", "008", "10", "8"},
};

QByteArray withOldTypes(const QByteArray &tsv)
{
    QList<QByteArray> lines = tsv.split('\n');
    const QList<QByteArray> header = lines.value(0).split('\t');
    const qsizetype type = header.indexOf("Text_Data_Type"), intLength = header.indexOf("Text_Int_Length"),
                    deciLength = header.indexOf("Text_Deci_Length");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> f = lines[i].split('\t');
        if (f.size() < 2)
            continue;
        for (const OldType &o : kOldTypes)
            if (f[0] == o.grid && f[1] == o.key) {
                f[type] = o.type;
                f[intLength] = "0";
                f[deciLength] = "0";
            }
        lines[i] = f.join('\t');
    }
    return lines.join('\n');
}

// The account schema before the latest costs had their record.
class SchemaBeforeCostRecords : public SchemaFolder {
public:
    SchemaBeforeCostRecords() : SchemaFolder(kBeforeCostRecords)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/") || rel == u"tables/Cg_NewInCostSet.tbl")
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            if (rel == u"rows/Xt_Grid.tsv")
                text = withOldTypes(text);
            write(rel, text);
        }
    }
};

} // namespace

class DbPurchaseInvoiceUpgrade : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerPurchaseInvoiceProcedures();
    }
};

// An account set from before: the grids' number columns take the minus
// whatever users did to their widths, and every corrected row is taken over
// again unless a user changed it; the goods invoices already saved become the
// record of their materials' latest costs, in the order of their ids, where
// the cost is still what the latest of them gives.
TEST_F(DbPurchaseInvoiceUpgrade, SignedColumnsAndTheCostRecordOfTheInvoicesSavedBefore)
{
    static const SchemaBeforeCostRecords folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        old.execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = 1500 WHERE Grid_Code = 'Cg_InvoiceBill_Zy' "
                                   "AND ColIndex = '010'"));
        // P1: 1000 pieces a reel, its cost as the invoice 2 left it; P2 one
        // piece a unit, its cost typed since.
        for (const QVariantList &m : {QVariantList{QStringLiteral("P1"), 1000, QStringLiteral("0.012")},
                                      QVariantList{QStringLiteral("P2"), 1, QStringLiteral("7.5")}})
            old.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, PurInvCon1, PurInvCon2, newincost) "
                                       "VALUES (?, ?, ?, 1, ?)"),
                        {m[0], m[0], m[1], m[2]});
        old.execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, InvoiceKind) VALUES "
                                   "(1, 'IV1', '2024-04-01', 0), (2, 'IV2', '2024-04-02', 0), (3, 'IV3', '2024-04-03', 1)"));
        old.execute(QStringLiteral("INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, "
                                   "MoneyBb) VALUES (1, 1, 'P1', 0, 4, 42), (1, 2, 'P2', 0, 2, 10), (2, 1, 'P1', 0, 4, 48), "
                                   "(3, 1, 'P1', 0, -4, -60)"));
    }
    const UpgradeResult r = a.upgradeDatabase(db, Catalog::accountSet());
    EXPECT_EQ(r.editedRows, 0);

    Connection c;
    c.open(p);
    for (const OldType &o : kOldTypes) {
        const RecordSet rs = c.query(QStringLiteral("SELECT Text_Data_Type, Text_Int_Length, Text_Deci_Length FROM Xt_Grid "
                                                    "WHERE Grid_Code = ? AND ColIndex = ?"),
                                     {QString::fromLatin1(o.grid), QString::fromLatin1(o.key)});
        ASSERT_EQ(rs.recordCount(), 1) << o.grid << " " << o.key;
        EXPECT_EQ(rs.text(0, 0).toStdString(), o.signedType) << o.grid << " " << o.key;
        EXPECT_EQ(rs.text(0, 1) + u'/' + rs.text(0, 2),
                  std::string(o.signedType) == "5" ? QStringLiteral("11/4") : QStringLiteral("0/0"))
            << o.grid << " " << o.key;
    }
    const auto recorded = [&](const char *grid, const char *key) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_InstalledRow WHERE TableName = 'Xt_Grid' AND RowKey LIKE ?"),
                        {QStringLiteral("=%1_=%2").arg(QString::fromLatin1(grid).toLower(), QString::fromLatin1(key))})
            .toInt();
    };
    EXPECT_EQ(recorded("Cg_InvoiceBill_Zy", "008"), 1);
    EXPECT_EQ(recorded("Cg_InvoiceBill_Zy", "010"), 0); // its width is the user's
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'Cg_InvoiceBill_Zy' "
                                      "AND ColIndex = '010'"))
                  .toInt(),
              1500);

    const auto cost = [&](const char *m) {
        return Decimal::fromVariant(
                   c.scalar(QStringLiteral("SELECT newincost FROM gy_material WHERE MNumber = ?"), {QString::fromLatin1(m)}))
            .toString()
            .toStdString();
    };
    const auto takeBack = [&](long long invoice) {
        Transaction t(c);
        takeBackLatestCosts(c, invoice);
        t.commit();
    };
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_NewInCostSet")).toInt(), 2);
    takeBack(2);
    EXPECT_EQ(cost("P1"), "0.0105");
    takeBack(1);
    EXPECT_EQ(cost("P1"), "0");
    EXPECT_EQ(cost("P2"), "7.5");
}
