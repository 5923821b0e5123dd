/*
 * Upgrades real databases from one schema version to a newer one and checks both what the upgrade
 * reports and what a connection then finds. A typical test writes two versions into temp folders,
 * loads each as a Catalog, lets an Admin bring an empty database to the first, changes data as a
 * user would, then upgrades to the second. Database and rows carry over from step to step within a
 * test, so the order of its statements matters. The same expectations serve PostgreSQL and SQLite,
 * with isPostgres() choosing where the engines differ.
 */
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"
#include "support/SchemaFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using ly::Catalog;
using ly::Connection;
using ly::DbError;

namespace {

// The refusal test edits this text by searching for "UpgradedAt   datetime" with exactly these
// three spaces. If the spacing changes here, that replacement finds nothing and the test no longer
// gets its impossible column.
const char *kVersionTable = R"(table Xt_SchemaInfo  数据库结构版本
SchemaName   code(20)
Version      int
Fingerprint  text(64)
UpgradedAt   datetime
primary key (SchemaName)
)";

// The narrow widths matter: the widening test starts from code(10) and name(20) and expects a
// 40-character name to be refused until the upgrade has run.
const char *kUnitV1 = R"(table Gy_Unit  计量单位
UnitCode  code(10)
UnitName  name(20)
primary key (UnitCode)
)";

// Version 2 of the same account set: new columns (one refers to the table
// itself), a new table that refers to it, changed and new views, more rows.
const char *kUnitV2 = R"(table Gy_Unit  计量单位
UnitCode  code(10)
UnitName  name(20)
Rate      rate      default 1
Remark    text(40)
BaseUnit  code(10)  ref Gy_Unit.UnitCode
primary key (UnitCode)
index (UnitName)
)";

// The reference makes this table depend on Gy_Unit: the unit table has to exist first, and a unit
// named by a material cannot be deleted.
const char *kMaterial = R"(table Gy_Material  物料
MCode     code(20)
MName     name(40)
UnitCode  code(10)  ref Gy_Unit.UnitCode
Qty       quantity
primary key (MCode)
)";

// The key is table name plus row key, so an installed row has at most one record here. The test of
// corrected rows deletes such a record to imitate a database made before there were any.
const char *kInstalledRow = R"(table Xt_InstalledRow  安装数据记录
TableName  code(63)
RowKey     memo
Columns    memo
SourceSum  text(64)
RowSum     text(64)
primary key (TableName, RowKey)
)";

// An account-set schema in a temp folder, one version at a time.
class OldSchema : public SchemaFolder {
public:
    // Both bookkeeping tables go into every version a test builds, so a test writes just the
    // tables, views and rows it is about. The version passed here is the number the upgrade later
    // reports as fromVersion or toVersion.
    explicit OldSchema(int version) : SchemaFolder(version)
    {
        table(QStringLiteral("Xt_SchemaInfo"), kVersionTable);
        table(QStringLiteral("Xt_InstalledRow"), kInstalledRow);
    }
};

// Returns the text of the refusal, or a marker when f finishes normally, so that comparing it with
// an expected message fails readably instead of passing by accident. An exception of another type
// is not caught and goes on to the caller.
QString schemaErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ly::SchemaError &e) {
        return e.message();
    }
    return QStringLiteral("(no refusal)");
}

} // namespace

// Adds to the shared fixture a connection to a database other than the fixture's own, which the
// tests need because they build their scratch databases themselves.
class DbSchema : public DbTest {
protected:
    // The workstations' connection to a database of this test's server.
    std::unique_ptr<Connection> open(const QString &database, bool asOwner = false)
    {
        // asOwner picks the login: the workstation's by default, the schema owner's when true. No
        // catalog is set on the connection, so a test that needs one calls setCatalog itself. The
        // caller owns the result; the tests often end it with a block before the next upgrade.
        auto c = std::make_unique<Connection>();
        c->open(admin().params(admin().databaseName(database), asOwner));
        return c;
    }
};

