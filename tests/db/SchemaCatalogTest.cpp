/*
 * Checks how a folder of schema files becomes a Catalog, and which message a faulty folder gives.
 * Most tests fill a SchemaFolder with small table, view or row files, then call load() for the
 * catalog or error() for the text of the failure. The schemas built into the program are loaded as
 * well, with their upgrade steps. The last test needs no folder and looks only at the names
 * SchemaDdl makes for database objects.
 */
#include "db/Catalog.h"
#include "support/SchemaFolder.h"
#include "db/SchemaDdl.h"
#include "db/UpgradeSteps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using ly::Catalog;
using ly::ColKind;

namespace {

// A schema folder in a temp directory, written file by file.

const char *kCustomer = R"(# customers
table Gy_Customer  客户档案 (for people)
versioned

cCusCode     code(20)
cCusName     name(100)
cCusClass    code(12)   ref Gy_CustomerClass.cClassCode
Credit       amount
Discount     decimal (5, 2)  default 100
Level        int        default 1
StartDate    date
Note         memo
MustClass    code(12)   not null default 'A1'   # explicit: never "none"

primary key (cCusCode)
unique (cCusName)
index (Level, StartDate)
)";

// ParentCode refers to the table's own key, which loads without being taken for a circle of
// tables. The rows test also rests on this text: the reference makes ParentCode nullable, so a row
// may leave it null, and code(12) sets the length its last case exceeds.
const char *kCustomerClass = R"(table Gy_CustomerClass  客户分类
cClassCode  code(12)
cClassName  name(40)
ParentCode  code(12) ref Gy_CustomerClass.cClassCode
primary key (cClassCode)
)";

} // namespace

TEST(SchemaCatalog, CompiledInSchemasLoad)
{
    const Catalog &acc = Catalog::accountSet();
    const Catalog &master = Catalog::master();
    EXPECT_EQ(acc.name(), QStringLiteral("account"));
    EXPECT_EQ(master.name(), QStringLiteral("master"));
    EXPECT_GE(acc.version(), 1);
    EXPECT_NE(acc.table(u"xt_schemainfo"), nullptr);
    EXPECT_EQ(acc.fingerprint().size(), 40);
    EXPECT_NE(acc.fingerprint(), master.fingerprint());

    const ly::TableDef *db = master.table(u"KWSystem_Databases");
    // An assertion and not an expectation, since the lines below go through the pointer.
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->primaryKey, QStringList{QStringLiteral("Number")});
    ASSERT_NE(db->column(u"ynuse"), nullptr);
    EXPECT_EQ(db->column(u"ynuse")->kind, ColKind::Int);

    // The upgrade reads its steps only when a database is behind: the
    // shipped ones are checked here, with the rest of the folders.
    EXPECT_NO_THROW(ly::upgradeSteps(acc));
    EXPECT_NO_THROW(ly::upgradeSteps(master));
}

