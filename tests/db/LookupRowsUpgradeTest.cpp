#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

constexpr int kBeforeOwnLookups = 69;

const char *kNewLookups[] = {"Cg_CZ_OpenPlan",  "KF_ActiveMaterial",    "KF_GoodsMaterial",
                             "Xs_CZ_SalesDept", "Cg_CZ_ActiveSupplier", "KF_AreaWarehouse"};
const QByteArray kPlanCheck = "SELECT PurPlanMainID, PurPlanNum FROM Cg_PurPlanMain WHERE PurPlanNum = @";

// The account schema as it was at `version`: its own rows without the
// lookups `dropped` (help codes) and each line edited back by `edit` (given
// the file's path within the folder).
class SchemaBefore : public SchemaFolder {
public:
    SchemaBefore(int version, const QList<QByteArray> &dropped,
                 const std::function<void(const QString &, QByteArray &)> &edit)
        : SchemaFolder(version)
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
                    std::any_of(dropped.begin(), dropped.end(),
                                [&](const QByteArray &code) { return line.startsWith(code + '\t'); }))
                    continue;
                edit(rel, line);
                kept << line;
            }
            write(rel, kept.join('\n'));
        }
    }
};

// Before the fields that listed rows they refuse had lookups of their own.
class LookupsBefore : public SchemaBefore {
public:
    LookupsBefore()
        : SchemaBefore(kBeforeOwnLookups, {std::begin(kNewLookups), std::end(kNewLookups)},
                       [](const QString &rel, QByteArray &line) {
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
                       })
    {
    }
};

class DbLookupRowsUpgrade : public DbTest {
protected:
    // A new database made by the program whose schema `previous` is; its
    // connection parameters. upgradeToNow() upgrades it as the program does.
    ConnectionParams databaseAt(const Catalog &previous)
    {
        db_ = scratchDatabase();
        Admin a = admin();
        a.createEmptyDatabase(db_);
        a.upgradeDatabase(db_, previous);
        ConnectionParams p = params();
        p.database = a.databaseName(db_);
        return p;
    }
    void upgradeToNow() { admin().upgradeDatabase(db_, Catalog::accountSet()); }

private:
    QString db_;
};

} // namespace

