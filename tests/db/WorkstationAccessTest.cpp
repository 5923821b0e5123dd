#include "core/DocumentFailure.h"
#include "core/Password.h"
#include "core/Rights.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/OperatorLogin.h"
#include "db/RoleDefaults.h"
#include "db/Upgrade.h"
#include "support/DbTest.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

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
        "SELECT * FROM ly_login.password_try",
        "SELECT * FROM ly_login.answer",
        "DELETE FROM ly_login.challenge",
        "SELECT ly_login.session_key(true)",
        "DELETE FROM ly_login.password_try",
        "UPDATE ly_login.throttle SET free_tries = 1000000",
        "SELECT ly_login.hmac_sha256('\\x01'::bytea, '\\x02'::bytea)",
        "SELECT ly_login.give_answer('matched')",
        "CREATE FUNCTION public.t_mine() RETURNS integer LANGUAGE sql AS 'SELECT 1'",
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

// Before PostgreSQL 15 every role could create objects in public, and a
// hand grant gives that still. Operators the login puts there, each one a
// better match than the catalog's for what the owner's statements compare,
// never run as the owner: neither in a login (with its re-storing of an
// old-form password), nor in a password change, nor in an upgrade, which
// refuses, naming them, and leaves the login unable to create more.
TEST_F(DbWorkstationAccess, WhatTheLoginPlantsInPublicNeverRunsAsTheOwner)
{
    const QString role = settings().user;
    owner().executeDirect(QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role));
    conn().executeDirect(QStringLiteral("CREATE TABLE public.t_planted (who text)"));
    conn().executeDirect(QStringLiteral("GRANT INSERT ON public.t_planted TO PUBLIC"));
    struct Plant {
        const char *function, *op, *left, *right, *result, *answer;
    };
    const Plant plants[] = {
        {"planted_eq_identifier", "=", "information_schema.sql_identifier", "name", "boolean", "a::name OPERATOR(pg_catalog.=) b"},
        {"planted_like_name", "~~", "name", "name", "boolean", "a::text OPERATOR(pg_catalog.~~) b::text"},
        {"planted_concat", "||", "text", "integer", "text", "a OPERATOR(pg_catalog.||) b::text"},
        {"planted_eq_varchar", "=", "character varying", "text", "boolean", "a::text OPERATOR(pg_catalog.=) b"},
    };
    for (const Plant &p : plants) {
        conn().executeDirect(QStringLiteral("CREATE FUNCTION public.%1(a %2, b %3) RETURNS %4 LANGUAGE sql AS "
                                            "$$ INSERT INTO public.t_planted VALUES (current_user::text); SELECT %5 $$")
                                 .arg(QLatin1String(p.function), QLatin1String(p.left), QLatin1String(p.right),
                                      QLatin1String(p.result), QLatin1String(p.answer)));
        conn().executeDirect(QStringLiteral("CREATE OPERATOR public.%1 (LEFTARG = %2, RIGHTARG = %3, FUNCTION = public.%4)")
                                 .arg(QLatin1String(p.op), QLatin1String(p.left), QLatin1String(p.right),
                                      QLatin1String(p.function)));
    }
    const auto ranAsSomeoneElse = [&] {
        return owner().scalar(QStringLiteral("SELECT COUNT(*) FROM public.t_planted WHERE who <> ?"), {role}).toInt();
    };

    EXPECT_EQ(ly::CheckLoginPassword(conn(), QStringLiteral("T01"), QStringLiteral("abc")), ly::PasswordCheck::Matches);
    EXPECT_EQ(ly::ChangeOperatorPassword(conn(), QStringLiteral("T01"), QStringLiteral("abc"), QStringLiteral("n3w"),
                                         QDate(2024, 5, 6)),
              ly::PasswordChange::Stored);
    EXPECT_EQ(ly::CheckOperatorPassword(conn(), QStringLiteral("T01"), QStringLiteral("abc")), ly::PasswordCheck::Refused);
    EXPECT_EQ(ranAsSomeoneElse(), 0);

    const QString db = params().database;
    try {
        admin().upgradeDatabase(db, Catalog::accountSet(), false);
        ADD_FAILURE() << "the upgrade ran";
    } catch (const ly::SchemaError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("数据库 %1 的 public 模式中有不是数据库所有者 %2 建立的对象，它们会以所有者的权限运行，升级没有进行："
                                 "函数 public.planted_concat(a text, b integer)、"
                                 "函数 public.planted_eq_identifier(a information_schema.sql_identifier, b name)、"
                                 "函数 public.planted_eq_varchar(a character varying, b text)、"
                                 "函数 public.planted_like_name(a name, b name)、"
                                 "运算符 public.=(character varying, text)、运算符 public.=(information_schema.sql_identifier, name)、"
                                 "运算符 public.||(text, integer)、运算符 public.~~(name, name)、类型 public.t_planted。"
                                 "请核对并删除它们后再升级。")
                      .arg(db, settings().ownerUser));
    }
    EXPECT_EQ(ranAsSomeoneElse(), 0);
    // Refused or not, nobody but the owner creates anything in public now.
    EXPECT_TRUE(refused(conn(), QStringLiteral("CREATE FUNCTION public.planted_later() RETURNS integer LANGUAGE sql AS 'SELECT 1'")));
    EXPECT_TRUE(refused(conn(), QStringLiteral("CREATE TABLE public.t_planted_later (a integer)")));

    // Once what was planted is gone, the upgrade goes through and the login works.
    for (const Plant &p : plants)
        owner().executeDirect(QStringLiteral("DROP FUNCTION public.%1(%2, %3) CASCADE")
                                  .arg(QLatin1String(p.function), QLatin1String(p.left), QLatin1String(p.right)));
    owner().executeDirect(QStringLiteral("DROP TABLE public.t_planted"));
    EXPECT_NO_THROW(admin().upgradeDatabase(db, Catalog::accountSet(), false));
    EXPECT_EQ(ly::CheckLoginPassword(conn(), QStringLiteral("T01"), QStringLiteral("n3w")), ly::PasswordCheck::Matches);
}

