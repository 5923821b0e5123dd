/*
 * Builds an account database from a schema without the plan header's version column, puts one plan
 * into it with plain SQL, upgrades it to the current account schema and then drives the plan store
 * on the result. One catalog, loaded from the changed schema folder, both creates the old tables
 * and serves the first connection. That connection lives in its own block, so it is gone before
 * the upgrade starts. A second connection does the later loading, saving and checking.
 */
#include "app/AdminSteps.h"
#include "core/DocumentFailure.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "purchasing/plans/PurchasePlanStore.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

constexpr int kBeforePlanVersions = 74;

// The account schema as it was before the plan headers carried a row
// version: the same files without Cg_PurPlanMain's `versioned`.
class PlansBeforeVersions : public SchemaFolder {
public:
    PlansBeforeVersions() : SchemaFolder(kBeforePlanVersions)
    {
        const QString root = QStringLiteral(":/schema/account");
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            // The + 1 also drops the slash after the root:
            // ":/schema/account/tables/Cg_PurPlanMain.tbl" becomes "tables/Cg_PurPlanMain.tbl",
            // the form the comparisons below and write() work with.
            const QString rel = path.mid(root.size() + 1);
            // A new database runs no step, whatever its version.
            if (rel == u"VERSION" || rel.startsWith(u"steps/"))
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            // With a newline on both sides only a line that is exactly "versioned" goes. If none
            // matched, the check on the loaded catalog at the start of the test would stop it.
            if (rel == u"tables/Cg_PurPlanMain.tbl")
                text.replace("\nversioned\n", "\n");
            write(rel, text);
        }
    }
};

PurchasePlanContext planContext()
{
    return {QStringLiteral("001"), QStringLiteral("张经理"), QDate(2024, 4, 15), 4};
}

} // namespace

class DbPurchasePlanUpgrade : public DbTest {};

// An account set made before holds a plan without a version. Upgraded, the
// header gets its RowVer at 0, and the plan loads and saves; a copy loaded
// before that save is refused.
TEST_F(DbPurchasePlanUpgrade, PlansOfAnOlderAccountSetGetAVersionAndStillLoadAndSave)
{
    // The catalog is read from the folder, so the folder comes first. Both are static and so
    // outlive the connection that is handed a pointer to the catalog.
    static const PlansBeforeVersions folder;
    static const Catalog previous = folder.load();
    ASSERT_FALSE(previous.table(u"Cg_PurPlanMain")->versioned);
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
        ensureAccountingCalendar(old, 2024);
        old.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, ispurchase) VALUES ('P001', 'LM358DR', 1)"));
        old.execute(QStringLiteral("INSERT INTO Cg_PurPlanMain (PurPlanMainID, PurPlanNum, PurPlanDate, KjYear, Period, "
                                   "PurPlanType, Maker) VALUES (1, 'CJH0001', ?, 2024, 4, '手工录入', '张经理')"),
                     {QDate(2024, 4, 10)});
        old.execute(QStringLiteral("INSERT INTO Cg_PurPlanSub (PurPlanMainID, PurPlanSubID, MNumber, Quantity) "
                                   "VALUES (1, 1, 'P001', 2)"));
    }
    a.upgradeDatabase(db, Catalog::accountSet());

    Connection c;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT RowVer FROM Cg_PurPlanMain WHERE PurPlanMainID = 1")).toLongLong(), 0);
    PurchasePlanStore store(c, planContext());
    std::optional<PurchasePlanDraft> loaded = store.load(1);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rowVersion, 0);
    EXPECT_EQ(loaded->header.t(PpFieldNumber), QStringLiteral("CJH0001"));
    ASSERT_EQ(loaded->lines.size(), 1);
    // This copy keeps version 0 and quantity 2 while the save below moves the stored row on.
    PurchasePlanDraft stale = *loaded;

    loaded->lines[0].setCell(u"005", QStringLiteral("5"));
    const BillOutcome saved = store.save(*loaded, SaveMode::Edit);
    ASSERT_TRUE(saved) << saved.message.toStdString();
    EXPECT_EQ(loaded->rowVersion,
              c.scalar(QStringLiteral("SELECT RowVer FROM Cg_PurPlanMain WHERE PurPlanMainID = 1")).toLongLong());

    stale.lines[0].setCell(u"005", QStringLiteral("9"));
    EXPECT_EQ(store.save(stale, SaveMode::Edit).message, kDocumentChangedMessage);
    // The first save's 5 stands; the refused draft's 9 must not have reached the lines either.
    EXPECT_EQ(Decimal::fromVariant(c.scalar(QStringLiteral("SELECT Quantity FROM Cg_PurPlanSub WHERE PurPlanMainID = 1"))),
              Decimal(5));
}