// An account set made before gets the new lookups, its fields the lookups
// and checks of what they take, and its grid columns their lookups even
// where a user saved the column's width, which stays his.
TEST_F(DbLookupRowsUpgrade, FieldsAndColumnsTakeTheirOwnLookups)
{
    static const LookupsBefore folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = databaseAt(previous);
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
    upgradeToNow();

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

namespace {

constexpr int kBeforeMaterialsInUse = 70;
const QByteArray kSourcesBefore = "SELECT DISTINCT ConsignCode, ConsignBillMainID, cusname, ConsignDate FROM "
                                  "Xs_V_ConsignBill WHERE BillType = 0 AND Checker <> '' ORDER BY ConsignCode";

// Before the stopped materials left the delivery's, the return's and the
// material receipts' material lookups, and the return's source lookup the
// credit short deliveries awaiting their receipt.
class MaterialLookupsBefore : public SchemaBefore {
public:
    MaterialLookupsBefore()
        : SchemaBefore(kBeforeMaterialsInUse, {"Xs_CZ_ActiveMaterial", "Cg_CZ_ActiveMaterial"},
                       [](const QString &rel, QByteArray &line) {
                           if (rel == u"rows/Xt_tyhelp.tsv" && line.startsWith("Xs_CZ_QuitConsign\t")) {
                               QList<QByteArray> cols = line.split('\t');
                               cols[2] = kSourcesBefore;
                               line = cols.join('\t');
                           }
                           if (rel != u"rows/Xt_Grid.tsv")
                               return;
                           for (const char *grid : {"Xs_C_ConsignBill", "Xs_Q_QuitWare"})
                               if (line.startsWith(QByteArray(grid) + "\t001\t"))
                                   line.replace("\tXs_CZ_ActiveMaterial\t", "\tXs_CZ_Material\t");
                           for (const char *grid : {"KF_FrmMateIn", "Balance_KF_MateIn"})
                               if (line.startsWith(QByteArray(grid) + "\t001\t"))
                                   line.replace("\tCg_CZ_ActiveMaterial\t", "\tCg_CZ_Material\t");
                       })
    {
    }
};

} // namespace

// An account set made before gets the lookups of materials in use on those
// columns, a user's saved width staying his, and the return's source lookup
// without the deliveries its fill refuses.
TEST_F(DbLookupRowsUpgrade, MaterialColumnsListMaterialsInUse)
{
    static const MaterialLookupsBefore folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = databaseAt(previous);
    const char *grid = "SELECT Help_Code FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = '001'";
    const char *sources = "SELECT sql_string FROM Xt_tyhelp WHERE help_code = 'Xs_CZ_QuitConsign'";
    {
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        ASSERT_EQ(old.scalar(QString::fromUtf8(grid), {QStringLiteral("Xs_Q_QuitWare")}).toString().trimmed(),
                  QStringLiteral("Xs_CZ_Material"));
        ASSERT_EQ(old.scalar(QString::fromUtf8(sources)).toString().trimmed().toUtf8(), kSourcesBefore);
        old.execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = 1999 WHERE Grid_Code = 'KF_FrmMateIn' AND ColIndex = '001'"));
    }
    upgradeToNow();

    Connection c;
    c.open(p);
    for (const auto &[code, lookup] : {std::pair("Xs_C_ConsignBill", "Xs_CZ_ActiveMaterial"),
                                       std::pair("Xs_Q_QuitWare", "Xs_CZ_ActiveMaterial"),
                                       std::pair("KF_FrmMateIn", "Cg_CZ_ActiveMaterial"),
                                       std::pair("Balance_KF_MateIn", "Cg_CZ_ActiveMaterial")}) {
        EXPECT_EQ(c.scalar(QString::fromUtf8(grid), {QString::fromUtf8(code)}).toString().trimmed(),
                  QString::fromUtf8(lookup))
            << code;
        EXPECT_TRUE(c.scalar(QStringLiteral("SELECT sql_string FROM Xt_tyhelp WHERE help_code = ?"),
                             {QString::fromUtf8(lookup)})
                        .toString()
                        .contains(QStringLiteral("stopflag = 0")))
            << lookup;
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'KF_FrmMateIn' AND ColIndex = '001'"))
                  .toString(),
              QStringLiteral("1999"));
    EXPECT_TRUE(c.scalar(QString::fromUtf8(sources)).toString().contains(QStringLiteral("ReceiveFlag = 0")));
}

namespace {

constexpr int kBeforeIssueBatches = 71;
const QByteArray kBatchesBefore = "SELECT BatchNum, MNumber, SUM(EndQuan) AS EndQuan FROM Kf_NowQuan WHERE BatchNum "
                                  "<> '' AND EndQuan > 0 AND BatchNum LIKE @ GROUP BY BatchNum, MNumber ORDER BY "
                                  "BatchNum, MNumber";

// Before the sales issue's and the other issue's batch cells took the
// issues' batch lookup, which listed any material's batches.
class BatchLookupsBefore : public SchemaBefore {
public:
    BatchLookupsBefore()
        : SchemaBefore(kBeforeIssueBatches, {}, [](const QString &rel, QByteArray &line) {
              if (rel == u"rows/Xt_tyhelp.tsv" && line.startsWith("KF_BatchHelp\t")) {
                  QList<QByteArray> cols = line.split('\t');
                  cols[2] = kBatchesBefore;
                  line = cols.join('\t');
              }
              if (rel != u"rows/Xt_Grid.tsv")
                  return;
              for (const char *grid : {"KF_FrmSellOut", "KF_FrmOtherOut"})
                  if (line.startsWith(QByteArray(grid) + "\t006\t"))
                      line.replace("\tKF_BatchHelp\t", "\tKF_WhBatch\t");
          })
    {
    }
};

} // namespace

// An account set made before gets the issues' batch lookup, listing the
// line material's batches, on the issues' batch columns, a user's saved
// width staying his.
TEST_F(DbLookupRowsUpgrade, IssueBatchColumnsListTheLineMaterialsBatches)
{
    static const BatchLookupsBefore folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = databaseAt(previous);
    const char *grid = "SELECT Help_Code FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = '006'";
    const char *batches = "SELECT sql_string FROM Xt_tyhelp WHERE help_code = 'KF_BatchHelp'";
    {
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        ASSERT_EQ(old.scalar(QString::fromUtf8(grid), {QStringLiteral("KF_FrmSellOut")}).toString().trimmed(),
                  QStringLiteral("KF_WhBatch"));
        ASSERT_EQ(old.scalar(QString::fromUtf8(batches)).toString().trimmed().toUtf8(), kBatchesBefore);
        old.execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = 1999 WHERE Grid_Code = 'KF_FrmSellOut' AND ColIndex = '006'"));
    }
    upgradeToNow();

    Connection c;
    c.open(p);
    for (const char *code : {"KF_FrmSellOut", "KF_FrmOtherOut"})
        EXPECT_EQ(c.scalar(QString::fromUtf8(grid), {QString::fromUtf8(code)}).toString().trimmed(),
                  QStringLiteral("KF_BatchHelp"))
            << code;
    for (const char *code : {"KF_FrmStockIn", "KF_FrmPDD"})
        EXPECT_EQ(c.scalar(QString::fromUtf8(grid), {QString::fromUtf8(code)}).toString().trimmed(),
                  QStringLiteral("KF_WhBatch"))
            << code;
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT ColWidth FROM Xt_Grid WHERE Grid_Code = 'KF_FrmSellOut' AND ColIndex = '006'"))
                  .toString(),
              QStringLiteral("1999"));
    EXPECT_TRUE(c.scalar(QString::fromUtf8(batches)).toString().contains(QStringLiteral("n.MNumber = @")));
}

