/*
 * Tests trades kept as a tree whose shape follows from their codes, both in the window and in a
 * database upgrade. The window tests add and delete through the user's buttons, then compare the
 * messages shown with the parent, level and leaf flag stored in Xs_TradeSet. The upgrade test
 * builds a database from a schema with a flat trade table, fills it, upgrades it to the current
 * catalog and reads back the derived columns. Code schemes decide the levels in both.
 */
#include "templates/CodeTableTestSupport.h"

#include "sales/settings/TradeSetWindow.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Upgrade.h"
#include "support/SchemaFolder.h"

#include <QDirIterator>
#include <QLabel>
#include <QTreeWidget>

using namespace ly;

namespace {

// The trade window with something done elsewhere once its own checks passed.
class RacingTradeSet : public Xs_B_TradeSet {
public:
    // May stay empty; it runs only after the window's own delete check has passed.
    std::function<void()> racer;

protected:
    bool mayDelete() override
    {
        // The verdict is taken before racer runs and returned unchanged, so the delete goes ahead
        // on a check that is already out of date.
        const bool ok = Xs_B_TradeSet::mayDelete();
        if (ok && racer)
            racer();
        return ok;
    }
};

} // namespace

// The customer trades as a tree under the installed scheme (2, 2, 2).
class DbTradeSet : public DbCodeTableTest {
protected:
    void SetUp() override
    {
        DbCodeTableTest::SetUp();
        grant({QStringLiteral("Xs_B_TradeSet"), kRightTradeSetEdit});
    }
    QString trade(const char *code, const char *column)
    {
        // A column cannot be a bound parameter, so it is pasted into the text, which also lets
        // callers pass an expression such as COALESCE. The code itself is bound.
        return valueOf(QStringLiteral("SELECT %1 FROM Xs_TradeSet WHERE TradeCode = ?").arg(QLatin1String(column)),
                       {QString::fromLatin1(code)});
    }
    // messages is the number of boxes to answer with OK: 1 for the confirmation alone, 2 when a
    // refusal follows it. A failed selection leaves only this helper; the calling test goes on.
    void deleteThroughWindow(CodeTreeWindow &w, const char *code, int messages)
    {
        ASSERT_TRUE(select(w, QString::fromLatin1(code))) << code;
        ui().answer(ResultOk, messages);
        press(w, "sc");
    }
};

