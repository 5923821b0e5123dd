#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Decimal.h"
#include "db/RecordSet.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace ly;

namespace {

// A layout value as account sets were given it before, by grid code, column
// key ("" for the grid's own row) and layout column.
struct OldGridValue {
    const char *grid, *key, *column, *value;
};

const OldGridValue kOldGridValues[] = {
    {"KF_FrmIssueApply", "", "AssistantRows", "0"}, {"KF_FrmDBD", "", "AssistantRows", "0"},
    {"KF_FrmPDD", "", "AssistantRows", "0"},        {"KF_FrmOtherIn", "", "AssistantRows", "0"},
    {"KF_FrmIssueApply", "005", "Text_Data_Type", "12"},
    {"KF_FrmIssueApply", "007", "Text_Data_Type", "11"}, {"KF_FrmDBD", "008", "Text_Data_Type", "12"},
    {"KF_FrmPDD", "013", "Text_Data_Type", "11"},   {"KF_FrmOtherIn", "007", "Text_Data_Type", "12"},
    {"Cg_AskPriceInput", "007", "Text_Data_Type", "10"},
};

QByteArray withOldGridValues(const QByteArray &tsv)
{
    QList<QByteArray> lines = tsv.split('\n');
    const QList<QByteArray> header = lines.value(0).split('\t');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> f = lines[i].split('\t');
        if (f.size() < 2)
            continue;
        for (const OldGridValue &o : kOldGridValues)
            if (f[0] == o.grid && f[1] == o.key)
                f[header.indexOf(o.column)] = o.value;
        lines[i] = f.join('\t');
    }
    return lines.join('\n');
}

// The warehouse print layouts' captions as installed before: with the colon
// the printer adds itself.
QByteArray withOldCaptions(const QByteArray &tsv)
{
    QList<QByteArray> lines = tsv.split('\n');
    const int name = int(lines.value(0).split('\t').indexOf("Text_Name"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> f = lines[i].split('\t');
        if (f.size() > name && f[0].startsWith("KF_"))
            f[name] += ':';
        lines[i] = f.join('\t');
    }
    return lines.join('\n');
}

class SchemaWithOldLayouts : public SchemaFolder {
public:
    SchemaWithOldLayouts() : SchemaFolder(58)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/")) // the older set knows no later steps
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            if (rel == u"rows/Xt_Grid.tsv")
                text = withOldGridValues(text);
            else if (rel == u"rows/xt_billtextprint.tsv")
                text = withOldCaptions(text);
            write(rel, text);
        }
    }
};

} // namespace

class DbWarehouseLayoutUpgrade : public DbTest {};

// An account set installed with the thin totals strips, the unsigned
// quantity and money columns and the captions ending in a colon takes the
// corrections on upgrade, except where users changed the row since.
TEST_F(DbWarehouseLayoutUpgrade, CorrectsTheInstalledRowsUsersLeftAlone)
{
    static const SchemaWithOldLayouts folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        Connection old;
        old.open(a.params(a.databaseName(db), true));
        old.setCatalog(&previous);
        // The transfer's grid heightened and a caption renamed since they
        // were installed: those rows keep their edits.
        old.execute(QStringLiteral("UPDATE Xt_Grid SET GridHeight = 5185 WHERE Grid_Code = 'KF_FrmDBD' AND ColIndex = ''"));
        old.execute(QStringLiteral("UPDATE xt_billtextprint SET Text_Name = '调拨日期:' "
                                   "WHERE Text_Group_Code = 'KF_FrmDBD' AND PrintTextCode = 'default' AND Text_Index = 1"));
    }
    a.upgradeDatabase(db, Catalog::accountSet());

    Connection c;
    c.open(p);
    const auto grid = [&](const char *code, const char *key, const char *column) {
        return c.scalar(QStringLiteral("SELECT %1 FROM Xt_Grid WHERE Grid_Code = ? AND ColIndex = ?").arg(QLatin1String(column)),
                        {QString::fromLatin1(code), QString::fromLatin1(key)})
            .toString();
    };
    struct Expect {
        const char *grid, *key, *column, *value;
    };
    const Expect expected[] = {
        {"KF_FrmIssueApply", "", "AssistantRows", "1"}, {"KF_FrmPDD", "", "AssistantRows", "1"},
        {"KF_FrmOtherIn", "", "AssistantRows", "1"},
        {"KF_FrmDBD", "", "AssistantRows", "0"}, // edited
        {"KF_FrmIssueApply", "005", "Text_Data_Type", "9"}, {"KF_FrmIssueApply", "007", "Text_Data_Type", "8"},
        {"KF_FrmDBD", "008", "Text_Data_Type", "9"},       {"KF_FrmPDD", "013", "Text_Data_Type", "8"},
        {"KF_FrmOtherIn", "007", "Text_Data_Type", "9"},   {"Cg_AskPriceInput", "007", "Text_Data_Type", "5"},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(grid(e.grid, e.key, e.column), QString::fromLatin1(e.value)) << e.grid << " " << e.key << " " << e.column;

    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM xt_billtextprint WHERE Text_Name LIKE '%:'")).toInt(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT Text_Name FROM xt_billtextprint WHERE Text_Group_Code = 'KF_FrmPDD' "
                                      "AND PrintTextCode = 'default' AND Text_Index = 0"))
                  .toString()
                  .trimmed(),
              QStringLiteral("盘点单号"));
}