namespace {

constexpr int kBeforeHeldTables = 75;

// Before a field's layout row named the table its check reads: no such
// column, in the table or its rows.
class HeldTablesBefore : public SchemaBefore {
public:
    HeldTablesBefore()
        : SchemaBefore(kBeforeHeldTables, {}, [](const QString &rel, QByteArray &line) {
              if (rel == u"tables/Xt_text_input.tbl" &&
                  (line.startsWith("judge_table") || line.trimmed().startsWith("# DISTINCT or subquery")))
                  line.clear();
              if (rel == u"rows/Xt_text_input.tsv" && !line.isEmpty()) {
                  QList<QByteArray> cols = line.split('\t');
                  cols.removeAt(cols.size() - 5);
                  line = cols.join('\t');
              }
          })
    {
    }
};

} // namespace

// An account set made before gets the table each installed check reads, so
// that its saves hold the rows they confirm; a check that reads a view
// names none.
TEST_F(DbLookupRowsUpgrade, ChecksNameTheTablesTheyRead)
{
    static const HeldTablesBefore folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = databaseAt(previous);
    upgradeToNow();

    Connection c;
    c.open(p);
    const auto field = [&c](const char *group, int index) {
        RecordSet rs = c.query(QStringLiteral("SELECT judge_table, error_message FROM Xt_text_input "
                                              "WHERE Text_Group_Code = ? AND text_index = ?"),
                               {QString::fromUtf8(group), index});
        return rs.trimmed(u"judge_table") + u' ' + rs.trimmed(u"error_message");
    };
    EXPECT_EQ(field("Cg_orderinput", 8), QStringLiteral("Cg_OrderType 此订单类型不存在!"));
    EXPECT_EQ(field("Cg_orderinput", 24), QStringLiteral("XS_OrderBillMain 此销售订单不存在!"));
    EXPECT_TRUE(field("KF_FrmSellOut", 1).startsWith(u' '));
}

namespace {

constexpr int kBeforeBuyerTable = 76;

// Before the sales order's buyer check named the operators' table it reads.
class BuyerTableBefore : public SchemaBefore {
public:
    BuyerTableBefore()
        : SchemaBefore(kBeforeBuyerTable, {}, [](const QString &rel, QByteArray &line) {
              if (rel == u"rows/Xt_text_input.tsv" && line.startsWith("Xs_O_OrderBill\t21\t"))
                  line.replace("\tczymc\tGy_Czygl\t", "\tczymc\t\t");
          })
    {
    }
};

} // namespace

