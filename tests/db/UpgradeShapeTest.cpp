#include "db/Admin.h"
#include "db/Catalog.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"
#include "support/SchemaShape.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using ly::Catalog;
using ly::Connection;

namespace {

// The index lines an older program's tables lacked: before them each of
// these foreign keys had an index of its own (and the batches an index of
// their three codes alone), which sets made then still hold.
const QMap<QString, QList<QByteArray>> kLaterIndexes{
    {QStringLiteral("tables/Xs_ConsignBillMain.tbl"),
     {"index (cusCode, ConsignDate, ConsignCode)", "index (deptCode, ConsignDate, ConsignCode)",
      "index (personCode, ConsignDate, ConsignCode)", "index (storagecode, ConsignDate, ConsignCode)"}},
    {QStringLiteral("tables/XS_OrderBillMain.tbl"), {"index (CusCode, OrderBillMainId)", "index (PersonCode, Xs_ck)"}},
    {QStringLiteral("tables/XS_QuotationMain.tbl"), {"index (CusCode, QuotationDate)", "index (PersonCode, QuotationDate)"}},
    {QStringLiteral("tables/Cg_BaojiaBill.tbl"), {"index (MNumber, BaojiaDate)"}},
    {QStringLiteral("tables/Gy_InoutSub.tbl"), {"index (MNumber, InOutMainID)"}},
    {QStringLiteral("tables/KF_Batch.tbl"), {"index (WhCode, MNumber, BatchNum, isqc, FatherTableNum, SubTableNum)"}},
};

// The account schema one version back, its tables as a set made before
// those indexes has them.
class BeforeLaterIndexes : public SchemaFolder {
public:
    BeforeLaterIndexes() : SchemaFolder(Catalog::accountSet().version() - 1)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/"))
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QList<QByteArray> lines = f.readAll().split('\n');
            for (QByteArray &line : lines)
                for (const QByteArray &later : kLaterIndexes.value(rel))
                    if (line.startsWith(later))
                        line = later.startsWith("index (WhCode, MNumber, BatchNum") ? "index (WhCode, MNumber, BatchNum)"
                                                                                    : QByteArray();
            write(rel, lines.join('\n'));
        }
    }
};

QStringList indexesOf(Connection &c, const QString &table)
{
    QStringList out;
    for (const QString &line : schemaShape(c))
        if (line.startsWith(QStringLiteral("index %1 ").arg(c.engine() == ly::Engine::PostgreSQL ? table : table.toLower()),
                            Qt::CaseInsensitive))
            out << line.section(u' ', 2, 2);
    return out;
}

} // namespace

class DbUpgradeShape : public DbTest {};

// A set made before the later indexes, upgraded, holds what a set made now
// holds, object by object: the single-column indexes it kept are dropped,
// and an index someone else made (even one named like ours over other
// columns, or a unique one named as ours would be) stays.
TEST_F(DbUpgradeShape, AnUpgradedSetHasTheShapeOfAFreshOne)
{
    const BeforeLaterIndexes before;
    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, before.load());
    Connection old;
    old.open(a.params(a.databaseName(db), true));
    const QStringList kept{QStringLiteral("ix_xs_consignbillmain_cuscode"), QStringLiteral("ix_xs_consignbillmain_deptcode"),
                           QStringLiteral("ix_xs_consignbillmain_personcode"),
                           QStringLiteral("ix_xs_consignbillmain_storagecode")};
    for (const QString &ix : kept)
        EXPECT_TRUE(indexesOf(old, QStringLiteral("xs_consignbillmain")).contains(ix)) << ix.toStdString();
    old.executeDirect(QStringLiteral("CREATE INDEX theirs_consign_customer ON Xs_ConsignBillMain (cusCode, Remark)"));
    old.executeDirect(QStringLiteral("CREATE INDEX ix_xs_consignbillmain_remark ON Xs_ConsignBillMain (cusCode)"));
    // A unique index holds a rule, whatever its name says: never ours to drop.
    const QString unique = QStringLiteral("ix_xs_consignbillmain_consignbillmainid_remark");
    old.executeDirect(
        QStringLiteral("CREATE UNIQUE INDEX %1 ON Xs_ConsignBillMain (ConsignBillMainID, Remark)").arg(unique));

    QStringList said;
    a.setProgress([&](const QString &line) { said << line; });
    const ly::UpgradeResult r = a.upgradeDatabase(db, Catalog::accountSet());
    QStringList dropped = r.droppedIndexes;
    dropped.sort();
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("ix_cg_baojiabill_mnumber"), QStringLiteral("ix_gy_inoutsub_mnumber"),
                                    QStringLiteral("ix_kf_batch_whcode_mnumber_batchnum")} +
                        kept +
                        QStringList{QStringLiteral("ix_xs_orderbillmain_cuscode"), QStringLiteral("ix_xs_orderbillmain_personcode"),
                                    QStringLiteral("ix_xs_quotationmain_cuscode"), QStringLiteral("ix_xs_quotationmain_personcode")}));
    EXPECT_TRUE(said.contains(QStringLiteral("数据库 %1：删除了本版不再有的旧索引：%2。")
                                  .arg(a.databaseName(db), r.droppedIndexes.join(QStringLiteral("，")))))
        << said.join(u'\n').toStdString();

    Connection fresh;
    fresh.open(a.params(params().database, true));
    const QStringList difference = shapeDifference(schemaShape(old), schemaShape(fresh), QStringLiteral("upgraded"),
                                             QStringLiteral("fresh"));
    // Only the three indexes made by someone else (on SQLite each an object
    // and an index of its table).
    const QString all = difference.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("theirs_consign_customer")) &&
                all.contains(QStringLiteral("ix_xs_consignbillmain_remark")) && all.contains(unique))
        << all.toStdString();
    for (const QString &line : std::as_const(difference))
        EXPECT_TRUE(line.startsWith(QStringLiteral("only upgraded: ")) &&
                    (line.contains(QStringLiteral(" theirs_consign_customer ")) ||
                     line.contains(QStringLiteral(" ix_xs_consignbillmain_remark ")) ||
                     line.contains(u' ' + unique + u' ')))
            << line.toStdString();

    // Nothing more to drop the next time.
    EXPECT_TRUE(a.upgradeDatabase(db, Catalog::accountSet()).droppedIndexes.isEmpty());
    old.close();
    a.dropDatabase(db);
}