// Row by row: 01 is edited by a user and corrected by version 2, so the edit stays and counts as
// editedRows; 02 is gone from the version 2 file but stays in the table; 03 is new and counts as
// insertedRows. That leaves three rows.
TEST_F(DbSchema, UpgradeAddsWhatANewerSchemaHasAndKeepsEditedRows)
{
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    v1.write(QStringLiteral("views/Gy_V_Unit.sql"), "SELECT UnitCode, UnitName FROM Gy_Unit");
    v1.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t个\n02\t只\n");
    const Catalog old = v1.load();

    OldSchema v2(2);
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV2);
    v2.write(QStringLiteral("tables/Gy_Material.tbl"), kMaterial);
    v2.write(QStringLiteral("views/Gy_V_Unit.sql"), "SELECT UnitCode, UnitName, Rate FROM Gy_Unit");
    // By name this view sorts before Gy_V_Unit, yet it selects from it. The depends line names the
    // view that has to be there first.
    v2.write(QStringLiteral("views/Gy_V_Material.sql"),
             "-- depends: Gy_V_Unit\nSELECT m.MCode, u.UnitName, u.Rate FROM Gy_Material m JOIN Gy_V_Unit u ON u.UnitCode = m.UnitCode");
    // The row for 03 names 01 as its base unit, so the new self-reference is used by an installed
    // row as well. The new name for 01 is the correction that will meet the user's edit.
    v2.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\tBaseUnit\n01\t个(新)\t\\N\n03\t米\t01\n");
    const Catalog fresh = v2.load();

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    // An empty database has no recorded version and is reported as version 0, so the same call
    // that upgrades also does the first installation, here with the two rows of version 1.
    const ly::UpgradeResult created = a.upgradeDatabase(db, old);
    EXPECT_EQ(created.fromVersion, 0);
    EXPECT_EQ(created.insertedRows, 2);

    ly::ConnectionParams p = params();
    p.database = a.databaseName(db);
    Connection ws;
    ws.open(p);
    // The edit goes to 01 on purpose, the one row whose name version 2 also changes. An edit of 02
    // would not show which side wins.
    ws.execute(QStringLiteral("UPDATE Gy_Unit SET UnitName = ? WHERE UnitCode = ?"), {QStringLiteral("个个"), QStringLiteral("01")});
    ws.close();
    // A view of the users' own is none of the upgrade's business, its rights
    // included: the upgrade neither takes nor gives any.
    {
        // Opened as the owner because the workstation login may not create objects on PostgreSQL.
        // For the same reason the view needs its own grant there: without it the login could not
        // read T_MyUnits at the end of the test.
        auto mine = open(db, true);
        mine->executeDirect(QStringLiteral("CREATE VIEW T_MyUnits AS SELECT UnitCode FROM Gy_Unit"));
        if (isPostgres())
            mine->executeDirect(QStringLiteral("GRANT SELECT ON T_MyUnits TO %1").arg(settings().user));
    }

    const ly::UpgradeResult up = a.upgradeDatabase(db, fresh);
    EXPECT_EQ(up.fromVersion, 1);
    EXPECT_EQ(up.toVersion, 2);
    EXPECT_EQ(up.createdTables, QStringList{QStringLiteral("Gy_Material")});
    EXPECT_EQ(up.addedColumns, (QStringList{QStringLiteral("Gy_Unit.Rate"), QStringLiteral("Gy_Unit.Remark"),
                                            QStringLiteral("Gy_Unit.BaseUnit")}));
    EXPECT_EQ(up.insertedRows, 1);
    EXPECT_EQ(up.editedRows, 1); // 01 has a correction, but the user's edit wins
    EXPECT_EQ(up.replacedRows, 0);
    // Two are the schema's own, the changed Gy_V_Unit and the new Gy_V_Material. The user's
    // T_MyUnits is not counted.
    EXPECT_EQ(up.views, 2);
    EXPECT_TRUE(up.notes.isEmpty()) << up.notes.join(u'\n').toStdString();

    ws.open(p);
    // The catalog is handed over by address. It is declared before ws, so it outlives the
    // connection that refers to it; keep that order when moving these lines.
    ws.setCatalog(&fresh);
    // Joining the view to its table by the shared columns brings in BaseUnit, which the view
    // lacks. USING compares for equality, so a row left with a null Rate would drop out and the
    // count of three would fail. That covers the default on old rows too.
    const ly::RecordSet units = ws.query(QStringLiteral("SELECT UnitCode, UnitName, Rate, BaseUnit FROM Gy_V_Unit "
                                                        "JOIN Gy_Unit USING (UnitCode, UnitName, Rate) ORDER BY UnitCode"));
    ASSERT_EQ(units.recordCount(), 3);
    EXPECT_EQ(units.at(0, u"UnitName").toString(), QStringLiteral("个个")); // the user's edit survives
    EXPECT_EQ(ly::Decimal::fromVariant(units.at(0, u"Rate")), ly::Decimal(1)); // new column, its default on old rows
    EXPECT_EQ(units.at(2, u"UnitName").toString(), QStringLiteral("米"));
    EXPECT_EQ(units.at(2, u"BaseUnit").toString(), QStringLiteral("01"));

    // The new table, its reference and the new view work for the workstation.
    ws.insertRow(QStringLiteral("Gy_Material"), {{QStringLiteral("MCode"), QStringLiteral("R-1K")},
                                                 {QStringLiteral("UnitCode"), QStringLiteral("01")}});
    // The material was stored as R-1K and is looked up as r-1k, so this also checks that codes
    // match whatever their case. The answer passes through both views and shows the user's edited
    // name.
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT UnitName FROM Gy_V_Material WHERE MCode = ?"), {QStringLiteral("r-1k")}).toString(),
              QStringLiteral("个个"));
    // Unit 01 is held twice by now, by material R-1K and by unit 03 as its base unit.
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("DELETE FROM Gy_Unit WHERE UnitCode = ?"), {QStringLiteral("01")}); }),
              DbError::InUse);
    EXPECT_EQ(failureOf([&] {
                  // InUse stands for a broken reference in either direction: deleting a row others
                  // name, as above, and naming a row that does not exist, as here with 99.
                  ws.execute(QStringLiteral("UPDATE Gy_Unit SET BaseUnit = ? WHERE UnitCode = ?"),
                             {QStringLiteral("99"), QStringLiteral("02")});
              }),
              DbError::InUse); // the added self-reference holds too
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT Version FROM Xt_SchemaInfo WHERE SchemaName = ?"), {QStringLiteral("account")}).toInt(), 2);
    // The view still answers, through the right granted before the upgrade, and its three rows
    // include the unit the upgrade inserted.
    EXPECT_EQ(ws.query(QStringLiteral("SELECT UnitCode FROM T_MyUnits")).recordCount(), 3);
    ws.close();

    // Once more: nothing left to do.
    const ly::UpgradeResult again = a.upgradeDatabase(db, fresh);
    EXPECT_EQ(again.fromVersion, 2);
    EXPECT_TRUE(again.createdTables.isEmpty());
    EXPECT_TRUE(again.addedColumns.isEmpty());
    EXPECT_TRUE(again.createdIndexes.isEmpty());
    EXPECT_EQ(again.insertedRows, 0);
}

// A newer program declares longer texts and a reference on a column that had
// none. An existing database takes both: longer texts save, the empty codes
// become "none", the reference refuses a delete of what an old row names and
// an old row that names something missing is reported, not lost.
TEST_F(DbSchema, UpgradeWidensTextsAndAddsReferencesToExistingTables)
{
    // Unit is not declared null here, so a document without a unit holds an empty string. Under a
    // reference that string would have to name a unit, which is why version 2 declares the column
    // null and the upgrade converts the old values.
    const char *docV1 = R"(table T_Doc  单据
DocId     id
Unit      code(10)
UnitName  name(20)
Remark    text(20)
primary key (DocId)
)";
    const char *docV2 = R"(table T_Doc  单据
DocId     id
Unit      code(20)  null  ref Gy_Unit.UnitCode
UnitName  name(40)
Remark    text(40)
primary key (DocId)
)";
    // The referenced key grows from 10 to 20 together with T_Doc.Unit, so the reference joins
    // columns of the same width.
    const char *unitV2 = R"(table Gy_Unit  计量单位