// An account set made before gets the table the sales order's buyer check
// reads where the field's row is as it was installed; a row a user edited
// (its width) stays his.
TEST_F(DbLookupRowsUpgrade, TheSalesOrdersBuyerCheckNamesTheTableItReads)
{
    static const BuyerTableBefore folder;
    static const Catalog previous = folder.load();
    const char *buyer = "SELECT judge_table, TextWidth FROM Xt_text_input WHERE Text_Group_Code = 'Xs_O_OrderBill' "
                        "AND text_index = 21";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "as installed");
        const ConnectionParams p = databaseAt(previous);
        {
            // The field layouts are the administrator's to edit.
            ConnectionParams asOwner = p;
            asOwner.user = settings().ownerUser;
            asOwner.password = settings().ownerPassword;
            Connection old;
            old.open(asOwner);
            old.setCatalog(&previous);
            ASSERT_EQ(old.query(QString::fromUtf8(buyer)).trimmed(u"judge_table"), QString());
            if (edited)
                old.execute(QStringLiteral("UPDATE Xt_text_input SET TextWidth = 2500 WHERE Text_Group_Code = "
                                           "'Xs_O_OrderBill' AND text_index = 21"));
        }
        upgradeToNow();

        Connection c;
        c.open(p);
        const RecordSet rs = c.query(QString::fromUtf8(buyer));
        EXPECT_EQ(rs.trimmed(u"judge_table"), edited ? QString() : QStringLiteral("Gy_Czygl"));
        EXPECT_EQ(rs.toInt(u"TextWidth"), edited ? 2500 : 1900);
    }
}

namespace {

constexpr int kBeforeOpeningSuppliers = 86;

// Before the opening stock's supplier fields, header field 2 and the list
// query's field 5, took suppliers: they were date fields.
class OpeningSuppliersBefore : public SchemaBefore {
public:
    OpeningSuppliersBefore()
        : SchemaBefore(kBeforeOpeningSuppliers, {}, [](const QString &rel, QByteArray &line) {
              if (rel != u"rows/Xt_text_input.tsv")
                  return;
              for (const auto &[group, index, place] : {std::tuple("KF_StartInput", "2", "1300\t8500\t2"),
                                                        std::tuple("KF_StartCxtj", "5", "0\t0\t5")})
                  if (line.startsWith(QByteArray(group) + '\t' + index + '\t'))
                      line = QByteArray(group) + '\t' + index + "\t1\t0\t1\t1\t7\t1\t0\t2\t10\t0\t0\t0\t0\t300\t1900\t" +
                             place + "\t\t\t\t\t\t\t供应商";
          })
    {
    }
};

} // namespace

// An account set made when the opening stock's supplier fields were date
// fields gets them as every supplier field is: the supplier lookup and its
// check, no calendar.
TEST_F(DbLookupRowsUpgrade, TheOpeningStocksSupplierFieldsTakeSuppliers)
{
    static const OpeningSuppliersBefore folder;
    static const Catalog previous = folder.load();
    const ConnectionParams p = databaseAt(previous);
    const char *field = "SELECT text_data_type, help_type, judge_type, help_code, error_message FROM Xt_text_input "
                        "WHERE Text_Group_Code = ? AND text_index = ?";
    const auto row = [&](Connection &c, const char *group, int index) {
        const RecordSet rs = c.query(QString::fromUtf8(field), {QString::fromUtf8(group), index});
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(rs.toInt(u"text_data_type"))
            .arg(rs.toInt(u"help_type"))
            .arg(rs.toInt(u"judge_type"))
            .arg(rs.trimmed(u"help_code"), rs.trimmed(u"error_message"))
            .toStdString();
    };
    {
        Connection old;
        old.open(p);
        old.setCatalog(&previous);
        ASSERT_EQ(row(old, "KF_StartInput", 2), "7|1|2||");
    }
    upgradeToNow();

    Connection c;
    c.open(p);
    for (const auto &[group, index] : {std::pair("KF_StartInput", 2), std::pair("KF_StartCxtj", 5)})
        EXPECT_EQ(row(c, group, index), "0|0|1|Xs_CZ_Supplier|此供应商不存在!") << group;
}