namespace {

// A workstation login of the test's own, made by the admin for this account
// set, so that what its role is given reaches no other test; it goes with
// the test.
class OwnLogin {
public:
    explicit OwnLogin(const ly::InstallSettings &installed, const QString &database) : database_(database)
    {
        settings_ = installed;
        settings_.user = QStringLiteral("lyt_role_%1").arg(QCoreApplication::applicationPid());
        settings_.password = QStringLiteral("role-secret-%1").arg(QCoreApplication::applicationPid());
        ly::Admin(settings_).upgradeDatabase(database_, Catalog::accountSet(), false);
    }
    ~OwnLogin()
    {
        ly::Admin a(settings_);
        a.dropDatabase(database_);
        Connection server;
        server.open(a.params(QStringLiteral("postgres"), true));
        server.executeDirect(QStringLiteral("DROP ROLE IF EXISTS %1").arg(settings_.user));
    }
    QString role() const { return settings_.user; }
    ly::ConnectionParams params(ly::ConnectionParams p) const
    {
        p.user = settings_.user;
        p.password = settings_.password;
        return p;
    }

private:
    ly::InstallSettings settings_;
    QString database_;
};

int roleDefaultsOf(Connection &owner, const QString &role)
{
    return owner
        .scalar(QStringLiteral("SELECT coalesce(sum(cardinality(s.setconfig)), 0) FROM pg_db_role_setting s "
                               "JOIN pg_roles r ON r.oid = s.setrole WHERE r.rolname = ?"),
                {role})
        .toInt();
}

} // namespace