UnitCode  code(20)
UnitName  name(40)
primary key (UnitCode)
)";
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    v1.write(QStringLiteral("tables/T_Doc.tbl"), docV1);
    // The view has the same text in both versions but reads columns that get wider. PostgreSQL
    // does not change the type of a column while a view uses it, so this covers a widening beneath
    // a view that is itself unchanged.
    v1.write(QStringLiteral("views/T_V_Doc.sql"), "SELECT d.DocId, d.UnitName, u.UnitName AS Named FROM T_Doc d LEFT JOIN Gy_Unit u ON u.UnitCode = d.Unit");
    const Catalog old = v1.load();
    OldSchema v2(2);
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), unitV2);
    v2.write(QStringLiteral("tables/T_Doc.tbl"), docV2);
    v2.write(QStringLiteral("views/T_V_Doc.sql"), "SELECT d.DocId, d.UnitName, u.UnitName AS Named FROM T_Doc d LEFT JOIN Gy_Unit u ON u.UnitCode = d.Unit");
    const Catalog fresh = v2.load();

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, old);
    ly::ConnectionParams p = params();
    p.database = a.databaseName(db);
    Connection ws;
    ws.open(p);
    ws.setCatalog(&old);
    ws.execute(QStringLiteral("INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?)"), {QStringLiteral("01"), QStringLiteral("个")});
    // One document for each outcome: 1 names an existing unit and is protected by the reference, 2
    // has an empty unit and becomes null, 3 names a missing unit and is reported but kept.
    for (const auto &[id, unit] : {std::pair{1, "01"}, std::pair{2, ""}, std::pair{3, "gone"}})
        ws.execute(QStringLiteral("INSERT INTO T_Doc (DocId, Unit) VALUES (?, ?)"), {id, QString::fromUtf8(unit)});
    // Forty characters overflow name(20) and fill name(40) exactly, so the same value is refused
    // before the upgrade and accepted after it. One more character is refused again below.
    const QString longName(40, u'码');
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("UPDATE T_Doc SET UnitName = ? WHERE DocId = ?"), {longName, 1}); }),
              DbError::OutOfRange);
    ws.close();

    const ly::UpgradeResult up = a.upgradeDatabase(db, fresh);
    // The lists are compared in order: tables as listed, and within a table the columns in the
    // order they are declared.
    EXPECT_EQ(up.widenedColumns, (QStringList{QStringLiteral("Gy_Unit.UnitCode"), QStringLiteral("Gy_Unit.UnitName"),
                                              QStringLiteral("T_Doc.Unit"), QStringLiteral("T_Doc.UnitName"),
                                              QStringLiteral("T_Doc.Remark")}));
    // The single note is for document 3. Turning the empty unit of document 2 into null is not
    // reported. The assertion is fatal because first() on the next line needs an entry.
    ASSERT_EQ(up.notes.size(), 1) << up.notes.join(u'\n').toStdString();
    EXPECT_TRUE(up.notes.first().contains(QStringLiteral("T_Doc"))) << up.notes.first().toStdString();

    ws.open(p);
    ws.setCatalog(&fresh);
    const QString longCode(20, u'K');
    // The unit has to be inserted before document 1 can point to it, since the reference now
    // holds. Its 20-character code would not have fitted the old code(10).
    ws.execute(QStringLiteral("INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?)"), {longCode, longName});
    ws.execute(QStringLiteral("UPDATE T_Doc SET Unit = ?, UnitName = ?, Remark = ? WHERE DocId = ?"),
               {longCode, longName, QString(40, u'x'), 1});
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT Named FROM T_V_Doc WHERE DocId = ?"), {1}).toString(), longName);
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("UPDATE T_Doc SET UnitName = ? WHERE DocId = ?"), {longName + u'x', 1}); }),
              DbError::OutOfRange); // still a limit, only a longer one
    EXPECT_TRUE(ws.query(QStringLiteral("SELECT Unit FROM T_Doc WHERE DocId = ?"), {2}).isNull(u"Unit"));
    ws.insertRow(QStringLiteral("T_Doc"), {{QStringLiteral("DocId"), 4}}); // no unit: NULL, accepted
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("DELETE FROM Gy_Unit WHERE UnitCode = ?"), {longCode}); }),
              DbError::InUse);
    // Document 3 still names a missing unit, yet a new write that does so is refused: the
    // reference spares what was stored before the upgrade and checks what comes after.
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("UPDATE T_Doc SET Unit = ? WHERE DocId = ?"), {QStringLiteral("nope"), 2}); }),
              DbError::InUse);
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT Unit FROM T_Doc WHERE DocId = ?"), {3}).toString(), QStringLiteral("gone"));
    if (!isPostgres()) {
        EXPECT_EQ(ws.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
    ws.close();

    const ly::UpgradeResult again = a.upgradeDatabase(db, fresh);
    EXPECT_TRUE(again.widenedColumns.isEmpty());
}

// An account set made before the unit names of the material file were as wide
// as the units they copy, and before documents referred to the staff: the
// upgrade widens the columns, turns the empty salespeople into "none" and
// makes the staff named by orders undeletable; an order naming someone no
// longer on the staff is reported and kept.
TEST_F(DbSchema, AnAccountSetFromBeforeWideUnitNamesAndStaffReferencesIsUpgraded)
{
    // The target is the program's real account set. The older one is made from the same files by
    // undoing the two changes under test, so the rest of the two schemas stays equal and adds
    // nothing to the result.
    const Catalog &current = Catalog::accountSet();
    OldSchema before(17); // the last version with narrow unit names
    QDirIterator files(QStringLiteral(":/schema/account"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString rel = path.mid(QStringLiteral(":/schema/account/").size());
        // Leaving out VERSION also lets the folder keep the 17 it was constructed with.
        if (rel == u"VERSION" || rel.startsWith(u"steps/")) // the older set knows no later steps
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = QString::fromUtf8(f.readAll());
        // Multiline mode lets ^ match at the start of each line, and the captured part keeps the
        // column name and its spacing. So "primaryunitname  name(40)" becomes "primaryunitname
        // name(20)", and columns with other names keep their width.
        if (rel == u"tables/gy_material.tbl")
            text.replace(QRegularExpression(QStringLiteral("^((?:primary|pur|sale)unitname\\s+)name\\(40\\)"),
                                            QRegularExpression::MultilineOption),
                         QStringLiteral("\\1name(20)"));
        // The whole column line is replaced, which drops both the null and the reference to the
        // staff from each sales document that has a PersonCode.
        if (rel.startsWith(u"tables/XS_") && rel.endsWith(u"Main.tbl"))
            text.replace(QRegularExpression(QStringLiteral("^PersonCode\\s.*$"), QRegularExpression::MultilineOption),
                         QStringLiteral("PersonCode  code(20)"));
        before.write(rel, text.toUtf8());
    }
    const Catalog old = before.load();
    // Guards the rewriting above. If the pattern stopped matching the file, the old set would keep
    // the new column and the rest would test an upgrade with nothing to do.
    ASSERT_FALSE(old.table(QStringLiteral("XS_OrderBillMain"))->column(QStringLiteral("PersonCode"))->nullable);

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, old);
    ly::ConnectionParams p = params();
    p.database = a.databaseName(db);
    Connection ws;
    ws.open(p);
    ws.setCatalog(&old);
    ws.execute(QStringLiteral("INSERT INTO Gy_Person (PersonCode, PersonName) VALUES (?, ?)"), {QStringLiteral("P1"), QStringLiteral("张丽")});
    // The same three cases as for units: order 1 names an existing person, order 2 has an empty
    // one, order 3 names somebody not on the staff.
    for (const auto &[id, person] : {std::pair{1, "P1"}, std::pair{2, ""}, std::pair{3, "GONE"}})
        ws.execute(QStringLiteral("INSERT INTO XS_OrderBillMain (OrderBillMainId, OrderCode, OrderDate, PersonCode) "
                                  "VALUES (?, ?, ?, ?)"),
                   {id, QStringLiteral("XSD%1").arg(id), QDate(2024, 6, 3), QString::fromLatin1(person)});
    const QString unitName(40, u'盘');
    // Runs twice, refused by the narrow columns and accepted by the wide ones. The refused insert
    // leaves no row, so M1 is still free the second time. It holds ws by reference and so uses the
    // connection as reopened.
    const auto addMaterial = [&] {
        ws.execute(QStringLiteral("INSERT INTO gy_material (MNumber, MName, primaryunitname, purunitname, saleunitname) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {QStringLiteral("M1"), QStringLiteral("LM358"), unitName, unitName, unitName});
    };
    EXPECT_EQ(failureOf(addMaterial), DbError::OutOfRange);
    ws.close();

    const ly::UpgradeResult up = a.upgradeDatabase(db, current);
    // PersonCode is not in the list: it gains a reference and may be null, but its width does not
    // change.
    EXPECT_EQ(up.widenedColumns, (QStringList{QStringLiteral("gy_material.primaryunitname"), QStringLiteral("gy_material.purunitname"),
                                              QStringLiteral("gy_material.saleunitname")}));
    ASSERT_EQ(up.notes.size(), 1) << up.notes.join(u'\n').toStdString();
    EXPECT_TRUE(up.notes.first().contains(QStringLiteral("XS_OrderBillMain"))) << up.notes.first().toStdString();

    ws.open(p);
    ws.setCatalog(&current);
    addMaterial();
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT saleunitname FROM gy_material WHERE MNumber = ?"), {QStringLiteral("M1")}).toString(),
              unitName);
    EXPECT_TRUE(ws.query(QStringLiteral("SELECT PersonCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {2}).isNull(u"PersonCode"));
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT PersonCode FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {3}).toString(),
              QStringLiteral("GONE"));
    EXPECT_EQ(failureOf([&] { ws.execute(QStringLiteral("DELETE FROM Gy_Person WHERE PersonCode = ?"), {QStringLiteral("P1")}); }),
              DbError::InUse);
    EXPECT_EQ(failureOf([&] {
                  ws.execute(QStringLiteral("UPDATE XS_OrderBillMain SET PersonCode = ? WHERE OrderBillMainId = ?"),
                             {QStringLiteral("NOBODY"), 2});
              }),
              DbError::InUse);
    // A new order without a salesperson has to pass the reference as well, even when the caller
    // names the column and gives it an empty QString.
    ws.insertRow(QStringLiteral("XS_OrderBillMain"), {{QStringLiteral("OrderBillMainId"), 4},
                                                      {QStringLiteral("OrderCode"), QStringLiteral("XSD4")},
                                                      {QStringLiteral("OrderDate"), QDate(2024, 6, 4)},
                                                      {QStringLiteral("PersonCode"), QString()}});
    ws.close();
}

// A newer program corrects installation rows: a row as it was installed takes
// the correction, a row users edited keeps their edit, and a row installed
// before rows were recorded is taken over while it equals the file's row.
TEST_F(DbSchema, CorrectedInstalledRowsReplaceOnlyWhatUsersLeftAlone)
{
    // versioned gives the table the RowVer column that units() reads.
    const char *unit = R"(table Gy_Unit  计量单位
versioned
UnitCode  code(10)
UnitName  name(20)
Rate      rate
primary key (UnitCode)
)";
    // Builds one version from its data rows; table and header line are the same each time, so two
    // versions differ in nothing but the rows passed in.
    auto schema = [&](int version, const char *rows) {
        auto f = std::make_unique<OldSchema>(version);
        f->table(QStringLiteral("Gy_Unit"), unit);
        f->write(QStringLiteral("rows/Gy_Unit.tsv"), QByteArray("UnitCode\tUnitName\tRate\n") + rows);
        return f;
    };
    const auto v1 = schema(1, "01\t个\t1\n02\t只\t1\n03\t米\t0.5\n");
    // For 03, 0.50 is the same number as the stored 0.5, merely written otherwise. It has to count
    // as equal, or the row without a record would not be taken over here and would miss its
    // correction in version 3.
    const auto v2 = schema(2, "01\t个(件)\t1\n02\t只(件)\t1\n03\t米\t0.50\n");
    const auto v3 = schema(3, "01\t个(件)\t1\n02\t只(件)\t1\n03\t米(m)\t0.5\n");

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, v1->load());
    auto ws = open(db);
    // This plain UPDATE leaves RowVer at 0, as the check below shows, so RowVer cannot tell the
    // upgrade that the row was edited.
    ws->execute(QStringLiteral("UPDATE Gy_Unit SET UnitName = ? WHERE UnitCode = ?"), {QStringLiteral("支"), QStringLiteral("02")});
    // 03 as a database made before rows were recorded has it
    ws->execute(QStringLiteral("DELETE FROM Xt_InstalledRow WHERE RowKey LIKE ?"), {QStringLiteral("%03")});
    // Gives name/RowVer for each unit in order of code, for example "个/0 支/0 米/0", so one
    // comparison covers both the names and which rows the upgrade wrote.
    auto units = [&] {
        QStringList out;
        for (ly::RecordSet rs = ws->query(QStringLiteral("SELECT UnitCode, UnitName, RowVer FROM Gy_Unit ORDER BY UnitCode"));
             !rs.eof(); rs.moveNext())
            out << rs.trimmed(u"UnitName") + u'/' + QString::number(rs.toInt64(u"RowVer"));
        return out.join(u' ');
    };
    ASSERT_EQ(units(), QStringLiteral("个/0 支/0 米/0"));

    const ly::UpgradeResult r2 = a.upgradeDatabase(db, v2->load());
    // The one replaced row is 01 and the edited one is 02. Row 03 is neither: its value already
    // equals the file's, so it is not written and keeps RowVer 0.
    EXPECT_EQ(r2.replacedRows, 1);
    EXPECT_EQ(r2.editedRows, 1);
    EXPECT_EQ(r2.insertedRows, 0);
    EXPECT_EQ(units(), QStringLiteral("个(件)/1 支/0 米/0")); // a replaced row tells open editors by its RowVer

    // 03 was taken over (its value equals the file's), so its correction now arrives.
    const ly::UpgradeResult r3 = a.upgradeDatabase(db, v3->load());
    EXPECT_EQ(r3.replacedRows, 1);
    EXPECT_EQ(r3.editedRows, 1);
    // 01 stays at RowVer 1 because version 3 brings it nothing new, and 02 goes on counting as
    // edited at each upgrade whose file differs from it.
    EXPECT_EQ(units(), QStringLiteral("个(件)/1 支/0 米(m)/1"));

    const ly::UpgradeResult again = a.upgradeDatabase(db, v3->load());
    EXPECT_EQ(again.replacedRows, 0);
    EXPECT_EQ(again.insertedRows, 0);
}

// The steps change the fixture's own database one after another, from a wrong schema name to a
// version too high to no version table at all, so they cannot be reordered freely.
TEST_F(DbSchema, UpgradeRefusesANewerOrForeignDatabase)
{
    const QString db = params().database;
    ly::Admin a = admin();
    EXPECT_EQ(schemaErrorOf([&] { a.upgradeDatabase(db, Catalog::master()); }),
              QStringLiteral("数据库 %1 存放的是 account 结构，不是 master 结构。").arg(db));

    // Done as the owner, because the workstation login may not write this table on PostgreSQL.
    executeAsOwner(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = 99"));
    EXPECT_EQ(schemaErrorOf([&] { a.upgrade(db); }),
              QStringLiteral("数据库 %1 的结构版本 99 比本程序的版本 %2 新，请使用新版程序。")
                  .arg(db)
                  .arg(Catalog::accountSet().version()));

    // A new column that could not be filled on existing rows stops the upgrade
    // before anything changes.
    OldSchema v(Catalog::accountSet().version() + 100);
    // Must is neither nullable nor has a default, and the table already holds a row, so there is
    // no value the upgrade could give it. Its target table is new, which lets the test see below
    // whether anything was created before the refusal.
    v.write(QStringLiteral("tables/Xt_SchemaInfo.tbl"), QByteArray(kVersionTable).replace("UpgradedAt   datetime", "UpgradedAt datetime\nMust id not null ref Xt_SchemaInfo2.Id"));
    v.write(QStringLiteral("tables/Xt_SchemaInfo2.tbl"), "table Xt_SchemaInfo2 x\nId id\nprimary key (Id)\n");
    executeAsOwner(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = 1"));
    EXPECT_EQ(schemaErrorOf([&] { a.upgradeDatabase(db, v.load()); }),
              QStringLiteral("表 Xt_SchemaInfo 已存在：新列 Must 不允许为空又没有默认值，无法加到已有的行上。"));
    EXPECT_TRUE(conn().query(QStringLiteral("SELECT * FROM Xt_SchemaInfo")).hasField(u"Fingerprint"));
    // Xt_SchemaInfo2 could have been created without trouble. That it is missing shows the check
    // for impossible columns comes before the first change.
    EXPECT_EQ(failureOf([&] { conn().query(QStringLiteral("SELECT Id FROM Xt_SchemaInfo2")); }), DbError::NotFound);

    // A database with tables but no record of its schema is not ours to change.
    executeAsOwner(QStringLiteral("CREATE TABLE T_Theirs (A integer PRIMARY KEY)"));
    // An empty database also lacks this table but is installed as version 0. The difference here
    // is that other tables remain.
    executeAsOwner(QStringLiteral("DROP TABLE Xt_SchemaInfo"));
    EXPECT_EQ(schemaErrorOf([&] { a.upgrade(db); }),
              QStringLiteral("数据库 %1 不是本系统的数据库（没有结构版本表 Xt_SchemaInfo）。").arg(db));
}

TEST_F(DbSchema, GeneratedConstraintsRefuseWhatDoesNotFitOnBothEngines)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/extra");
    // mkpath creates the missing parents too; opening a QFile for writing does not create folders,
    // so this has to come before the first write.
    QDir().mkpath(root + QStringLiteral("/tables"));
    // A fatal assertion needs a function that returns void and leaves just that function: a failed
    // open ends this lambda, not the test.
    auto write = [&](const QString &rel, const QByteArray &text) {
        QFile f(root + u'/' + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("VERSION"), "1");
    write(QStringLiteral("tables/T_Range.tbl"), R"(table T_Range  限度
Id    id
Code  code(5)
Nm    name(5)
Txt   text(5)
Amt   amount
Pct   decimal(5,2)
Cnt   int
primary key (Id)
)");
    write(QStringLiteral("tables/T_User.tbl"), "table T_User x\nId id\nRangeId id ref T_Range.Id\nprimary key (Id)\n");
    const Catalog extra = Catalog::load(root);
    applyCatalog(extra);

    const QString insert = QStringLiteral("INSERT INTO T_Range (Id, Code, Nm, Txt, Amt, Pct, Cnt) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // At the limits: characters, not bytes, are counted. (SQLite keeps
    // decimals to 15 digits, so the amount stays a little below its limit.)
    conn().execute(insert, {1, QStringLiteral("ABCDE"), QStringLiteral("五个汉字字"), QStringLiteral("12345"),
                            QStringLiteral("99999999999999.99"), QStringLiteral("-999.99"), 2147483647});

    // column is the position in the argument list of the insert, with Id at 0, so 4 replaces Amt.
    // Each value lies just past a limit or well beyond it: decimal(5,2) has three digits before
    // the point and refuses -1000, and 2147483648 is one more than a 32-bit integer holds.
    struct Over {
        const char *what;
        int column;
        QVariant value;
    } overs[] = {
        {"code", 1, QStringLiteral("ABCDEF")},
        {"name", 2, QStringLiteral("六个汉字字字")},
        {"text", 3, QStringLiteral("123456")},
        {"amount", 4, QStringLiteral("1000000000000000")},
        {"decimal", 5, QStringLiteral("-1000")},
        {"int", 6, QVariant(2147483648LL)},
    };
    // Numbers start at 11, clear of the row with Id 1, so a refusal cannot come from a duplicate
    // key. The other arguments fit their columns, which leaves the replaced one as the cause.
    int id = 10;
    for (const Over &o : overs) {
        QVariantList args{++id, QStringLiteral("C"), QStringLiteral("n"), QStringLiteral("t"), 0, 0, 0};
        args[o.column] = o.value;
        EXPECT_EQ(failureOf([&] { conn().execute(insert, args); }), DbError::OutOfRange) << o.what;
    }

    conn().execute(QStringLiteral("INSERT INTO T_User (Id, RangeId) VALUES (?, ?)"), {1, 1});
    EXPECT_EQ(failureOf([&] { conn().execute(QStringLiteral("DELETE FROM T_Range WHERE Id = ?"), {1}); }), DbError::InUse);
    // Still one row: none of the refused inserts left anything behind, and the refused delete
    // removed nothing.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_Range")).toInt(), 1);
}

// A key the engine numbers from a newer version on. A new table numbers from
// 1; an existing one keeps its numbers and goes on above the highest, for the
// workstations' login too, which gets no right on the numbering even where an
// older program had given it every sequence the owner would make. On
// PostgreSQL a table whose highest number leaves no room above it stops the
// upgrade by name; SQLite's row id takes a free number there.
TEST_F(DbSchema, AKeyTheEngineNumbersGoesOnAboveTheStoredRows)
{
    const char *logV1 = R"(table T_Log  日志
access select, insert
LogID  id
Note   text(20)
primary key (LogID)
)";
    OldSchema v1(1);
    v1.table(QStringLiteral("T_Log"), logV1);
    const Catalog old = v1.load();
    OldSchema v2(2);
    // The search text has two spaces between LogID and id, so it meets the column line and not the
    // primary key line.
    v2.table(QStringLiteral("T_Log"), QByteArray(logV1).replace("LogID  id", "LogID  id  generated"));
    const Catalog fresh = v2.load();
    ly::Admin a = admin();
    const auto ids = [&](Connection &c) {
        QList<long long> out;
        for (ly::RecordSet rs = c.query(QStringLiteral("SELECT LogID FROM T_Log ORDER BY LogID")); !rs.eof(); rs.moveNext())
            out << rs.toInt64(u"LogID");
        return out;
    };
    const QString addRow = QStringLiteral("INSERT INTO T_Log (Note) VALUES (?)");
    const QString addNumbered = QStringLiteral("INSERT INTO T_Log (LogID, Note) VALUES (?, ?)");

    const QString made = scratchDatabase();
    a.createEmptyDatabase(made);
    a.upgradeDatabase(made, fresh, false);
    {
        auto ws = open(made);
        ws->setCatalog(&fresh);
        ws->execute(addRow, {QStringLiteral("a")});
        ws->execute(addRow, {QStringLiteral("b")});
        EXPECT_EQ(ids(*ws), (QList<long long>{1, 2}));
    }

    const QString db = scratchDatabase();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, old, false);
    // Default privileges apply to objects the granting role makes later. So this runs as the
    // owner, and before the upgrade that creates the numbering.
    if (isPostgres())
        open(db, true)->executeDirect(
            QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT ALL ON SEQUENCES TO %1").arg(settings().user));
    {
        auto ws = open(db);
        ws->setCatalog(&old);
        // The gap up to 40 tells the possible rules apart: going on above the highest number gives
        // 41, counting rows would give 4 and filling gaps 3.
        for (const long long id : {1, 2, 40})
            ws->execute(addNumbered, {id, QStringLiteral("old")});
    }
    a.upgradeDatabase(db, fresh, false);
    a.upgradeDatabase(db, fresh, false); // once made, the numbering is left as it goes
    {
        auto ws = open(db);
        ws->setCatalog(&fresh);
        ws->execute(addRow, {QStringLiteral("new")});
        EXPECT_EQ(ids(*ws), (QList<long long>{1, 2, 40, 41}));
        if (isPostgres()) {
            // The login may not move the numbering itself, yet its inserts still draw from it,
            // which the next row shows by getting 42.
            EXPECT_THROW(ws->scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('t_log', 'logid'), 1)")), DbError);
            ws->execute(addRow, {QStringLiteral("newer")});
            EXPECT_EQ(ids(*ws).last(), 42);
        }
    }

    const QString full = scratchDatabase();
    a.createEmptyDatabase(full);
    a.upgradeDatabase(full, old, false);
    // The largest 64-bit number is taken, so nothing above it is left for the next row.
    open(full)->execute(addNumbered, {std::numeric_limits<qint64>::max(), QStringLiteral("top")});
    if (isPostgres()) {
        const QString refusal = schemaErrorOf([&] { a.upgradeDatabase(full, fresh, false); });
        EXPECT_TRUE(refusal.contains(QStringLiteral("T_Log")) && refusal.contains(QStringLiteral("LogID"))) << refusal.toStdString();
        // The recorded version is still 1, so the refused upgrade did not mark the database as
        // upgraded.
        EXPECT_EQ(ly::Upgrade::storedVersion(*open(full, true), fresh), 1);
    } else { // the row id takes a number that is free
        a.upgradeDatabase(full, fresh, false);
        auto ws = open(full);
        ws->execute(addRow, {QStringLiteral("new")});
        // SQLite picks an unused row id by itself once the largest is taken, so the number cannot
        // be predicted and just the count of rows is checked.
        EXPECT_EQ(ids(*ws).size(), 2);
    }
}

TEST_F(DbSchema, WorkstationRoleWritesDataButCannotChangeTheSchema)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite has no roles: the file belongs to whoever may open it";
    conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES (?, ?)"),
                   {QStringLiteral("U1"), QStringLiteral("x")});
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_UnitSet WHERE UnitName = ?"), {QStringLiteral("x")}).toInt(), 1);
    // Even a table the login can see is closed to its writes when it records the schema. The
    // insert above rules out that the login simply lacks every right.
    EXPECT_THROW(conn().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Fingerprint = ?"), {QStringLiteral("x")}), DbError);
    EXPECT_THROW(conn().executeDirect(QStringLiteral("CREATE TABLE T_Mine (A integer)")), DbError);
    EXPECT_THROW(conn().executeDirect(QStringLiteral("ALTER TABLE Xt_SchemaInfo ADD COLUMN B integer")), DbError);
    EXPECT_THROW(conn().executeDirect(QStringLiteral("DROP TABLE Xt_SchemaInfo")), DbError);

    // A table the owner makes later gets no right by itself: the workstations
    // get what the catalog declares, at an upgrade.
    owner().executeDirect(QStringLiteral("CREATE TABLE T_Later (A integer PRIMARY KEY)"));
    EXPECT_THROW(conn().execute(QStringLiteral("INSERT INTO T_Later (A) VALUES (?)"), {1}), DbError);
    EXPECT_THROW(conn().scalar(QStringLiteral("SELECT A FROM T_Later")), DbError);
}

// An index that carries columns beside its keys: an upgrade makes it, the
// engine keeps the carried columns in it, and a walk along its keys that asks
// for them reads no rows.
TEST_F(DbSchema, IndexCarryingColumnsIsMadeByTheUpgradeAndAnswersAlone)
{
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    v1.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t个\n02\t只\n");
    OldSchema v2(2);
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), R"(table Gy_Unit  计量单位
UnitCode  code(10)
UnitName  name(20)
Kind      int
primary key (UnitCode)
index (Kind, UnitCode) include (UnitName)
)");
    v2.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t个\n02\t只\n");
    const Catalog fresh = v2.load();
    // The carried columns are looked up by the position of the index in the table, here the first.
    // value() gives an empty list when there is none, so a parser that dropped the include would
    // fail the comparison instead of crashing.
    ASSERT_EQ(fresh.table(u"Gy_Unit")->indexIncludes.value(0), QStringList{QStringLiteral("UnitName")});

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, v1.load());
    const ly::UpgradeResult up = a.upgradeDatabase(db, fresh);
    // The name is built in lower case from table, keys and carried columns: Gy_Unit, then Kind and
    // UnitCode, then UnitName. An index carrying other columns therefore gets another name.
    EXPECT_TRUE(up.createdIndexes.contains(QStringLiteral("ix_gy_unit_kind_unitcode_unitname")));
    EXPECT_TRUE(a.upgradeDatabase(db, fresh).createdIndexes.isEmpty());

    ly::ConnectionParams p = params();
    p.database = a.databaseName(db);
    Connection ws;
    ws.open(p);
    ws.setCatalog(&fresh);
    if (isPostgres()) {
        // PostgreSQL keeps the definition as text, so its ending shows that unitname is carried
        // and is not a third key. The test returns here because the query plan below is in
        // SQLite's own form.
        EXPECT_TRUE(ws.scalar(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = ?"),
                              {QStringLiteral("ix_gy_unit_kind_unitcode_unitname")})
                        .toString()
                        .endsWith(QStringLiteral("(kind, unitcode) INCLUDE (unitname)")));
        return;
    }
    // Kind is fixed by the condition, so the index yields its entries already in the order of
    // UnitCode. SQLite says COVERING INDEX in the last column of the plan when it takes the result
    // from the index alone.
    const ly::RecordSet plan = ws.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT UnitCode, UnitName FROM Gy_Unit WHERE Kind = ? "
                                                       "ORDER BY UnitCode LIMIT 10"),
                                        {0});
    EXPECT_TRUE(plan.at(0, plan.fieldCount() - 1).toString().contains(QStringLiteral("COVERING INDEX ix_gy_unit_kind_unitcode_unitname")))
        << plan.at(0, plan.fieldCount() - 1).toString().toStdString();
}

