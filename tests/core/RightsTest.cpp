#include "core/MessageSeam.h"
#include "core/Rights.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ly;

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(RightsIdentity, ComputerAndUserNames)
{
    {
        WorkstationIdentityOverride names(QStringLiteral("ws-07"), QStringLiteral("Li.Ming"));
        EXPECT_EQ(s(GetWorkstationName()), "ws-07");
        EXPECT_EQ(s(GetNetUserName()), "LI.MING");
    }
    {
        WorkstationIdentityOverride names{QString(), QString()};
        EXPECT_EQ(s(GetWorkstationName()), "(未知)");
        EXPECT_EQ(s(GetNetUserName()), "");
    }
    // Without an override the system's names are used, the user's upper-cased.
    EXPECT_FALSE(GetWorkstationName().isEmpty());
    EXPECT_EQ(GetNetUserName(), GetNetUserName().toUpper());
}

// Functions T_A (position 3), T_B (5), T_Zero (no position), a folder without
// dispatch code (position 1), and T_Dup listed twice. Operators:
//   001 own string "1010"     -> positions 1 and 3
//   002 no own string, groups G1 "00000" and G2 "00001" -> position 5
//   003 own string "01"       -> too short for 3 or 5
class DbRights : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Set-up data the workstations only read.
        Connection &c = owner();
        c.execute(QStringLiteral("DELETE FROM xt_xtgnb"));
        const QString fn = QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                          "VALUES (?, ?, ?, ?, ?, 1, ?, ?)");
        c.execute(fn, {QStringLiteral("99"), QStringLiteral(""), QStringLiteral("测试"), QStringLiteral(""), 0, 1,
                       QStringLiteral("")});
        c.execute(fn, {QStringLiteral("9901"), QStringLiteral("99"), QStringLiteral("甲"), QStringLiteral("T_A"), 1, 3,
                       QStringLiteral("  销售订单录入 ")});
        c.execute(fn, {QStringLiteral("9902"), QStringLiteral("99"), QStringLiteral("乙"), QStringLiteral("T_B"), 1, 5,
                       QStringLiteral("发货单")});
        c.execute(fn, {QStringLiteral("9903"), QStringLiteral("99"), QStringLiteral("丙"), QStringLiteral("T_Zero"), 1,
                       0, QStringLiteral("无位置")});
        // Listed twice: the row with the lower function code (position 3) counts.
        c.execute(fn, {QStringLiteral("9909"), QStringLiteral("99"), QStringLiteral("丁2"), QStringLiteral("T_Dup"), 1,
                       5, QStringLiteral("重复2")});
        c.execute(fn, {QStringLiteral("9905"), QStringLiteral("99"), QStringLiteral("丁1"), QStringLiteral("T_Dup"), 1,
                       3, QStringLiteral("重复1")});

        const QString op = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, AuthorityID) VALUES (?, ?, ?)");
        c.execute(op, {QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("1010")});
        c.execute(op, {QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("")});
        c.execute(op, {QStringLiteral("003"), QStringLiteral("王五"), QStringLiteral("01")});
        const QString group = QStringLiteral("INSERT INTO System_UserGroup (groupid, GroupName, AuthorityID) VALUES (?, ?, ?)");
        c.execute(group, {QStringLiteral("G1"), QStringLiteral("一组"), QStringLiteral("00000")});
        c.execute(group, {QStringLiteral("G2"), QStringLiteral("二组"), QStringLiteral("00001")});
        const QString member = QStringLiteral("INSERT INTO System_UserGroupInfo (userid, groupid) VALUES (?, ?)");
        c.execute(member, {QStringLiteral("002"), QStringLiteral("G1")});
        c.execute(member, {QStringLiteral("002"), QStringLiteral("G2")});
    }

    int logRows() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log")).toInt(); }
    RecordSet log()
    {
        return conn().query(QStringLiteral("SELECT * FROM System_Log ORDER BY LogID"));
    }
};

