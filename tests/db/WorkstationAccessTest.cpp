#include "core/Rights.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/OperatorLogin.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"

#include <QSet>
#include <gtest/gtest.h>

using ly::Catalog;
using ly::Connection;
using ly::DbError;

namespace {

// What the workstations' login may do on every column of the account set's
// tables, as the server answers it: "table.column:SELECT,INSERT,UPDATE,DELETE".
QStringList rightsOn(Connection &owner, const QString &role)
{
    const ly::RecordSet rs = owner.query(
        QStringLiteral("SELECT c.table_name AS t, c.column_name AS c, "
                       "has_column_privilege(?, c.table_name, c.column_name, 'SELECT') AS s, "
                       "has_column_privilege(?, c.table_name, c.column_name, 'INSERT') AS i, "
                       "has_column_privilege(?, c.table_name, c.column_name, 'UPDATE') AS u, "
                       "has_table_privilege(?, c.table_name, 'DELETE') AS d "
                       "FROM information_schema.columns c JOIN information_schema.tables t "
                       "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
                       "WHERE c.table_schema = 'public' AND t.table_type = 'BASE TABLE' "
                       "ORDER BY c.table_name, c.column_name"),
        {role, role, role, role});
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        QStringList granted;
        for (const char *p : {"s", "i", "u", "d"})
            if (rs.at(r, QString::fromLatin1(p)).toBool())
                granted << QString::fromLatin1(p);
        out << rs.text(r, 0) + u'.' + rs.text(r, 1) + u':' + granted.join(u',');
    }
    out.sort();
    return out;
}

// The same as the catalog declares it.
QStringList declaredRights(const Catalog &catalog)
{
    QStringList out;
    for (const ly::TableDef &t : catalog.tables()) {
        for (const ly::ColumnDef &c : t.columns) {
            QStringList granted;
            for (const auto &[privilege, letter] : {std::pair{"SELECT", "s"}, std::pair{"INSERT", "i"},
                                                    std::pair{"UPDATE", "u"}, std::pair{"DELETE", "d"}}) {
                for (const ly::TableGrant &g : t.access)
                    if (g.privilege == QLatin1String(privilege) &&
                        (g.columns.isEmpty() || g.columns.contains(c.name, Qt::CaseInsensitive)))
                        granted << QString::fromLatin1(letter);
            }
            out << t.name.toLower() + u'.' + c.name.toLower() + u':' + granted.join(u',');
        }
    }
    out.sort();
    return out;
}

// The server's refusal of a statement the workstations' login may not send.
bool refused(Connection &c, const QString &sql)
{
    try {
        c.execute(sql);
    } catch (const DbError &e) {
        return e.message().contains(QStringLiteral("permission denied")) || e.message().contains(QStringLiteral("must be owner"));
    }
    return false;
}

// What would set the log's numbering back, or up to the top of the range.
const char *const kResetLogNumbering[] = {
    "SELECT setval(pg_get_serial_sequence('system_log', 'logid'), 1)",
    "SELECT setval(pg_get_serial_sequence('system_log', 'logid'), 9223372036854775807)",
    "SELECT nextval(pg_get_serial_sequence('system_log', 'logid'))",
    "ALTER SEQUENCE sq_system_log_logid RESTART",
    "ALTER TABLE System_Log ALTER COLUMN LogID RESTART WITH 1",
    "ALTER TABLE System_Log ALTER COLUMN LogID DROP IDENTITY",
};

} // namespace

class DbWorkstationAccess : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!isPostgres())
            GTEST_SKIP() << "SQLite has no roles: the file is its user's alone";
        owner().execute(QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID, Explain) "
                                       "VALUES ('T01', '操作员', '200201202', '0', '')"));
    }
};