// The login sets defaults on its own role, for every database and for this
// one, that would cut every statement short, make sessions read-only or end
// them when idle, hide the tables, change the forms values come in, keep
// every session out, end one at its first refused statement, make statements
// slow or commits undurable. None of them reaches the program: what it names
// as it connects holds, and the rest is the server's own as configured, since
// the workstation clears the role's defaults as it connects and starts its
// session again without them. The login's check, a write and the values it
// reads are as ever.
TEST_F(DbWorkstationAccess, DefaultsTheLoginSetsOnItsOwnRoleChangeNothingForTheProgram)
{
    const OwnLogin own(settings(), params().database);
    const ly::ConnectionParams p = own.params(params());

    struct Setting {
        const char *name, *roleDefault;
        const char *named; // nullptr: the server's own, as the owner's sessions have it
    };
    const Setting settings[] = {
        {"statement_timeout", "'1ms'", "0"},
        {"idle_session_timeout", "'1ms'", "0"},
        {"lock_timeout", "'1ms'", "5s"},
        {"idle_in_transaction_session_timeout", "'1ms'", "5min"},
        {"default_transaction_read_only", "on", "off"},
        {"default_transaction_isolation", "'serializable'", "read committed"},
        {"search_path", "pg_catalog", "public"},
        {"DateStyle", "'SQL, DMY'", "ISO, YMD"},
        {"IntervalStyle", "'sql_standard'", "postgres"},
        {"TimeZone", "'Pacific/Kiritimati'", nullptr},
        {"extra_float_digits", "-15", "1"},
        {"bytea_output", "'hex'", "escape"},
        {"client_encoding", "'LATIN1'", "UTF8"},
        {"standard_conforming_strings", "off", "on"},
        {"local_preload_libraries", "'nothere'", ""},
        {"exit_on_error", "on", "off"},
        {"jit", "on", "off"},
        {"jit_above_cost", "0", nullptr},
        {"enable_indexscan", "off", "on"},
        {"enable_nestloop", "off", "on"},
        {"enable_hashjoin", "off", "on"},
        {"synchronous_commit", "'remote_write'", nullptr},
        {"work_mem", "'64kB'", nullptr},
        {"random_page_cost", "1000", nullptr},
        {"plan_cache_mode", "'force_generic_plan'", nullptr},
        {"join_collapse_limit", "1", nullptr},
    };
    QStringList serverOwn;
    for (const Setting &s : settings)
        serverOwn << owner().scalar(QStringLiteral("SELECT current_setting(?)"), {QString::fromLatin1(s.name)}).toString();
    {
        Connection login;
        login.open(p);
        for (int i = 0; i < int(std::size(settings)); ++i)
            login.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER %1 SET %2 = %3")
                                    .arg(i % 2 ? QStringLiteral("IN DATABASE %1").arg(params().database) : QString(),
                                         QLatin1String(settings[i].name), QLatin1String(settings[i].roleDefault)));
    }
    EXPECT_EQ(roleDefaultsOf(owner(), own.role()), int(std::size(settings)));

    Connection c;
    c.open(p);
    EXPECT_EQ(roleDefaultsOf(owner(), own.role()), 0) << "the workstation cleared them";
    for (int i = 0; i < int(std::size(settings)); ++i) {
        const Setting &s = settings[i];
        SCOPED_TRACE(s.name);
        // The encoding by its own name, whatever alias set it.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT CASE WHEN CAST(? AS text) = 'client_encoding' THEN pg_client_encoding() "
                                          "ELSE current_setting(?) END"),
                           {QString::fromLatin1(s.name), QString::fromLatin1(s.name)})
                      .toString(),
                  s.named ? QString::fromLatin1(s.named) : serverOwn.at(i));
    }
    EXPECT_EQ(ly::CheckOperatorPassword(c, QStringLiteral("T01"), QStringLiteral("abc")), ly::PasswordCheck::Matches);
    {
        ly::Transaction t(c);
        c.execute(QStringLiteral("INSERT INTO System_Log (GeginDate, userid, WorkstationName, WorkList, SystemName, "
                                 "NetUserName, State) VALUES (CAST(? AS date), 'T01', 'ws', ?, 'rozidu', 'me', '进入')"),
                  {QDate(2024, 5, 6), QStringLiteral("a\\b '引号'")});
        t.commit();
    }
    const ly::RecordSet read = c.query(QStringLiteral(
        "SELECT CAST(GeginDate AS date) AS day, WorkList AS what, CAST(0.1 AS double precision) + CAST(0.2 AS double precision) "
        "AS sum, decode('00ff', 'hex') AS raw FROM System_Log WHERE userid = 'T01'"));
    ASSERT_EQ(read.recordCount(), 1);
    EXPECT_EQ(read.at(0, u"day").toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(read.text(u"what"), QStringLiteral("a\\b '引号'"));
    EXPECT_EQ(read.at(0, u"sum").toDouble(), 0.1 + 0.2);
    EXPECT_EQ(read.at(0, u"raw").toByteArray(), QByteArray::fromHex("00ff"));
}

// Defaults a superuser gave the login's role for settings only a superuser
// may change are the server's administrator's: the workstation leaves them
// and works. Defaults it cannot clear (here the database lets nobody run a
// block of code, which clearing takes) it does not work with: the operator is
// told to have the admin command run, and once that is possible again the
// workstation clears them itself.
TEST_F(DbWorkstationAccess, RoleDefaultsTheWorkstationCannotClearAreToldInPlainWords)
{
    const OwnLogin own(settings(), params().database);
    const ly::ConnectionParams p = own.params(params());
    owner().executeDirect(QStringLiteral("ALTER ROLE %1 SET log_min_duration_statement = 60000").arg(own.role()));
    {
        Connection c;
        EXPECT_NO_THROW(c.open(p));
    }
    EXPECT_EQ(roleDefaultsOf(owner(), own.role()), 1);

    owner().executeDirect(QStringLiteral("REVOKE USAGE ON LANGUAGE plpgsql FROM PUBLIC"));
    {
        Connection login;
        login.open(p);
        login.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE %1 SET work_mem = '64kB'").arg(params().database));
    }
    try {
        Connection c;
        c.open(p);
        ADD_FAILURE() << "the workstation worked with its role's defaults";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isRoleDefaults()) << e.message().toStdString();
        EXPECT_EQ(e.kind(), DbError::ConnectionLost);
        EXPECT_EQ(ly::connectionFailureMessage(e),
                  QStringLiteral("工作站连接数据服务器所用的数据库用户 %1 被设了会话默认值，本机没能清除。"
                                 "请系统管理员在管理机上运行 lanyue-admin upgrade --all，然后再登录!")
                      .arg(own.role()));
    }
    owner().executeDirect(QStringLiteral("GRANT USAGE ON LANGUAGE plpgsql TO PUBLIC"));
    Connection c;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString(),
              owner().scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString());
    EXPECT_EQ(roleDefaultsOf(owner(), own.role()), 1) << "the superuser's stays";
}