TEST_F(DbRights, GrantedByOwnStringOrAnyGroupAndRefusedOtherwise)
{
    struct Case {
        const char *right;
        const char *op;
        bool granted;
    };
    const Case cases[] = {
        {"T_A", "001", true},         // own string
        {"  T_A ", " 001 ", true},    // codes are used without blanks
        {"t_a", "001", true},         // codes compare without regard to case, as the database does
        {"T_B", "001", false},        // own string shorter than the position
        {"T_B", "002", true},         // second of two groups
        {"T_A", "002", false},        // neither group
        {"T_A", "003", false},        // string too short
        {"T_None", "001", false},     // no function row
        {"T_A", "999", false},        // no such operator
        {"T_Zero", "001", false},     // the function has no position
        {"", "001", false},           // a blank code borrows no folder's right
        {"T_Dup", "001", true},       // lowest function code decides: position 3
        {"T_Dup", "002", false},
    };
    const RightsSnapshot own = RightsSnapshot::load(conn(), QStringLiteral("001"));
    const RightsSnapshot viaGroups = RightsSnapshot::load(conn(), QStringLiteral("002"));
    const RightsSnapshot tooShort = RightsSnapshot::load(conn(), QStringLiteral("003"));
    const RightsSnapshot nobody = RightsSnapshot::load(conn(), QStringLiteral("999"));
    auto snapshotOf = [&](const QString &op) -> const RightsSnapshot & {
        const QString code = op.trimmed();
        return code == u"001" ? own : code == u"002" ? viaGroups : code == u"003" ? tooShort : nobody;
    };

    ScriptedResponder ui; // none of these calls may show anything
    for (const Case &c : cases) {
        const QString right = QString::fromUtf8(c.right);
        const QString op = QString::fromUtf8(c.op);
        EXPECT_EQ(CheckRightNoLog(right, op, RightCheckAndLog, true, true, conn()), c.granted) << c.right << "/" << c.op;
        EXPECT_EQ(CheckRightNoLog(right, op, RightCheckOnly, true, true, conn()), c.granted) << c.right << "/" << c.op;
        EXPECT_EQ(snapshotOf(op).granted(right), c.granted) << "snapshot " << c.right << "/" << c.op;
    }
    EXPECT_FALSE(CheckRightNoLog(QStringLiteral("T_A"), QStringLiteral("001"), RightLogOnly, true, true, conn()));
    EXPECT_FALSE(CheckRightNoLog(QStringLiteral("T_A"), QStringLiteral("001"), 0, true, true, conn()));
    EXPECT_EQ(logRows(), 0);
}

TEST_F(DbRights, GrantedEntryWritesOneLogRowWithItsColumns)
{
    WorkstationIdentityOverride names(QStringLiteral("WS-01"), QStringLiteral("alice"));
    ScriptedResponder ui;
    const QDateTime before = conn().serverTime().addSecs(-1);

    EXPECT_TRUE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightCheckAndLog, true, true, conn()));
    EXPECT_FALSE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightLogOnly, false, true, conn()));
    EXPECT_TRUE(ui.messages().isEmpty());

    RecordSet rs = log();
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.toInt64(u"LogID"), 1);
    EXPECT_EQ(s(rs.text(u"userid")), "001");
    EXPECT_EQ(s(rs.text(u"WorkstationName")), "WS-01");
    EXPECT_EQ(s(rs.text(u"WorkList")), "销售订单录入");
    EXPECT_EQ(s(rs.text(u"SystemName")), "rozidu");
    EXPECT_EQ(s(rs.text(u"NetUserName")), "ALICE");
    EXPECT_EQ(s(rs.text(u"State")), "进入");
    const QDateTime at = rs.dateTime(u"GeginDate");
    EXPECT_GE(at, before);
    EXPECT_LE(at, conn().serverTime().addSecs(1));
    rs.moveNext();
    EXPECT_EQ(rs.toInt64(u"LogID"), 2);
    EXPECT_EQ(s(rs.text(u"State")), "完成");
}

// A granted entry is checked and logged by one statement; inside a caller's
// transaction that statement keeps to a savepoint of its own (three), and a
// refusal reads the rights as before to be told.
TEST_F(DbRights, AGrantedEntryIsCheckedAndLoggedInOneStatement)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 1);
    const struct {
        const char *what;
        const char *right;
        const char *op;
        int mode;
        bool inTransaction;
        bool granted;
        unsigned long long sent;
    } cases[] = {
        {"own string", "T_A", "001", RightCheckAndLog, false, true, 1},
        {"a group's", "T_B", "002", RightCheckAndLog, false, true, 1},
        {"the end logged", "T_A", "001", RightLogOnly, false, false, 1},
        {"inside a transaction", "T_A", "001", RightCheckAndLog, true, true, 3},
    };
    int rows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inTransaction)
            conn().beginTrans();
        const unsigned long long before = conn().statementCount();
        EXPECT_EQ(CheckRight(QString::fromLatin1(c.right), QString::fromLatin1(c.op), c.mode, true, true, conn()),
                  c.granted);
        EXPECT_EQ(conn().statementCount() - before, c.sent);
        if (c.inTransaction)
            conn().commitTrans();
        EXPECT_EQ(logRows(), ++rows);
    }
    // Refused: the rights are read to tell it, and nothing is logged.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("001"), RightCheckAndLog, true, true, conn()));
    EXPECT_EQ(logRows(), rows);
    EXPECT_EQ(ui.messages().size(), 1);
}