// With the shared login alone nobody reads a password, changes a right, a
// standing or a password, erases or rewrites the log, or changes what the
// other workstations run.
TEST_F(DbWorkstationAccess, WhatEveryWorkstationReliesOnIsOutOfReach)
{
    const char *const statements[] = {
        "SELECT czmm FROM Gy_Czygl",
        "SELECT * FROM Gy_Czygl",
        "SELECT czybm FROM Gy_Czygl WHERE czmm LIKE '2%'",
        "UPDATE Gy_Czygl SET AuthorityID = '1111111111' WHERE czybm = 'T01'",
        "UPDATE Gy_Czygl SET Explain = '管理层' WHERE czybm = 'T01'",
        "UPDATE Gy_Czygl SET czmm = '' WHERE czybm = 'T01'",
        "INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES ('T99', '新人', '1111')",
        "DELETE FROM Gy_Czygl",
        "SELECT czybm FROM Gy_Czygl WHERE czybm = 'T01' FOR UPDATE",
        "INSERT INTO System_UserGroup (groupid, GroupName, AuthorityID) VALUES ('G9', '组', '1111')",
        "INSERT INTO System_UserGroupInfo (userid, groupid) VALUES ('T01', 'XS')",
        "UPDATE xt_xtgnb SET ID = 1",
        "DELETE FROM System_Log",
        "UPDATE System_Log SET userid = 'T02'",
        "INSERT INTO System_Log (LogID, userid, State) VALUES (9223372036854775807, 'T01', '完成')",
        "UPDATE Xt_tyhelp SET sql_string = 'SELECT 1'",
        "UPDATE Xt_text_input SET judge_base = 'SELECT 1'",
        "DELETE FROM Xt_ComboList",
        "UPDATE xt_BillDesign SET BillName = 'x'",
        "UPDATE Xt_Grid SET FieldsName = 'x'",
        "UPDATE Xt_Grid_Kf SET FieldsName = 'x'",
        "DELETE FROM xt_dybbcs",
        "UPDATE xt_billgridprint SET ColIndex = '999'",
        "UPDATE Xt_SchemaInfo SET Version = 1",
        "DELETE FROM Xt_InstalledRow",
        "SELECT * FROM ly_login.challenge",
        "SELECT ly_login.hmac_sha256('\\x01'::bytea, '\\x02'::bytea)",
    };
    for (const char *sql : statements)
        EXPECT_TRUE(refused(conn(), QString::fromUtf8(sql))) << sql;
    for (const char *sql : kResetLogNumbering)
        EXPECT_TRUE(refused(conn(), QString::fromUtf8(sql))) << sql;

    // What the windows do still works: the operator list and the rights
    // check, business writes, a new log row, the saved grid layout.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT czybm, czymc, AuthorityID, Explain, xgrq FROM Gy_Czygl")).recordCount(), 1);
    conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES ('U1', '件')"));
    conn().execute(QStringLiteral("UPDATE Gy_UnitSet SET UnitName = '只' WHERE UnitCode = 'U1'"));
    conn().execute(QStringLiteral("DELETE FROM Gy_UnitSet WHERE UnitCode = 'U1'"));
    const int logged = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log")).toInt();
    EXPECT_FALSE(ly::CheckRight(QStringLiteral("Xs_O_OrderBill"), QStringLiteral("T01"), ly::RightLogOnly, false, false,
                                conn()));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log")).toInt(), logged + 1);
    EXPECT_GT(conn().execute(QStringLiteral("UPDATE Xt_Grid SET ColWidth = ColWidth + 1, ColId = ColId, ColHidden = ColHidden "
                                            "WHERE Grid_Code = 'Gy_Customer'")),
              0);
    EXPECT_NO_THROW(conn().query(QStringLiteral("SELECT czybm, czymc FROM Gy_V_WarehousePower")));
}

// The rights are the catalog's, table by table and column by column; an
// upgrade puts them back whatever was granted or revoked by hand.
TEST_F(DbWorkstationAccess, UpgradeGrantsExactlyWhatTheCatalogDeclares)
{
    const QString role = settings().user;
    EXPECT_EQ(rightsOn(owner(), role), declaredRights(Catalog::accountSet()));
    const QString gyCzygl = rightsOn(owner(), role).filter(QStringLiteral("gy_czygl.")).join(u' ');
    EXPECT_EQ(gyCzygl.toStdString(), "gy_czygl.authorityid:s gy_czygl.czmm: gy_czygl.czybm:s gy_czygl.czymc:s "
                                     "gy_czygl.explain:s gy_czygl.xgrq:s");

    owner().executeDirect(QStringLiteral("GRANT ALL ON Gy_Czygl, Xt_SchemaInfo, System_Log TO %1").arg(role));
    owner().executeDirect(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
    owner().executeDirect(QStringLiteral("REVOKE ALL ON Gy_Customer FROM %1").arg(role));
    admin().upgradeDatabase(params().database, Catalog::accountSet(), false);
    EXPECT_EQ(rightsOn(owner(), role), declaredRights(Catalog::accountSet()));
    for (const char *sql : kResetLogNumbering)
        EXPECT_TRUE(refused(conn(), QString::fromUtf8(sql))) << sql;
}

// The warehouse rights lock their operator's row as SELECT ... FOR UPDATE
// would, which the login may not send itself: until the transaction ends.
TEST_F(DbWorkstationAccess, OperatorRowLockHoldsUntilTheTransactionEnds)
{
    ly::Transaction held(conn());
    EXPECT_TRUE(ly::OperatorLogin::lockOperatorRow(conn(), QStringLiteral("t01")));
    EXPECT_FALSE(ly::OperatorLogin::lockOperatorRow(conn(), QStringLiteral("T99")));
    const auto waiting = openImpatient();
    EXPECT_EQ(failureOf([&] {
                  ly::Transaction t(*waiting);
                  ly::OperatorLogin::lockOperatorRow(*waiting, QStringLiteral("T01"));
              }),
              DbError::Busy);
    held.rollback();
    ly::Transaction t(*waiting);
    EXPECT_TRUE(ly::OperatorLogin::lockOperatorRow(*waiting, QStringLiteral("T01")));
}