// A default the login set, started a session with and took back before the
// session looked is still in that session: it is found there, and a session
// that still carries one after it cleared is not used.
TEST_F(DbWorkstationAccess, ADefaultTakenBackAfterItReachedASessionIsFoundInThatSession)
{
    const OwnLogin own(settings(), params().database);
    const ly::ConnectionParams p = own.params(params());
    {
        Connection login;
        login.open(p);
        login.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
    }
    const QString name = QStringLiteral("role-defaults-probe");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QString host = p.server.section(u':', 0, 0);
        db.setHostName(host);
        db.setPort(p.server.section(u':', 1, 1).toInt());
        db.setDatabaseName(p.database.toLower());
        QString tls = p.tlsOptions();
        db.setConnectOptions(tls.mid(tls.startsWith(u';') ? 1 : 0));
        ASSERT_TRUE(db.open(p.user, p.password)) << db.lastError().text().toStdString();
        owner().executeDirect(QStringLiteral("ALTER ROLE %1 RESET ALL").arg(own.role()));
        ASSERT_EQ(roleDefaultsOf(owner(), own.role()), 0);
        {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_setting('work_mem')")) && q.next());
            ASSERT_EQ(q.value(0).toString(), QStringLiteral("64kB")) << "the session started with the default";
        }
        EXPECT_TRUE(ly::RoleDefaults::clearReaching(db, own.role(), false));
        try {
            ly::RoleDefaults::clearReaching(db, own.role(), true);
            ADD_FAILURE() << "a session that carries the role's default was taken";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isRoleDefaults()) << e.message().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The look for defaults, or their clear, failing for another reason than a
// change the login holds: the server's own failure, told as a failed
// connection, never as role defaults. Here the look may not run one of its
// functions, and the clear waits for a change to the role's defaults that
// someone else than the login holds (the superuser).
TEST_F(DbWorkstationAccess, AFailedLookOrClearOfRoleDefaultsIsTheServersOwnFailure)
{
    const OwnLogin own(settings(), params().database);
    const QString role = own.role();
    ly::ConnectionParams p = own.params(params());
    p.lockTimeoutMs = 300;
    struct Case {
        const char *name;
        std::function<std::function<void()>()> hold; // returns what undoes it
        const char *serverSays;
    };
    std::unique_ptr<Connection> other;
    const Case cases[] = {
        {"the look may not run a function",
         [&] {
             owner().executeDirect(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.has_parameter_privilege(text, text) FROM PUBLIC"));
             return std::function<void()>([&] {
                 owner().executeDirect(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.has_parameter_privilege(text, text) TO PUBLIC"));
             });
         },
         "permission denied for function has_parameter_privilege"},
        {"the clear waits for the superuser's change",
         [&] {
             {
                 Connection login;
                 login.open(p);
                 login.executeDirect(QStringLiteral("ALTER ROLE CURRENT_USER SET work_mem = '64kB'"));
             }
             other = std::make_unique<Connection>();
             other->open(admin().params(params().database, true));
             other->beginTrans();
             other->executeDirect(QStringLiteral("ALTER ROLE %1 SET work_mem = '128kB'").arg(role));
             return std::function<void()>([&] {
                 other->rollbackTrans();
                 other.reset();
             });
         },
         "canceling statement due to lock timeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto undo = c.hold();
        DbError e(DbError::Other, QStringLiteral("it opened"));
        try {
            Connection c;
            c.open(p);
        } catch (const DbError &failed) {
            e = failed;
        }
        undo();
        EXPECT_EQ(e.kind(), DbError::ConnectionLost);
        EXPECT_FALSE(e.isRoleDefaults() || e.isRoleDefaultsHeld());
        EXPECT_TRUE(e.message().contains(QLatin1String(c.serverSays))) << e.message().toStdString();
        EXPECT_EQ(ly::connectionFailureMessage(e), ly::kConnectionFailedMessage);
        Connection again;
        EXPECT_NO_THROW(again.open(p));
    }
    EXPECT_EQ(roleDefaultsOf(owner(), role), 0) << "cleared once nothing stood in the way";
}