// A table declared with room on its pages has it whether it is made new or
// upgraded, and there an update of a column no index holds stays on its page
// and writes no index entry.
TEST_F(DbSchema, RoomOnThePagesKeepsAnUnindexedUpdateOnItsPage)
{
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    v1.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t个\n02\t只\n");
    OldSchema v2(2);
    // On PostgreSQL, fillfactor 80 leaves a fifth of each page free when rows are inserted, so a
    // new version of a row can stay beside the old one. Stock is in no index, the other condition
    // for that.
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), R"(table Gy_Unit  计量单位
fillfactor 80
UnitCode  code(10)
UnitName  name(20)
Stock     quantity
primary key (UnitCode)
index (UnitName)
)");
    v2.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t个\n02\t只\n");
    const Catalog fresh = v2.load();
    EXPECT_EQ(fresh.table(u"Gy_Unit")->fillFactor, 80);

    ly::Admin a = admin();
    const QString upgraded = scratchDatabase();
    a.createEmptyDatabase(upgraded);
    a.upgradeDatabase(upgraded, v1.load());
    a.upgradeDatabase(upgraded, fresh);
    const QString made = scratchDatabase();
    a.createEmptyDatabase(made);
    a.upgradeDatabase(made, fresh);

    for (const QString &db : {upgraded, made}) {
        ly::ConnectionParams p = params();
        p.database = a.databaseName(db);
        Connection ws;
        ws.open(p);
        ws.setCatalog(&fresh);
        // The counter read below covers the current transaction and nothing else, so the update
        // and the reading have to share this one.
        ly::Transaction t(ws);
        // The sum of 2 also shows that Stock starts at 0 in both rows on either path. Adding 1 to
        // a null would leave it null.
        ws.execute(QStringLiteral("UPDATE Gy_Unit SET Stock = Stock + 1"));
        EXPECT_EQ(ly::Decimal::fromVariant(ws.scalar(QStringLiteral("SELECT SUM(Stock) FROM Gy_Unit"))), ly::Decimal(2));
        if (!isPostgres())
            continue;
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class WHERE relname = 'gy_unit'"))
                      .toString(),
                  QStringLiteral("fillfactor=80"))
            << db.toStdString();
        EXPECT_EQ(ws.scalar(QStringLiteral("SELECT pg_stat_get_xact_tuples_hot_updated('gy_unit'::regclass)")).toInt(), 2)
            << db.toStdString();
    }
}