// Column rules, seen through one table that uses most of them: a plain column is not null and
// takes a default of its kind, while a reference or a date is nullable unless the file says
// otherwise.
TEST(SchemaCatalog, ColumnsTakeTheirKindsAndDefaults)
{
    SchemaFolder s;
    s.table(QStringLiteral("Gy_Customer"), kCustomer);
    s.table(QStringLiteral("Gy_CustomerClass"), kCustomerClass);
    const Catalog c = s.load();

    // Referenced tables come first whatever the file names say.
    ASSERT_EQ(c.tables().size(), 2);
    // Gy_Customer was written first and also sorts first, so only its reference to
    // Gy_CustomerClass can put that table ahead. Tables made in this order find their reference
    // targets already there.
    EXPECT_EQ(c.tables().at(0).name, QStringLiteral("Gy_CustomerClass"));

    // The file spells it Gy_Customer: a table is found whatever the case of the name asked for.
    const ly::TableDef &t = *c.table(u"GY_CUSTOMER");
    // The caption is the rest of the line after the table name, with its inner space and brackets
    // kept and the spaces before it dropped.
    EXPECT_EQ(t.caption, QStringLiteral("客户档案 (for people)"));
    EXPECT_TRUE(t.versioned);

    // What the loader should make of a column. Length belongs to texts, precision and scale to
    // decimals, and what does not apply stays 0: amount becomes 19 and 4 with no numbers in the
    // file, decimal (5, 2) becomes 5 and 2. RowVer stands nowhere in the text; the word versioned
    // adds it.
    struct Expect {
        const char *col;
        ColKind kind;
        int length, precision, scale;
        bool nullable;
        // The default as SQL text, so a text default keeps its quotes: 'A1' is five characters
        // less one, quotes counted, and not the bare A1.
        const char *def;
    } cases[] = {
        {"cCusCode", ColKind::Code, 20, 0, 0, false, ""},      // key: no default
        {"cCusName", ColKind::Name, 100, 0, 0, false, "''"},
        {"cCusClass", ColKind::Code, 12, 0, 0, true, ""},      // a reference: NULL is "none"
        {"Credit", ColKind::Amount, 0, 19, 4, false, "0"},
        {"Discount", ColKind::Decimal, 0, 5, 2, false, "100"},
        {"Level", ColKind::Int, 0, 0, 0, false, "1"},
        {"StartDate", ColKind::Date, 0, 0, 0, true, ""},
        {"Note", ColKind::Memo, 0, 0, 0, false, "''"},
        {"MustClass", ColKind::Code, 12, 0, 0, false, "'A1'"},
        {"RowVer", ColKind::Id, 0, 0, 0, false, "0"},
    };
    for (const Expect &e : cases) {
        // Stops the test at a missing column, as the checks that follow read through the pointer.
        const ly::ColumnDef *col = t.column(QString::fromLatin1(e.col));
        ASSERT_NE(col, nullptr) << e.col;
        EXPECT_EQ(col->kind, e.kind) << e.col;
        EXPECT_EQ(col->length, e.length) << e.col;
        EXPECT_EQ(col->precision, e.precision) << e.col;
        EXPECT_EQ(col->scale, e.scale) << e.col;
        EXPECT_EQ(col->nullable, e.nullable) << e.col;
        EXPECT_EQ(col->defaultSql, QString::fromLatin1(e.def)) << e.col;
    }
    // Only cCusClass has a ref. MustClass has the same kind and length but gives no key of its
    // own.
    ASSERT_EQ(t.foreignKeys.size(), 1);
    EXPECT_EQ(t.foreignKeys.at(0).refTable, QStringLiteral("Gy_CustomerClass"));
    EXPECT_EQ(t.foreignKeys.at(0).columns, QStringList{QStringLiteral("cCusClass")});
    // The unique key comes before the index in the file, yet the index is found at position 0, so
    // the unique key is not listed ahead of it.
    EXPECT_EQ(t.indexes.value(0), (QStringList{QStringLiteral("Level"), QStringLiteral("StartDate")}));
}