TEST_F(DbTradeSet, CodesFollowTheSchemeAndLeafFlagsFollowTheChildren)
{
    auto w = open<Xs_B_TradeSet>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("行业设置"));
    EXPECT_EQ(w->Lbl_codescheme->text(), QStringLiteral("** ** **"));
    // The order matters, as the rounds share one table. Levels end at 2, 4 and 6 characters, so
    // 010 fits none, and 0301 fails because there is no 03. 0101 and 010101 succeed because their
    // parents were saved in earlier rounds.
    const struct {
        const char *code, *name, *message;
    } cases[] = {
        {"01", "电子制造", "保存完毕!"},
        {"010", "甲", "非法编码方式!"},
        {"0301", "甲", "没有上级编码!"},
        {"01", "乙", "行业编码重复!"},
        {"02", "电子制造", "行业名称重复!"},
        {"0101", "消费电子", "保存完毕!"},
        {"010101", "手机", "保存完毕!"},
        {"0102", "工业控制", "保存完毕!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        addThroughWindow(*w, QString::fromLatin1(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(newMessages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(trade("010101", "ParentCode"), QStringLiteral("0101"));
    EXPECT_EQ(trade("010101", "CodeLevel"), QStringLiteral("3"));
    // COALESCE tells a real NULL parent from an empty text.
    EXPECT_EQ(trade("01", "COALESCE(ParentCode, '<null>')"), QStringLiteral("<null>"));
    EXPECT_EQ(trade("01", "EndFlag"), QStringLiteral("0"));
    EXPECT_EQ(trade("0101", "EndFlag"), QStringLiteral("0"));
    EXPECT_EQ(w->node(QStringLiteral("T010101"))->parent(), w->node(QStringLiteral("T0101")));
    EXPECT_EQ(w->node(QStringLiteral("T0101"))->text(0), QStringLiteral("(0101)消费电子"));
    w->CancelEdit();

    deleteThroughWindow(*w, "0101", 2);
    EXPECT_EQ(newMessages(), (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该项有下级,不能删除!")}));
    // Leaf flags are followed upwards: without 010101, 0101 becomes a leaf. 01 stays a branch when
    // 0102 goes and turns into a leaf only once 0101 is gone too.
    deleteThroughWindow(*w, "010101", 1);
    EXPECT_EQ(trade("0101", "EndFlag"), QStringLiteral("1"));
    deleteThroughWindow(*w, "0102", 1);
    EXPECT_EQ(trade("01", "EndFlag"), QStringLiteral("0")) << "0101 is still there";
    deleteThroughWindow(*w, "0101", 1);
    EXPECT_EQ(trade("01", "EndFlag"), QStringLiteral("1"));
}

// A trade a customer names is refused with the window's own words before the
// delete; one given to a customer after that check is kept by the reference.
TEST_F(DbTradeSet, TradesOfCustomersStay)
{
    for (const char *code : {"01", "02"})
        conn().insertRow(QStringLiteral("Xs_TradeSet"), {{QStringLiteral("TradeCode"), QString::fromLatin1(code)},
                                                         {QStringLiteral("TradeName"), QStringLiteral("行业") + QString::fromLatin1(code)},
                                                         {QStringLiteral("CodeLevel"), 1}});
    conn().insertRow(QStringLiteral("Gy_Customer"),
                     {{QStringLiteral("CusCode"), QStringLiteral("C01")}, {QStringLiteral("CusName"), QStringLiteral("甲公司")},
                      {QStringLiteral("TradeCode"), QStringLiteral("01")}});
    auto w = open<Xs_B_TradeSet>();
    deleteThroughWindow(*w, "01", 2);
    EXPECT_EQ(newMessages(),
              (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该行业已经被客户引用,不能删除!")}));
    EXPECT_EQ(trade("01", "TradeCode"), QStringLiteral("01"));

    // The customer is given trade 02 between the window's check and the delete.
    w.reset();
    auto racing = open<RacingTradeSet>();
    // The update has no WHERE, so C01 moves from trade 01 to 02.
    racing->racer = [this] { conn().execute(QStringLiteral("UPDATE Gy_Customer SET TradeCode = '02'")); };
    deleteThroughWindow(*racing, "02", 2);
    // The second text differs from the one for trade 01 above, which shows that the window's check
    // let this delete through and the reference stopped it.
    EXPECT_EQ(newMessages(),
              (QStringList{QStringLiteral("请确认是否删除当前记录?"), QStringLiteral("该编码已经被使用,不能删除!")}));
    EXPECT_EQ(trade("02", "TradeCode"), QStringLiteral("02"));
    EXPECT_EQ(codes(*racing), (QStringList{QStringLiteral("01"), QStringLiteral("02")}));
}

namespace {

// The trades as account sets had them before they became a tree.
const char *kFlatTrades = R"(table Xs_TradeSet  行业设置
TradeCode  code(20)
TradeName  name(60)
primary key (TradeCode)
unique (TradeName)
)";

constexpr int kBeforeTradeTree = 45;

class FlatTradeSchema : public SchemaFolder {
public:
    FlatTradeSchema() : SchemaFolder(kBeforeTradeTree)
    {
        const QString root = QStringLiteral(":/schema/account");
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = path.mid(root.size() + 1);
            // The folder describes an older state, so the current version file and the upgrade
            // steps are not copied.
            if (rel == u"VERSION" || rel.startsWith(u"steps/"))
                continue;
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            write(rel, f.readAll());
        }
        // Comes after the copying, so that the flat definition replaces the current one.
        table(QStringLiteral("Xs_TradeSet"), kFlatTrades);
    }
};

} // namespace

class DbTradeSetUpgrade : public DbTest {};

// The upgrade derives level, parent and leaf flag of each trade from its
// code under the scheme: a parent that is missing stays none, a code that
// fits no level keeps level 0 and changes nothing else.
TEST_F(DbTradeSetUpgrade, TheTreeIsDerivedFromTheCodes)
{
    // Static, so the catalog outlives the connection that is handed its address below.
    static const FlatTradeSchema folder;
    static const Catalog previous = folder.load();
    const QString db = scratchDatabase();
    Admin a = admin();
    a.createEmptyDatabase(db);
    a.upgradeDatabase(db, previous);
    ConnectionParams p = params();
    p.database = a.databaseName(db);
    {
        // The inner block ends this connection before the second upgrade starts.
        Connection ws;
        ws.open(p);
        ws.setCatalog(&previous);
        // Under 224 the levels end at 2, 4 and 8 characters, so 01010001 is level 3. Under the
        // installed 2, 2, 2 it would fit no level, so the result shows which scheme was used.
        ws.execute(QStringLiteral("UPDATE Gy_CodeScheme SET CodeScheme = '224' WHERE ItemCode = 'Xs_TradeSet'"));
        for (const char *code : {"01", "0101", "01010001", "0102", "02", "0301", "123"})
            ws.execute(QStringLiteral("INSERT INTO Xs_TradeSet (TradeCode, TradeName) VALUES (?, ?)"),
                       {QString::fromLatin1(code), QStringLiteral("行业") + QString::fromLatin1(code)});
    }
    a.upgradeDatabase(db, Catalog::accountSet());
    Connection c;
    c.open(p);
    const RecordSet rows = c.query(QStringLiteral("SELECT TradeCode, COALESCE(ParentCode, '-') AS ParentCode, CodeLevel, "
                                                  "EndFlag FROM Xs_TradeSet ORDER BY TradeCode"));
    QStringList seen;
    for (int i = 0; i < rows.recordCount(); ++i)
        seen << QStringLiteral("%1<%2:%3/%4").arg(rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3));
    // Each entry reads code<parent:level/leaf flag. 0301 gets level 2 from its four characters,
    // but no parent, as 03 does not exist.
    EXPECT_EQ(seen, (QStringList{"01<-:1/0", "0101<01:2/0", "01010001<0101:3/1", "0102<01:2/1", "02<-:1/1",
                                 "0301<-:2/1", "123<-:0/1"}));
    // The parent reference holds from now on.
    EXPECT_ANY_THROW(c.execute(QStringLiteral("UPDATE Xs_TradeSet SET ParentCode = '09' WHERE TradeCode = '02'")));
}