// A table that keeps the pinyin initials of a name: an upgrade that adds the
// column fills it for the rows already there, and every later write of the
// name, an insert or a rename by any statement that writes it as a value,
// keeps it.
TEST_F(DbSchema, InitialsOfANameFollowTheUpgradeInsertsAndRenames)
{
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    v1.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t北京电子\n02\t3M公司\n");
    OldSchema v2(2);
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), R"(table Gy_Unit  计量单位
UnitCode  code(10)
UnitName  name(20)
UnitNameInitials  initials(UnitName)
primary key (UnitCode)
index (UnitNameInitials)
trigram (UnitName)
)");
    v2.write(QStringLiteral("rows/Gy_Unit.tsv"), "UnitCode\tUnitName\n01\t北京电子\n02\t3M公司\n");
    const Catalog fresh = v2.load();
    // The column declares no length of its own and takes that of its source, name(20).
    EXPECT_EQ(fresh.table(u"Gy_Unit")->column(u"UnitNameInitials")->length, 20);

    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, v1.load());
    const ly::UpgradeResult up = a.upgradeDatabase(db, fresh);
    EXPECT_EQ(up.addedColumns, QStringList{QStringLiteral("Gy_Unit.UnitNameInitials")});
    EXPECT_TRUE(up.createdIndexes.contains(QStringLiteral("tg_gy_unit_unitname")));

    ly::ConnectionParams p = params();
    p.database = a.databaseName(db);
    Connection ws;
    ws.open(p);
    ws.setCatalog(&fresh);
    auto initials = [&](const char *code) {
        return ws.scalar(QStringLiteral("SELECT UnitNameInitials FROM Gy_Unit WHERE UnitCode = ?"), {QString::fromUtf8(code)})
            .toString();
    };
    EXPECT_EQ(initials("01"), QStringLiteral("BJDZ"));
    // Digits and Latin letters are kept as they are, and each Chinese character gives one letter:
    // 3M公司 becomes 3MGS.
    EXPECT_EQ(initials("02"), QStringLiteral("3MGS"));
    // SQLite: the full-text index of the names holds the rows the upgrade
    // found, follows later writes, and a second upgrade leaves it be.
    auto containing = [&](const char *text) {
        // The tg_ table queried below belongs to SQLite, so on PostgreSQL the answer is empty and
        // the expectations choose none. Trigrams need at least three characters, which is why the
        // texts searched for have three.
        if (isPostgres())
            return QStringList();
        const ly::RecordSet rs = ws.query(QStringLiteral("SELECT UnitCode FROM Gy_Unit WHERE rowid IN (SELECT rowid FROM "
                                                     "tg_gy_unit_unitname WHERE tg_gy_unit_unitname MATCH ?) ORDER BY UnitCode"),
                                      {QString::fromUtf8(text)});
        QStringList codes;
        for (int i = 0; i < rs.recordCount(); ++i)
            codes << rs.at(i, 0).toString();
        return codes;
    };
    const QStringList none;
    EXPECT_EQ(containing("京电子"), isPostgres() ? none : QStringList{QStringLiteral("01")});
    EXPECT_TRUE(a.upgradeDatabase(db, fresh).createdIndexes.isEmpty());

    ws.insertRow(QStringLiteral("Gy_Unit"), {{QStringLiteral("UnitCode"), QStringLiteral("03")},
                                             {QStringLiteral("UnitName"), QStringLiteral("深圳市电子有限公司")}});
    // The same rule is checked on a plain statement beside insertRow. The blank at the end of the
    // name leaves no trace in the initials.
    ws.execute(QStringLiteral("INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?)"),
               {QStringLiteral("04"), QStringLiteral("上海 ")});
    EXPECT_EQ(initials("03"), QStringLiteral("SZSDZYXGS"));
    EXPECT_EQ(initials("04"), QStringLiteral("SH"));
    ws.updateRow(QStringLiteral("Gy_Unit"), {{QStringLiteral("UnitCode"), QStringLiteral("01")}},
                 {{QStringLiteral("UnitName"), QStringLiteral("天津")}});
    ws.execute(QStringLiteral("UPDATE Gy_Unit SET UnitName = ? WHERE UnitCode = ?"), {QString(), QStringLiteral("02")});
    EXPECT_EQ(initials("01"), QStringLiteral("TJ"));
    // Holds whether the column is null or an empty text, since both read back as an empty string.
    EXPECT_EQ(initials("02"), QString());
    EXPECT_EQ(containing("京电子"), none);
    EXPECT_EQ(containing("市电子"), isPostgres() ? none : QStringList{QStringLiteral("03")});
    // A statement that writes the initials itself is left as it is.
    ws.execute(QStringLiteral("UPDATE Gy_Unit SET UnitName = ?, UnitNameInitials = ? WHERE UnitCode = ?"),
               {QStringLiteral("北京"), QStringLiteral("PEKING"), QStringLiteral("04")});
    EXPECT_EQ(initials("04"), QStringLiteral("PEKING"));

    // An upsert keeps them on either path; its conflict takes the inserted initials.
    const QString upsert = ws.dialect().upsert(QStringLiteral("Gy_Unit"), {QStringLiteral("UnitCode"), QStringLiteral("UnitName")},
                                               {QStringLiteral("UnitCode")});
    ws.execute(upsert, {QStringLiteral("05"), QStringLiteral("广州")});
    // 04 exists, so this takes the conflict path and replaces the PEKING written by hand with ZQ;
    // 05 above was new and took the insert path.
    ws.execute(upsert, {QStringLiteral("04"), QStringLiteral("重庆")});
    EXPECT_EQ(initials("05"), QStringLiteral("GZ"));
    EXPECT_EQ(initials("04"), QStringLiteral("ZQ"));

    // What the rule cannot keep is refused, and writes nothing.
    const struct {
        // What the refused statements share is that the name does not arrive as one plain value
        // for one row: several rows at once, a SELECT as source, a name computed from the stored
        // one, or a conflict branch with a name or condition of its own.
        const char *sql;
        std::vector<const char *> args;
    } stale[] = {
        {"INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?), (?, ?)", {"06", "南京", "07", "杭州"}},
        {"INSERT INTO Gy_Unit (UnitCode, UnitName) SELECT ?, ?", {"06", "南京"}},
        {"INSERT INTO Gy_Unit (UnitCode, UnitName) SELECT '06', UnitName FROM Gy_Unit WHERE UnitCode = ?", {"05"}},
        {"UPDATE Gy_Unit SET UnitName = UnitName || ? WHERE UnitCode = ?", {"市", "05"}},
        {"UPDATE Gy_Unit SET UnitName = UPPER(UnitName) WHERE UnitCode = '05'", {}},
        {"INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?) ON CONFLICT (UnitCode) DO UPDATE SET UnitName = ?",
         {"05", "南京", "南京"}},
        {"INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES (?, ?) ON CONFLICT (UnitCode) DO UPDATE SET UnitName = "
         "excluded.UnitName WHERE Gy_Unit.UnitCode <> ''",
         {"05", "南京"}},
    };
    for (const auto &c : stale) {
        QVariantList args;
        for (const char *v : c.args)
            args << QString::fromUtf8(v);
        EXPECT_THROW(ws.execute(QString::fromUtf8(c.sql), args), DbError) << c.sql;
    }
    // Units 01 to 05 are there and 06 and 07 are not, so the refused inserts wrote nothing. The
    // two checks after it show the same for the updates of 05.
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Unit")).toInt(), 5);
    EXPECT_EQ(initials("05"), QStringLiteral("GZ"));
    EXPECT_EQ(ws.scalar(QStringLiteral("SELECT UnitName FROM Gy_Unit WHERE UnitCode = ?"), {QStringLiteral("05")}).toString(),
              QStringLiteral("广州"));
    // Writing the initials too passes, several rows at once included.
    ws.execute(QStringLiteral("INSERT INTO Gy_Unit (UnitCode, UnitName, UnitNameInitials) VALUES (?, ?, ?), (?, ?, ?)"),
               {QStringLiteral("06"), QStringLiteral("南京"), QStringLiteral("NJ"), QStringLiteral("07"),
                QStringLiteral("杭州"), QStringLiteral("HZ")});
    EXPECT_EQ(initials("07"), QStringLiteral("HZ"));
    // A name written as a text of the statement's own gets the initials of that text.
    ws.execute(QStringLiteral("INSERT INTO Gy_Unit (UnitCode, UnitName) VALUES ('08', '厦门')"));
    ws.execute(QStringLiteral("UPDATE Gy_Unit SET UnitName = '青岛' WHERE UnitCode = ?"), {QStringLiteral("07")});
    EXPECT_EQ(initials("08"), QStringLiteral("XM"));
    EXPECT_EQ(initials("07"), QStringLiteral("QD"));
}

