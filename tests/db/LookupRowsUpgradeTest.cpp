#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <algorithm>
#include <iterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

constexpr int kBeforeOwnLookups = 69;

const char *kNewLookups[] = {"Cg_CZ_OpenPlan",  "KF_ActiveMaterial",    "KF_GoodsMaterial",
                             "Xs_CZ_SalesDept", "Cg_CZ_ActiveSupplier", "KF_AreaWarehouse"};
const QByteArray kPlanCheck = "SELECT PurPlanMainID, PurPlanNum FROM Cg_PurPlanMain WHERE PurPlanNum = @";

// The account schema as it installed the lookups before the fields that
// listed rows they refuse had lookups of their own: a few of its rows.
class LookupsBefore : public SchemaFolder {
public:
    LookupsBefore() : SchemaFolder(kBeforeOwnLookups)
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
            QList<QByteArray> kept;
            for (QByteArray &line : lines) {
                if (rel == u"rows/Xt_tyhelp.tsv" &&
                    std::any_of(std::begin(kNewLookups), std::end(kNewLookups),
                                [&](const char *code) { return line.startsWith(QByteArray(code) + '\t'); }))
                    continue;
                if (rel == u"rows/Xt_text_input.tsv") {
                    if (line.startsWith("Tr_RoadLading\t3\t"))
                        line.replace("\tKF_ActiveMaterial\t", "\tKF_Material\t");
                    if (line.startsWith("Cg_orderinput\t2\t") || line.startsWith("Cg_GoodsInput\t2\t")) {
                        QList<QByteArray> cols = line.split('\t');
                        cols[cols.size() - 4] = "Cg_CZ_PurPlan";
                        cols[cols.size() - 3] = kPlanCheck;
                        cols[cols.size() - 2] = "此采购计划不存在!";
                        line = cols.join('\t');
                    }
                }
                if (rel == u"rows/Xt_Grid.tsv") {
                    if (line.startsWith("KF_FrmPDD\t001\t"))
                        line.replace("\tKF_ActiveMaterial\t", "\tKF_Material\t");
                    if (line.startsWith("Xs_P_WarePlan\t001\t"))
                        line.replace("\tXs_CZ_SalesDept\t", "\tGy_Department\t");
                }
                kept << line;
            }
            write(rel, kept.join('\n'));
        }
    }
};

class DbLookupRowsUpgrade : public DbTest {};

} // namespace

// An account set made before gets the new lookups, its fields the lookups
// and checks of what they take, and its grid columns their lookups even
// where a user saved the column's width, which stays his.
TEST_F(DbLookupRowsUpgrade, FieldsAndColumnsTakeTheirOwnLookups)
{
    static const LookupsBefore folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    const auto column = [](Connection &c, const char *sql, const QVariantList &args) {
        return c.scalar(QString::fromUtf8(sql), args).toString().trimmed();
    };
    {
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        ASSERT_EQ(column(old, "SELECT help_code FROM Xt_text_input WHERE Text_Group_Code = ? AND text_index = 3",
                         {QStringLiteral("Tr_RoadLading")}),
                  QStringLiteral("KF_Material"));
        old.execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = 1999 WHERE Grid_Code = 'KF_FrmPDD' AND ColIndex = '001'"));
    }
    a.upgradeDatabase(db, Catalog::accountSet());

    Connection c;
    c.open(p);
    for (const char *code : kNewLookups)
        EXPECT_EQ(column(c, "SELECT help_code FROM Xt_tyhelp WHERE help_code = ?", {QString::fromUtf8(code)}),
                  QString::fromUtf8(code));
    const char *field = "SELECT help_code FROM Xt_text_input WHERE Text_Group_Code = ? AND text_index = ?";
    EXPECT_EQ(column(c, field, {QStringLiteral("Tr_RoadLading"), 3}), QStringLiteral("KF_ActiveMaterial"));
    for (const char *group : {"Cg_orderinput", "Cg_GoodsInput"}) {
        EXPECT_EQ(column(c, field, {QString::fromUtf8(group), 2}), QStringLiteral("Cg_CZ_OpenPlan")) << group;
        EXPECT_TRUE(column(c, "SELECT judge_base FROM Xt_text_input WHERE Text_Group_Code = ? AND text_index = 2",
                           {QString::fromUtf8(group)})
                        .contains(QStringLiteral("FinishFlag = 0")))
            << group;
    }
    const char *grid = "SELECT Help_Code FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = '001'";
    EXPECT_EQ(column(c, grid, {QStringLiteral("KF_FrmPDD")}), QStringLiteral("KF_ActiveMaterial"));
    EXPECT_EQ(column(c, grid, {QStringLiteral("Xs_P_WarePlan")}), QStringLiteral("Xs_CZ_SalesDept"));
    EXPECT_EQ(column(c, "SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = '001'", {QStringLiteral("KF_FrmPDD")}),
              QStringLiteral("1999"));
}
