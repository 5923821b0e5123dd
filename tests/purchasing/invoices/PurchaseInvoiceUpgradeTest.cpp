#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/Upgrade.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

constexpr int kBeforeCostRecords = 64;
constexpr int kFirstCostRecords = 65;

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
    SchemaBeforeCostRecords() : SchemaBeforeCostRecords(kBeforeCostRecords) {}

protected:
    // The schema at `version`: from the first record of the latest costs on,
    // their table and the grids' signed number columns are in it.
    explicit SchemaBeforeCostRecords(int version) : SchemaFolder(version)
    {
        const bool before = version < kFirstCostRecords;
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/") || (before && rel == u"tables/Cg_NewInCostSet.tbl"))
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            if (before && rel == u"rows/Xt_Grid.tsv")
                text = withOldTypes(text);
            write(rel, text);
        }
    }
};

// The account schema of the first record of the latest costs.
class SchemaOfFirstCostRecords : public SchemaBeforeCostRecords {
public:
    SchemaOfFirstCostRecords() : SchemaBeforeCostRecords(kFirstCostRecords) {}
};

} // namespace

class DbPurchaseInvoiceUpgrade : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerPurchaseInvoiceProcedures();
    }

    // A set made with the schema `old`, holding the rows `rows` wrote as the
    // program of that schema wrote them, then upgraded to the current one.
    ConnectionParams upgradedSet(const Catalog &old, const std::vector<const char *> &rows)
    {
        const QString db = scratchDatabase();
        Admin a = admin();
        a.createEmptyDatabase(db);
        a.upgradeDatabase(db, old);
        ConnectionParams p = params();
        p.database = a.databaseName(db);
        {
            Connection c;
            c.open(p);
            c.setCatalog(&old);
            for (const char *sql : rows)
                c.execute(QString::fromUtf8(sql));
        }
        a.upgradeDatabase(db, Catalog::accountSet());
        return p;
    }
    // The records of the latest costs in the order of their settings per
    // material: "material invoice set replaced", joined by " | ".
    static QString records(Connection &c)
    {
        QStringList out;
        const RecordSet rs = c.query(QStringLiteral("SELECT MNumber, InvoiceMainID, SetCost, ReplacedCost FROM "
                                                    "Cg_NewInCostSet ORDER BY MNumber, SetID"));
        for (int row = 0; row < rs.recordCount(); ++row)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs.text(row, 0).trimmed())
                       .arg(rs.toInt64(row, 1))
                       .arg(rs.dec(row, 2).toString(), rs.dec(row, 3).toString());
        return out.join(QStringLiteral(" | "));
    }
    // The materials' latest costs: "material cost", joined by " | ".
    static QString costs(Connection &c)
    {
        QStringList out;
        const RecordSet rs = c.query(QStringLiteral("SELECT MNumber, newincost FROM gy_material ORDER BY MNumber"));
        for (int row = 0; row < rs.recordCount(); ++row)
            out << rs.text(row, 0).trimmed() + u' ' + rs.dec(row, 1).toString();
        return out.join(QStringLiteral(" | "));
    }
    // Deletes of invoices through their store, each followed by the costs
    // it leaves.
    struct Delete {
        long long invoice;
        const char *costs;
    };
    static void expectDeletes(Connection &c, const std::vector<Delete> &deletes)
    {
        PurchaseInvoiceStore store(c, PurchaseInvoiceContext{});
        for (const Delete &d : deletes) {
            SCOPED_TRACE(d.invoice);
            const BillOutcome o = store.remove(d.invoice);
            ASSERT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(costs(c).toStdString(), d.costs);
        }
    }
};