// A fault is reported as file, line and reason, with lines counted from 1 and the table line as
// the first. Faults of the file as a whole, such as no primary key or a file name that differs
// from the table's, carry no line number.
TEST(SchemaCatalog, MalformedDefinitionsNameFileAndLine)
{
    struct Case {
        const char *text;
        // Only a part of the error has to match, so text around it does not matter.
        const char *message;
    } cases[] = {
        {"table A x\nId idd\nprimary key (Id)\n", "A.tbl:2: unknown column kind \"idd\""},
        {"table A x\nNm name\nprimary key (Nm)\n", "A.tbl:2: kind name needs a length, e.g. name(20)"},
        {"table A x\nOrder int\nprimary key (Order)\n", "A.tbl:2: column name Order is an SQL keyword"},
        {"table A x\nId id null\nprimary key (Id)\n", "A.tbl:2: primary key column Id cannot be null"},
        {"table A x\nId id\n", "A.tbl: table A has no primary key"},
        {"table A x\nId id\nId int\nprimary key (Id)\n", "A.tbl:3: column Id declared twice"},
        {"table A x\nId id\nC code(3) default 'abcd'\nprimary key (Id)\n", "A.tbl:3: C: 'abcd' is longer than 3"},
        {"table A x\nId id\nQ quantity default 'x'\nprimary key (Id)\n", "A.tbl:3: Q: \"x\" is not a number"},
        {"table A x\nId id\nunique (Missing)\nprimary key (Id)\n", "A.tbl:3: table A has no column Missing"},
        {"table A x\nId id\nX code(5) ref Nope.Code\nprimary key (Id)\n",
         "A.tbl:3: A refers to table Nope, which no table file declares"},
        {"table A x\nId id\nN name(5) ref A.N\nprimary key (Id)\n",
         "A.tbl:3: A (N) is neither the primary key nor a unique key of A"},
        {"table A x\nId id\nC code(5)\nforeign key (C) references A (Id)\nprimary key (Id)\n",
         "A.tbl:4: A.C and A.Id are not of the same kind"},
        {"table A x\nId id\nN int\nindex (N) include (Missing)\nprimary key (Id)\n", "A.tbl:4: table A has no column Missing"},
        {"table A x\nId id\nN int\nunique (N) include (Id)\nprimary key (Id)\n", "A.tbl:4: expected: unique (A, B)"},
        {"table A x\nId id\nN int\nindex (N) covering (Id)\nprimary key (Id)\n", "A.tbl:4: expected: index (A, B) [include (C, D)]"},
        // A key over the filled rows: texts only, named by no reference.
        {"table A x\nId id\nN int\nunique (N) where not empty\nprimary key (Id)\n",
         "A.tbl:4: unique ... where not empty: N must be a text column that is not null"},
        {"table A x\nId id\nN code(5) null\nunique (N) where not empty\nprimary key (Id)\n",
         "A.tbl:4: unique ... where not empty: N must be a text column that is not null"},
        {"table A x\nId id\nN code(5)\nunique (N) where empty\nprimary key (Id)\n",
         "A.tbl:4: expected: unique (A, B) [where not empty]"},
        {"table A x\nId id\nN code(5)\nM code(5) ref A.N\nunique (N) where not empty\nprimary key (Id)\n",
         "A.tbl:4: A (N) is neither the primary key nor a unique key of A"},
        // The engine numbers only a lone id key (SQLite: its row id).
        {"table A x\nId int generated\nprimary key (Id)\n", "A.tbl:2: generated: Id must be an id column"},
        {"table A x\nId id\nN id generated\nprimary key (Id)\n", "A.tbl:3: generated: N must be an id column"},
        {"table A x\nId id generated\nN int\nprimary key (Id, N)\n", "A.tbl:2: generated: Id must be an id column"},
        {"table A x\nId id generated default 1\nprimary key (Id)\n", "A.tbl:2: generated: Id must be an id column"},
        {"table A x\nId id generated generated\nprimary key (Id)\n", "A.tbl:2: unexpected \"generated\" in column Id"},
        {"table A x\nfillfactor 5\nId id\nprimary key (Id)\n", "A.tbl:2: expected: fillfactor <10..100>"},
        {"table A x\nfillfactor\nId id\nprimary key (Id)\n", "A.tbl:2: expected: fillfactor <10..100>"},
        {"table B x\nId id\nprimary key (Id)\n", "A.tbl: the file of table B must be named B.tbl"},
        {"Id id\n", "A.tbl:1: the file must start with: table <Name> <caption>"},
    };
    for (const Case &c : cases) {
        // A new folder for each case, so that nothing but the text under test can cause the error.
        SchemaFolder s;
        s.table(QStringLiteral("A"), c.text);
        const std::string err = s.error();
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err << "\nwanted: " << c.message;
    }

    // Both files are sound alone, but A needs B to exist first and B needs A, which leaves no
    // order to create them in. The message names the tables of the circle.
    SchemaFolder circle;
    circle.table(QStringLiteral("A"), "table A x\nId id\nB id ref B.Id\nprimary key (Id)\n");
    circle.table(QStringLiteral("B"), "table B x\nId id\nA id ref A.Id\nprimary key (Id)\n");
    EXPECT_NE(circle.error().find("tables refer to each other in a circle: A, B"), std::string::npos) << circle.error();
}

TEST(SchemaCatalog, ViewsFollowTheirDependenciesAndEngineVariants)
{
    SchemaFolder s;
    s.table(QStringLiteral("A"), "table A x\nId id\nprimary key (Id)\n");
    // By name A_V_All comes before the view it reads. The depends line is what moves B_V_Base
    // ahead of it, so that a view is created after those it selects from.
    s.write(QStringLiteral("views/A_V_All.sql"), "-- every row\n-- depends: B_V_Base\nSELECT Id FROM B_V_Base;\n");
    s.write(QStringLiteral("views/B_V_Base.sql"), "SELECT Id FROM A");
    s.write(QStringLiteral("views/B_V_Base.pg.sql"), "SELECT Id::bigint AS Id FROM A");
    const Catalog c = s.load();
    ASSERT_EQ(c.views().size(), 2);
    EXPECT_EQ(c.views().at(0).name, QStringLiteral("B_V_Base"));
    // The plain file serves SQLite here, while the .pg.sql file takes its place for PostgreSQL
    // only.
    EXPECT_EQ(c.views().at(0).sqlite, QStringLiteral("SELECT Id FROM A"));
    EXPECT_EQ(c.views().at(0).postgresql, QStringLiteral("SELECT Id::bigint AS Id FROM A"));
    // The closing semicolon and line break are cut off; the comment lines at the top stay part of
    // the view's text.
    EXPECT_EQ(c.views().at(1).sqlite, QStringLiteral("-- every row\n-- depends: B_V_Base\nSELECT Id FROM B_V_Base"));

    // Added to the folder that just loaded, so this file alone causes the error: with neither a
    // plain nor a .pg.sql file, PostgreSQL has no text for the view.
    s.write(QStringLiteral("views/C_Only.sqlite.sql"), "SELECT 1 AS X");
    EXPECT_NE(s.error().find("view C_Only needs C_Only.sql, or both C_Only.sqlite.sql and C_Only.pg.sql"), std::string::npos)
        << s.error();
}