namespace {

// The account schema as it was before the documents without a source could
// leave their operation type, reference, batch and plan prices unset: those
// columns NOT NULL, and the material receipt's invoice check refusing every
// stamped invoice.
class SchemaBeforeUnsetColumns : public SchemaFolder {
public:
    SchemaBeforeUnsetColumns() : SchemaFolder(59)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            if (rel == u"VERSION" || rel.startsWith(u"steps/")) // the older set knows no later steps
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            QByteArray text = f.readAll();
            text = beforeUnsetColumns(rel, text);
            if (rel == u"rows/Xt_text_input.tsv")
                text.replace(QByteArrayLiteral("AND (BanlanceDate IS NULL OR EXISTS (SELECT 1 FROM Gy_InOutMain m WHERE "
                                               "m.BillCode = '1212' AND m.InvoiceID = Cg_InvoiceMain.InvoiceMainID))"),
                             QByteArrayLiteral("AND BanlanceDate IS NULL"));
            write(rel, text);
        }
    }
};

} // namespace

// Upgraded, those columns take NULL (an empty batch already stored becomes
// NULL, as a new line without batch is written), the plan prices keep their
// default 0, and the invoice check lets a taken invoice reach the copy's own
// refusal.
TEST_F(DbWarehouseLayoutUpgrade, LetsTheUnsetColumnsHoldNullAndCorrectsTheInvoiceCheck)
{
    static const SchemaBeforeUnsetColumns folder;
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
        old.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName) VALUES ('M1', 'M1')"));
        old.execute(QStringLiteral("INSERT INTO Gy_InOutMain (InOutMainID, BillCode, BillNum, OperType) "
                                   "VALUES (1, '1203', 'QR1', '其它入库')"));
        old.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, BatchNum) "
                                   "VALUES (1, 1, 'M1', '')"));
    }
    a.upgradeDatabase(db, Catalog::accountSet());

    Connection c;
    c.open(p);
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT BatchNum FROM Gy_InoutSub WHERE InOutMainID = 1")).isNull());
    c.execute(QStringLiteral("UPDATE Gy_InOutMain SET OperType = NULL, OperbillNum = NULL WHERE InOutMainID = 1"));
    c.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber, PlanPrice, PlanMoney) "
                             "VALUES (1, 2, 'M1', NULL, NULL)"));
    c.execute(QStringLiteral("INSERT INTO Gy_InoutSub (InOutMainID, InOutSubID, MNumber) VALUES (1, 3, 'M1')"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE InOutMainID = 1 AND PlanPrice IS NULL "
                                      "AND PlanMoney IS NULL")).toInt(),
              1);
    EXPECT_EQ(Decimal::fromVariant(c.scalar(QStringLiteral("SELECT PlanMoney FROM Gy_InoutSub WHERE InOutSubID = 3"))),
              Decimal());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT OperType FROM KF_V_OtherIn WHERE InOutMainID = 1 AND InOutSubID = 1"))
                  .toString(),
              QString());
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT judge_base FROM Xt_text_input WHERE Text_Group_Code = 'KF_FrmMateIn' "
                                        "AND text_index = 0"))
                    .toString()
                    .contains(u"EXISTS (SELECT 1 FROM Gy_InOutMain m"));
}