namespace {

// P002 is four reels a piece: invoice C (id 1) at 10.5 a reel set its cost to
// 42, D (id 2) at 12 to 48, then C edited to 11 (44 on its line now) set it
// to 44, the program before the record taking the invoice saved last.
const std::vector<const char *> kEditedOlderInvoice = {
    "INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, InvoiceKind, KjYear, Period) VALUES "
    "(1, 'C', '2024-04-01', 0, 2024, 4), (2, 'D', '2024-04-02', 0, 2024, 4)",
    "INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, MoneyBb) VALUES "
    "(1, 1, 'P002', 0, 4, 44), (2, 1, 'P002', 0, 4, 48)",
};

std::vector<const char *> operator+(std::vector<const char *> a, const std::vector<const char *> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// A set of the program before the record: the invoice whose cost a material
// holds is the latest to have set it, whatever its id, the others under it;
// a cost typed since (P003, one piece a unit: C gives it 5) stands.
TEST_F(DbPurchaseInvoiceUpgrade, TheInvoiceWhoseCostAMaterialHoldsSetItLast)
{
    static const SchemaBeforeCostRecords folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = upgradedSet(
        previous, std::vector<const char *>{
                      "INSERT INTO gy_material (MNumber, model, PurInvCon1, PurInvCon2, newincost) VALUES "
                      "('P002', 'P002', 1, 4, 44), ('P003', 'P003', 1, 1, 7.5)",
                  } + kEditedOlderInvoice +
                      std::vector<const char *>{"INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, "
                                                "IsCharge, Quantity, MoneyBb) VALUES (1, 2, 'P003', 0, 2, 10)"});
    Connection c;
    c.open(p);
    EXPECT_EQ(records(c).toStdString(), "P002 2 48 0 | P002 1 44 48");
    expectDeletes(c, {{1, "P002 48 | P003 7.5"}, {2, "P002 0 | P003 7.5"}});
}

// A set the first record left short, used since: the next step puts the
// invoices it left out under the material's settings, as the record is made
// now. P001 (one piece a unit): A (id 4) at 10 and B (id 5) at 20, A edited
// last, then E (id 6) at 30 saved with its record; P004: X (id 7) at 5 and
// Y (id 8) at 6, recorded then, its cost typed in the material window since
// and typed back to 6, which took its records out.
TEST_F(DbPurchaseInvoiceUpgrade, ASetOfTheFirstRecordGetsTheInvoicesItLeftOut)
{
    static const SchemaOfFirstCostRecords folder;
    static const Catalog first = folder.load();
    const ConnectionParams p = upgradedSet(
        first, std::vector<const char *>{
                   "INSERT INTO gy_material (MNumber, model, PurInvCon1, PurInvCon2, newincost) VALUES "
                   "('P001', 'P001', 1, 1, 30), ('P002', 'P002', 1, 4, 44), ('P004', 'P004', 1, 1, 6)",
                   "INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, InvoiceKind, KjYear, Period) "
                   "VALUES (4, 'A', '2024-04-01', 0, 2024, 4), (5, 'B', '2024-04-02', 0, 2024, 4), "
                   "(6, 'E', '2024-05-02', 0, 2024, 5), (7, 'X', '2024-04-01', 0, 2024, 4), "
                   "(8, 'Y', '2024-04-02', 0, 2024, 4)",
                   "INSERT INTO Cg_InvoiceSub (InvoiceMainID, InvoiceSubID, Mnumber, IsCharge, Quantity, MoneyBb) "
                   "VALUES (4, 1, 'P001', 0, 1, 10), (5, 1, 'P001', 0, 1, 20), (6, 1, 'P001', 0, 1, 30), "
                   "(7, 1, 'P004', 0, 1, 5), (8, 1, 'P004', 0, 1, 6)",
                   "INSERT INTO Cg_NewInCostSet (SetID, MNumber, InvoiceMainID, SetCost, ReplacedCost) "
                   "VALUES (3, 'P001', 6, 30, 10)",
               } + kEditedOlderInvoice);
    Connection c;
    c.open(p);
    EXPECT_EQ(records(c).toStdString(), "P001 5 20 0 | P001 4 10 20 | P001 6 30 10 | P002 2 48 0 | P002 1 44 48");
    expectDeletes(c, {{1, "P001 30 | P002 48 | P004 6"},
                      {6, "P001 10 | P002 48 | P004 6"},
                      {4, "P001 20 | P002 48 | P004 6"},
                      {2, "P001 20 | P002 0 | P004 6"},
                      {8, "P001 20 | P002 0 | P004 6"},
                      {5, "P001 0 | P002 0 | P004 6"}});
}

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