// Before an action, a granted right's row goes in one statement too: on the
// shared server on the session beside the connection, opened again once when
// lost, and on the connection itself when the server refuses that session.
// A refusal is told as CheckRight tells it.
TEST_F(DbRights, BeforeAnActionTheLogRowCommitsBesideTheConnection)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 1);
    const auto granted = [&] {
        const unsigned long long before = conn().statementCount();
        const bool ok = CheckRightBeforeAction(QStringLiteral("T_A"), QStringLiteral("001"), conn());
        return std::pair{ok, conn().statementCount() - before};
    };
    EXPECT_EQ(granted(), std::pair(true, 1ull));
    EXPECT_EQ(logRows(), 1);
    EXPECT_EQ(conn().hasAutonomous(), isPostgres());
    if (isPostgres()) {
        loseConnection(conn().autonomous());
        EXPECT_TRUE(granted().first);
        EXPECT_EQ(logRows(), 2);
        const QString db = params().database.toLower();
        loseConnection(conn().autonomous());
        executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT 0").arg(db));
        const bool written = granted().first;
        executeAsOwner(QStringLiteral("ALTER DATABASE %1 CONNECTION LIMIT -1").arg(db));
        EXPECT_TRUE(written);
        EXPECT_EQ(logRows(), 3);
    }
    const int rows = logRows();
    EXPECT_FALSE(CheckRightBeforeAction(QStringLiteral("T_B"), QStringLiteral("001"), conn()));
    EXPECT_EQ(logRows(), rows);
    EXPECT_EQ(ui.texts(), QStringList{rightRefusedMessage()});
}

TEST_F(DbRights, RefusalMessageAndModes)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 2);

    // Mode 1 refused: the message, no row.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("001"), RightCheckAndLog, true, true, conn()));
    // Mode 1 refused without the message flag: silent.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("001"), RightCheckAndLog, true, false, conn()));
    // Mode 3: checks and tells, never logs.
    EXPECT_TRUE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightCheckOnly, true, true, conn()));
    EXPECT_FALSE(CheckRight(QStringLiteral("T_None"), QStringLiteral("001"), RightCheckOnly, true, true, conn()));
    // Unknown modes do nothing.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), 4, true, true, conn()));
    EXPECT_EQ(logRows(), 0);

    ASSERT_EQ(ui.messages().size(), 2);
    for (const MessageRequest &m : ui.messages()) {
        EXPECT_EQ(s(m.text), "没有权限,请与管理员联系！   ");
        EXPECT_EQ(m.buttons, MsgOk);
        EXPECT_EQ(m.icon, IconInformation);
    }

    // Mode 2 logs the end even for an operator without the right, and logs
    // nothing for a code without a function row.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("003"), RightLogOnly, false, true, conn()));
    EXPECT_FALSE(CheckRight(QStringLiteral("T_None"), QStringLiteral("003"), RightLogOnly, false, true, conn()));
    RecordSet rs = log();
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(s(rs.text(u"State")), "完成");
    EXPECT_EQ(s(rs.text(u"WorkList")), "发货单");
    EXPECT_EQ(ui.messages().size(), 2);
}

// Rows written at any number (on the server only the owner may choose one):
// one at the top of the range or at the number the engine gives next holds
// none of the program's rows back, inside a caller's transaction or outside
// one.
TEST_F(DbRights, RowsWrittenByHandHoldNoLaterLogRowBack)
{
    ScriptedResponder ui;
    const auto logEnd = [&] {
        EXPECT_FALSE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightLogOnly, false, true, conn()));
    };
    const auto byHand = [&](long long id) {
        owner().execute(QStringLiteral("INSERT INTO System_Log (LogID, GeginDate, userid, WorkstationName, WorkList, "
                                      "SystemName, NetUserName, State) VALUES (?, ?, '001', 'X', 'X', 'hand', 'X', '完成')"),
                       {id, conn().serverTime()});
    };
    const auto newest = [&] { return conn().scalar(QStringLiteral("SELECT MAX(LogID) FROM System_Log WHERE SystemName = 'rozidu'")).toLongLong(); };

    logEnd();
    const long long first = newest();
    byHand(first + 1);
    byHand(std::numeric_limits<qint64>::max());
    logEnd();
    byHand(first + 3);
    conn().beginTrans();
    conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES ('U1', '件')"));
    logEnd();
    conn().commitTrans();
    logEnd();

    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log WHERE SystemName = 'rozidu'")).toInt(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM System_Log WHERE SystemName = 'hand'")).toInt(), 3);
    EXPECT_EQ(s(conn().scalar(QStringLiteral("SELECT UnitName FROM Gy_UnitSet WHERE UnitCode = 'U1'")).toString()), "件");
    if (isPostgres()) { // the server's numbering went on past the rows in its way
        EXPECT_EQ(newest(), first + 5);
    }
}