// A set made by an older program on an older server: every role may
// connect to it and make temporary tables, and create objects in public,
// the workstation login too. The upgrade takes all of that back and leaves
// the login what it needs.
TEST_F(DbSchema, AnUpgradedOlderSetAdmitsTheOwnerAndTheLoginOnly)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite files are their owner's alone";
    OldSchema v1(1);
    v1.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV1);
    OldSchema v2(2);
    v2.write(QStringLiteral("tables/Gy_Unit.tbl"), kUnitV2);
    const QString db = scratchDatabase();
    ly::Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, v1.load());
    const QString role = settings().user;
    {
        auto older = open(db, true);
        older->executeDirect(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO PUBLIC").arg(db));
        // The login gets its rights twice, through PUBLIC and by name. PostgreSQL keeps these
        // apart, so an upgrade that revoked them from PUBLIC alone would leave the login's own in
        // place.
        older->executeDirect(QStringLiteral("GRANT ALL ON DATABASE %1 TO %2").arg(db, role));
        older->executeDirect(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        older->executeDirect(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role));
    }

    a.upgradeDatabase(db, v2.load());
    struct Right {
        // who is a role name, or null for the workstation login, whose name is known only at run
        // time. question is an SQL condition with two placeholders, the role first and the
        // database second.
        const char *who, *question;
        bool granted;
    };
    // The schema questions have no use for the database name, so "? <> ''" takes up the second
    // argument. It is true for a name that is not empty and leaves the answer to
    // has_schema_privilege. The name public stands for the rights of every role.
    const Right rights[] = {
        {"public", "has_database_privilege(?, ?, 'CONNECT')", false},
        {"public", "has_database_privilege(?, ?, 'TEMPORARY')", false},
        {"public", "has_database_privilege(?, ?, 'CREATE')", false},
        {"public", "has_schema_privilege(?, 'public', 'CREATE') AND ? <> ''", false},
        {"public", "has_schema_privilege(?, 'public', 'USAGE') AND ? <> ''", false},
        {nullptr, "has_database_privilege(?, ?, 'CONNECT')", true},
        {nullptr, "has_database_privilege(?, ?, 'TEMPORARY')", false},
        {nullptr, "has_database_privilege(?, ?, 'CREATE')", false},
        {nullptr, "has_schema_privilege(?, 'public', 'CREATE') AND ? <> ''", false},
        {nullptr, "has_schema_privilege(?, 'public', 'USAGE') AND ? <> ''", true},
    };
    auto asOwner = open(db, true);
    for (const Right &r : rights) {
        const QString who = r.who ? QString::fromLatin1(r.who) : role;
        SCOPED_TRACE(who.toStdString() + ": " + r.question);
        EXPECT_EQ(asOwner->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(r.question), {who, a.databaseName(db)}).toBool(),
                  r.granted);
    }
    auto ws = open(db);
    // The rights are tried out as well as asked about. A refusal for lack of rights arrives as
    // DbError::Other, and reading the units still works, since the login keeps CONNECT and USAGE.
    EXPECT_EQ(failureOf([&] { ws->executeDirect(QStringLiteral("CREATE TABLE public.t_mine (a integer)")); }), DbError::Other);
    EXPECT_EQ(failureOf([&] { ws->executeDirect(QStringLiteral("CREATE TEMPORARY TABLE t_mine (a integer)")); }), DbError::Other);
    EXPECT_NO_THROW(ws->query(QStringLiteral("SELECT UnitCode FROM Gy_Unit")));
}
