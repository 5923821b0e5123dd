/*
 * Builds a database with the older purchase type tables, fills it, upgrades it to the current
 * schema and checks what became of the rows. The older schema is derived from the current one,
 * with the category and the invoice's reference taken out.
 */
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// The purchase types as account sets kept them before they had a category,
// and invoices whose purchase type nothing referred to.
const char *kOldPurTypes = R"(table Cg_PurType  采购类型
PurTypeCode  code(20)
PurTypeName  name(40)
primary key (PurTypeCode)
unique (PurTypeName)
)";

constexpr int kBeforeCategories = 44;

class PreviousAccountSchema : public SchemaFolder {
public:
    // Copies the current schema files into a folder of the older version, changing just what the
    // upgrade is about.
    PreviousAccountSchema() : SchemaFolder(kBeforeCategories)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            // The view is left out because it gives a category name, which the old table has no
            // column for.
            if (rel == u"VERSION" || rel.startsWith(u"steps/") || rel == u"views/Cg_V_PurType.sql")
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            // The match is exact, spacing included: if the table file is laid out differently,
            // nothing is replaced and the reference stays.
            if (rel == u"tables/Cg_InvoiceMain.tbl")
                text.replace("PurTypeCode      code(20)  ref Cg_PurType.PurTypeCode", "PurTypeCode      code(20)");
            write(rel, text);
        }
        // Comes after the loop, which also copied the current Cg_PurType.
        table(QStringLiteral("Cg_PurType"), kOldPurTypes);
    }
};

} // namespace

// An upgrade gives the types their category column and the invoices their
// reference: an invoice without a type then holds NULL, one naming a type
// keeps it from deletion.
class DbPurchaseTypeUpgrade : public DbTest {};

TEST_F(DbPurchaseTypeUpgrade, InvoicesKeepTheirTypesAfterTheUpgrade)
{
    // Static, and in this order, because the catalog is loaded from the folder and the old
    // connection is given its address.
    static const PreviousAccountSchema folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    // On the empty database this first upgrade creates the older tables.
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        // The block ends the old connection before the second upgrade starts.
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        old.execute(QStringLiteral("INSERT INTO Cg_PurType (PurTypeCode, PurTypeName) VALUES ('01', '普通采购'), "
                                   "('02', '紧急采购')"));
        // Invoice 2 has an empty type, which no purchase type matches; the upgrade must turn it
        // into NULL.
        old.execute(QStringLiteral("INSERT INTO Cg_InvoiceMain (InvoiceMainID, InvoiceNum, InvoiceDate, PurTypeCode) "
                                   "VALUES (1, 'IV1', '2024-04-01', '01'), (2, 'IV2', '2024-04-02', '')"));
    }
    a.upgradeDatabase(db, Catalog::accountSet());

    Connection c;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE PurTypeCode IS NULL")).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_V_PurType WHERE InOutClassName = ''")).toInt(), 2);
    // Invoice 1 still names 01, so its deletion fails as in use. Nothing names 02, so it goes and
    // one type remains.
    EXPECT_EQ(failureOf([&] { c.execute(QStringLiteral("DELETE FROM Cg_PurType WHERE PurTypeCode = '01'")); }),
              DbError::InUse);
    c.execute(QStringLiteral("DELETE FROM Cg_PurType WHERE PurTypeCode = '02'"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Cg_PurType")).toInt(), 1);
}