TEST_F(DbRights, ChangedRightsCountAtTheNextCheck)
{
    ScriptedResponder ui;
    EXPECT_FALSE(CheckRightNoLog(QStringLiteral("T_B"), QStringLiteral("003"), RightCheckAndLog, true, true, conn()));
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = '00001' WHERE czybm = '003'"));
    EXPECT_TRUE(CheckRightNoLog(QStringLiteral("T_B"), QStringLiteral("003"), RightCheckAndLog, true, true, conn()));
}

TEST_F(DbRights, UnknownComputerAndLongValuesStillLog)
{
    WorkstationIdentityOverride names(QString(), QString(300, u'x'));
    ScriptedResponder ui;
    EXPECT_TRUE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightCheckAndLog, true, true, conn()));
    RecordSet rs = log();
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(s(rs.text(u"WorkstationName")), "(未知)");
    EXPECT_EQ(rs.text(u"NetUserName"), QString(255, u'X'));
}

TEST_F(DbRights, FailedLookupsRefuseAndAFailedLogNeitherStopsNorSpoilsTheCaller)
{
    ScriptedResponder ui;
    ui.answer(ResultOk, 2);
    executeAsOwner(QStringLiteral("DROP TABLE System_UserGroupInfo"));
    executeAsOwner(QStringLiteral("DROP TABLE System_Log"));

    // The group lookup fails: refused with the message, nothing thrown.
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("002"), RightCheckAndLog, true, true, conn()));

    // The log cannot be written: the right is granted all the same. Neither
    // failure spoils a transaction the caller has open: it commits its work.
    conn().beginTrans();
    conn().execute(QStringLiteral("INSERT INTO Gy_UnitSet (UnitCode, UnitName) VALUES ('U1', '件')"));
    EXPECT_FALSE(CheckRight(QStringLiteral("T_B"), QStringLiteral("002"), RightCheckAndLog, true, true, conn()));
    EXPECT_FALSE(RightsSnapshot::load(conn(), QStringLiteral("002")).granted(5));
    EXPECT_TRUE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightCheckAndLog, true, true, conn()));
    EXPECT_FALSE(CheckRight(QStringLiteral("T_A"), QStringLiteral("001"), RightLogOnly, false, true, conn()));
    conn().commitTrans();
    EXPECT_EQ(s(conn().scalar(QStringLiteral("SELECT UnitName FROM Gy_UnitSet WHERE UnitCode = 'U1'")).toString()), "件");
    EXPECT_EQ(ui.messages().size(), 2);
}

TEST_F(DbRights, SnapshotReadsOnceAndAnswersWithoutQueries)
{
    // Many functions, as a real desktop has.
    const QString fn = QStringLiteral("INSERT INTO xt_xtgnb (gnbm, sjgnbm, gnmc, gnsy, mjbz, MenuList, ID, gnms) "
                                      "VALUES (?, '99', ?, ?, 1, 1, ?, '')");
    QString rights(300, u'0');
    owner().beginTrans();
    for (int i = 10; i < 300; ++i) {
        owner().execute(fn, {QStringLiteral("98%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("功能%1").arg(i),
                             QStringLiteral("F_%1").arg(i), i});
        if (i % 3 == 0)
            rights[i - 1] = u'1';
    }
    owner().execute(QStringLiteral("UPDATE System_UserGroup SET AuthorityID = ? WHERE groupid = 'G1'"), {rights});
    owner().commitTrans();

    const auto before = conn().statementCount();
    const RightsSnapshot snap = RightsSnapshot::load(conn(), QStringLiteral("002"));
    EXPECT_EQ(conn().statementCount() - before, 2u);
    for (int i = 10; i < 300; ++i)
        EXPECT_EQ(snap.granted(QStringLiteral("F_%1").arg(i)), i % 3 == 0) << i;
    EXPECT_TRUE(snap.granted(QStringLiteral("T_B")));
    EXPECT_EQ(conn().statementCount() - before, 2u);

    EXPECT_EQ(snap.positionOf(QStringLiteral("f_12")), 12);
    EXPECT_EQ(snap.positionOf(QStringLiteral("T_Dup")), 3);
    EXPECT_EQ(snap.positionOf(QStringLiteral("T_None")), 0);
    ASSERT_EQ(snap.rightsStrings().size(), 3);
    EXPECT_EQ(snap.rightsStrings().at(0), QString()) << "002 has no string of his own";

    const RightsSnapshot positionsOnly = RightsSnapshot::load(conn(), QStringLiteral("001"), false);
    EXPECT_TRUE(positionsOnly.granted(3));
    EXPECT_FALSE(positionsOnly.granted(2));
    EXPECT_FALSE(positionsOnly.granted(0));
    EXPECT_FALSE(positionsOnly.granted(QStringLiteral("T_A"))) << "positions were not read";
}