TEST(SchemaCatalog, InstallationRowsAreCheckedAgainstTheirTable)
{
    SchemaFolder s;
    s.table(QStringLiteral("Gy_CustomerClass"), kCustomerClass);
    // The first line names the columns and real tabs part the fields. The doubled backslashes
    // reach the file as single ones, so the name in the first row holds a written \t, not a tab
    // that would split it in two.
    s.write(QStringLiteral("rows/Gy_CustomerClass.tsv"),
            "cClassCode\tcClassName\tParentCode\n01\t国内\\t客户\t\\N\n0101\t华东\t01\n");
    const Catalog c = s.load();
    ASSERT_EQ(c.rows().size(), 1);
    const ly::RowsDef &r = c.rows().at(0);
    EXPECT_EQ(r.columns, (QStringList{QStringLiteral("cClassCode"), QStringLiteral("cClassName"), QStringLiteral("ParentCode")}));
    ASSERT_EQ(r.rows.size(), 2);
    // The written \t has become a tab inside the value, but \N is kept as it stands, so a null can
    // still be told from a text.
    EXPECT_EQ(r.rows.at(0), (QStringList{QStringLiteral("01"), QStringLiteral("国内\t客户"), QStringLiteral("\\N")}));

    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"cClassName\n国内\n", "Gy_CustomerClass.tsv:1: the primary key column cClassCode is missing"},
        {"cClassCode\tNope\n01\tx\n", "Gy_CustomerClass.tsv:1: table Gy_CustomerClass has no column \"Nope\""},
        {"cClassCode\tcClassName\n01\n", "Gy_CustomerClass.tsv:2: 1 fields where the header names 2"},
        {"cClassCode\tcClassName\n01\ta\n01\tb\n", "Gy_CustomerClass.tsv:3: a second row with the primary key (01)"},
        {"cClassCode\tcClassName\n\\N\ta\n", "Gy_CustomerClass.tsv:2: cClassCode cannot be NULL"},
        {"cClassCode\n0123456789012\n", "Gy_CustomerClass.tsv:2: cClassCode: value longer than 12"},
    };
    for (const Case &k : cases) {
        // Takes the place of the previous rows file, while the table file stays the same for all
        // cases.
        s.write(QStringLiteral("rows/Gy_CustomerClass.tsv"), k.text);
        const std::string err = s.error();
        EXPECT_NE(err.find(k.message), std::string::npos) << "got: " << err << "\nwanted: " << k.message;
    }
}

TEST(SchemaCatalog, FingerprintFollowsEveryFile)
{
    SchemaFolder s;
    s.table(QStringLiteral("A"), "table A x\nId id\nprimary key (Id)\n");
    const QByteArray first = s.load().fingerprint();
    // Loading unchanged files twice must agree; without this, a fingerprint that differed on each
    // load would pass the checks below.
    EXPECT_EQ(s.load().fingerprint(), first);
    s.write(QStringLiteral("views/V.sql"), "SELECT Id FROM A");
    const QByteArray second = s.load().fingerprint();
    EXPECT_NE(second, first);
    // Same file name, other content: the fingerprint covers what a file says, not just which files
    // there are.
    s.write(QStringLiteral("views/V.sql"), "SELECT Id AS X FROM A");
    EXPECT_NE(s.load().fingerprint(), second);
}

// PostgreSQL cuts identifiers at 63 bytes, so two long names that differ only near the end could
// become one and clash.
TEST(SchemaDdl, LongNamesStayWithinIdentifierLimitAndApart)
{
    // Joined plainly, the name would take 4 characters for "len_", 40 for the table, 1 for the
    // underscore and 21 for the column: 66 in all. The two columns differ only in their last
    // three, which are exactly what a cut at 63 would drop.
    const QString table = QStringLiteral("Xs_ConsignBillSubWithAVeryLongNameIndeed");
    const QString a = ly::SchemaDdl::objectName(QStringLiteral("len"), table, {QStringLiteral("CustomerPartNumberOne")});
    const QString b = ly::SchemaDdl::objectName(QStringLiteral("len"), table, {QStringLiteral("CustomerPartNumberTwo")});
    EXPECT_LE(a.size(), 63);
    EXPECT_TRUE(a.startsWith(u"len_xs_consignbillsub"));
    EXPECT_NE(a, b);
    // A name that fits is just the parts in lower case joined by underscores, with nothing added
    // to tell it apart.
    EXPECT_EQ(ly::SchemaDdl::objectName(QStringLiteral("ix"), QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("ix_t_a_b"));
}
