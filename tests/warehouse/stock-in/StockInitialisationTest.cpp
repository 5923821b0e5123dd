#include "warehouse/closing/OpeningFixture.h"

#include "app/AdminSteps.h"
#include "basedata/ClassificationDemo.h"
#include "basedata/CodeTableWindows.h"
#include "basedata/CustomerDemo.h"
#include "basedata/MaterialDemo.h"
#include "basedata/OrgDemo.h"
#include "db/Connection.h"
#include "sales/orders/SalesOrderDemo.h"
#include "templates/WarehouseBatchActionWindow.h"
#include "warehouse/closing/KF_FrmStartEnd.h"
#include "warehouse/no-source/NoSourceDemo.h"
#include "warehouse/opening/OpeningStockDemo.h"
#include "warehouse/posting/StockProcedures.h"
#include "warehouse/settings/WarehouseSettings.h"
#include "warehouse/closing/KF_FrmStartFinish.h"
#include "warehouse/closing/OpeningProcedures.h"
#include "warehouse/closing/StockInitialisation.h"

#include <QPushButton>

#include <future>
#include <mutex>
#include <latch>
#include <map>

using ly::Connection;

namespace {

QString outcomeOf(const std::function<void()> &call)
{
    try {
        call();
        return QStringLiteral("ok");
    } catch (const ly::DbError &e) {
        return e.message();
    }
}

QString initFlagOf(Connection &c)
{
    return c.scalar(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'KF' AND ItemCode = 'KFInit'"))
        .toString()
        .trimmed();
}

} // namespace

class DbStockInitialisation : public OpeningDbTest {
protected:
    void SetUp() override
    {
        OpeningDbTest::SetUp();
        // Stock already received before the start, and an opening purchase
        // receipt, which never reaches stock.
        receipt({{"M1", "6", "A1"}});
        conn().insertRow(QStringLiteral("Gy_InOutMain"), {{QStringLiteral("InOutMainID"), 900},
                                                          {QStringLiteral("BillCode"), QStringLiteral("1211")},
                                                          {QStringLiteral("BillNum"), QStringLiteral("QR1")},
                                                          {QStringLiteral("InOutFlag"), 1},
                                                          {QStringLiteral("WhCode"), QStringLiteral("01")}});
        conn().insertRow(QStringLiteral("Gy_InoutSub"), {{QStringLiteral("InOutMainID"), 900},
                                                         {QStringLiteral("InOutSubID"), 1},
                                                         {QStringLiteral("MNumber"), QStringLiteral("M1")},
                                                         {QStringLiteral("MArea"), QStringLiteral("A1")},
                                                         {QStringLiteral("FactReceiptQuan"), QStringLiteral("50")}});
        savedBill("01", {{"M1", "10", "A1"}, {"M2", "5", "A1", "B1"}, {"M2", "3", "A2", "B2"}, {"M2", "2", "A1", "B1"}});
        savedBill("02", {{"M1", "4"}, {"M3", "7.5"}});
    }
    QString complete(Connection *c = nullptr) { return ly::StockInitialisation(c ? *c : conn()).complete().message; }
    // Stock on hand and the materials' totals, for comparing states.
    QString stockNow()
    {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 | %7 %8 %9")
            .arg(stock("M1"), stock("M2", "A1", "B1"), stock("M2", "A2", "B2"), stock("M1", "", "", "02"),
                 stock("M3", "", "", "02"), stock("M2", "A1", "B2"), nowStorage("M1"), nowStorage("M2"),
                 nowStorage("M3"));
    }
};

// Close, undo and close again, complete once: the opening lines are in stock
// on top of what was there, the rebuild agrees before and after, and every
// opening step refuses from then on.
TEST_F(DbStockInitialisation, RoundTripTakesOpeningStockInOnce)
{
    const QString before = QStringLiteral("6 0 0 0 0 0 | 6 0 0");
    EXPECT_EQ(stockNow(), before);
    expectConsistent("before completion: the opening lines are not in stock");

    EXPECT_EQ(complete(), QStringLiteral("未完成期初结帐,不能进行初始化完成操作!"));
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    ASSERT_EQ(run(0, {"02"}), QStringLiteral("恢复结帐成功!"));
    EXPECT_EQ(complete(), QStringLiteral("未完成期初结帐,不能进行初始化完成操作!"));
    EXPECT_EQ(initFlag(), "0");
    EXPECT_EQ(stockNow(), before);
    ASSERT_EQ(run(1, {"02"}), QStringLiteral("结帐成功!"));

    EXPECT_EQ(complete(), QStringLiteral("初始化完成设置成功!"));
    EXPECT_EQ(initFlag(), "1");
    EXPECT_EQ(flags(), "01=0 02=0");
    const QString after = QStringLiteral("16 7 3 4 7.5 0 | 20 10 7.5");
    EXPECT_EQ(stockNow(), after);
    expectConsistent("after completion");

    EXPECT_EQ(complete(), QStringLiteral("系统已经完成初始化操作!"));
    EXPECT_EQ(stockNow(), after);
    EXPECT_EQ(listed(1), QStringList());
    EXPECT_EQ(listed(0), QStringList());
    EXPECT_EQ(outcomeOf([&] {
                  conn().callProc(QStringLiteral("KF_SP_StartCheck"), {QStringLiteral("01"), QStringLiteral("张仓管"), 1});
              }),
              QStringLiteral("系统已经完成初始化操作,不允许进行期初结帐操作!"));
    EXPECT_EQ(outcomeOf([&] { conn().callProc(QStringLiteral("KF_SP_JudgeStart"), {QStringLiteral("01")}); }),
              QStringLiteral("系统已经完成初始化操作,不允许进行期初数据录入操作!"));
}

// A negative opening line left from old data refuses the completion, and
// the failure leaves nothing behind.
TEST_F(DbStockInitialisation, ANegativeOpeningLineRefusesTheCompletion)
{
    openingBill(900, "02", {{"M1", "-1"}});
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    EXPECT_EQ(complete(), QStringLiteral("期初单据QC900中物料M1的数量小于零!"));
    EXPECT_EQ(initFlag(), "0");
    EXPECT_EQ(flags(), "01=1 02=1");
    EXPECT_EQ(stockNow(), QStringLiteral("6 0 0 0 0 0 | 6 0 0"));
}

// The window is the confirmation: 确定 completes and hides it, 取消 writes
// nothing.
TEST_F(DbStockInitialisation, WindowConfirmsAndHides)
{
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    {
        ly::KF_FrmStartFinish w;
        w.show();
        w.QdCommand1->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(initFlag(), "0");
    }
    ly::KF_FrmStartFinish w;
    w.show();
    ui->answer(ly::ResultOk);
    w.QdCommand0->click();
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages().last().text, QStringLiteral("初始化完成设置成功!"));
    EXPECT_EQ(ui->messages().last().icon, ly::IconInformation);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(initFlag(), "1");
}

// Two workstations complete at the same moment: one does, the other is told
// it is done, and the stock is taken in once.
TEST_F(DbStockInitialisation, TwoCompletionsAtOnceTakeStockInOnce)
{
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    QStringList said;
    std::mutex m;
    const QStringList thrown = runOnWorkstations(params(), 2, [&](Connection &c, int) {
        const QString message = ly::StockInitialisation(c).complete().message;
        std::lock_guard lock(m);
        said << message;
    });
    EXPECT_TRUE(thrown.isEmpty()) << thrown.join(u'\n').toStdString();
    said.sort();
    EXPECT_EQ(said, QStringList({QStringLiteral("初始化完成设置成功!"), QStringLiteral("系统已经完成初始化操作!")}));
    EXPECT_EQ(stockNow(), QStringLiteral("16 7 3 4 7.5 0 | 20 10 7.5"));
    expectConsistent("after the race");
}

// An undo and a completion at once, each way round: whichever holds the
// locks first wins and the other is refused with its reason.
TEST_F(DbStockInitialisation, AnUndoRacingACompletion)
{
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    const ly::ConnectionParams p = params();
    {
        SCOPED_TRACE("the completion holds its locks while the undo comes");
        auto first = openSecond();
        ly::Transaction t(*first);
        ly::StockInitialisation(*first).completeWithin();
        std::latch started(1);
        auto undo = std::async(std::launch::async, [&] {
            Connection c;
            c.open(p);
            started.count_down();
            return run(0, {"02"}, &c);
        });
        started.wait();
        t.commit();
        EXPECT_EQ(undo.get(), QStringLiteral("恢复结帐失败,系统恢复到初始状态!\n"
                                             "系统已经完成初始化操作,不允许进行期初结帐操作!"));
        EXPECT_EQ(flags(), "01=0 02=0");
        EXPECT_EQ(stockNow(), QStringLiteral("16 7 3 4 7.5 0 | 20 10 7.5"));
    }
}

TEST_F(DbStockInitialisation, ACompletionRacingAnUndo)
{
    ASSERT_EQ(run(1, {"01", "02"}), QStringLiteral("结帐成功!"));
    const ly::ConnectionParams p = params();
    auto first = openSecond();
    ly::Transaction t(*first);
    first->callProc(QStringLiteral("KF_SP_StartCheck"), {QStringLiteral("02"), QStringLiteral("张仓管"), 0});
    std::latch started(1);
    auto completion = std::async(std::launch::async, [&] {
        Connection c;
        c.open(p);
        started.count_down();
        return ly::StockInitialisation(c).complete().message;
    });
    started.wait();
    t.commit();
    EXPECT_EQ(completion.get(), QStringLiteral("未完成期初结帐,不能进行初始化完成操作!"));
    EXPECT_EQ(initFlag(), "0");
    EXPECT_EQ(flags(), "01=1 02=0");
    EXPECT_EQ(stockNow(), QStringLiteral("6 0 0 0 0 0 | 6 0 0"));
}

class DbStockInitialisationDemo : public DbTest {};

// The demo account set leaves its initialisation open with opening bills and
// stock its documents have moved: every warehouse closes, the completion
// adds exactly the opening lines to that stock, and the rebuild agrees.
TEST_F(DbStockInitialisationDemo, TheDemoCompletesWithItsOpeningStock)
{
    ly::ScriptedResponder ui;
    ly::registerWarehouseProcedures();
    const QDate today(2024, 1, 10);
    ly::addDemoData(owner(), today);
    ly::addClassificationDemoData(conn());
    ly::addSalesDemoReferenceData(owner());
    ly::addOrgDemoData(conn());
    ly::addMaterialDemoData(conn());
    ly::addWarehouseSettingsDemoData(conn());
    ly::addCodeTableDemoData(conn());
    ly::addCustomerDemoData(conn());
    ly::addNoSourceDemoData(conn(), today);
    ly::addOpeningStockDemoData(conn(), today);
    ASSERT_EQ(initFlagOf(conn()), "0");

    const auto stock = [&] {
        std::map<QString, ly::Decimal> s;
        ly::RecordSet rs = conn().query(QStringLiteral("SELECT WhCode, MArea, MNumber, BatchNum, EndQuan FROM Kf_NowQuan"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            s[rs.trimmed(u"WhCode") + u'|' + rs.trimmed(u"MArea") + u'|' + rs.trimmed(u"MNumber") + u'|' +
              rs.trimmed(u"BatchNum")] += rs.dec(u"EndQuan");
        std::map<QString, QString> out;
        for (const auto &[k, v] : s)
            if (!v.isZero())
                out[k] = v.toString();
        return out;
    };
    std::map<QString, ly::Decimal> expected;
    for (const auto &[k, v] : stock())
        expected[k] += *ly::Decimal::parse(v);
    ly::RecordSet lines = conn().query(QStringLiteral("SELECT m.WhCode, s.MArea, s.MNumber, s.BatchNum, s.Quan "
                                                      "FROM Kf_StartSub s JOIN Kf_StartMain m ON m.StartMainId = s.StartMainId"));
    ASSERT_GT(lines.recordCount(), 0);
    for (lines.moveFirst(); !lines.eof(); lines.moveNext())
        expected[lines.trimmed(u"WhCode") + u'|' + lines.trimmed(u"MArea") + u'|' + lines.trimmed(u"MNumber") + u'|' +
                 lines.trimmed(u"BatchNum")] += lines.dec(u"Quan");
    std::map<QString, QString> expectedText;
    for (const auto &[k, v] : expected)
        if (!v.isZero())
            expectedText[k] = v.toString();

    ly::LoginContext ctx;
    ctx.Str_OperatorName = QStringLiteral("管理员");
    QVector<ly::WarehouseRunEntry> all;
    ly::RecordSet whs = conn().query(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode"));
    for (whs.moveFirst(); !whs.eof(); whs.moveNext())
        all.append({whs.trimmed(u"WhCode"), true});
    ASSERT_EQ(ly::runWarehouseBatch(conn(), ctx, ly::KF_FrmStartEnd::description(), 0, all).message,
              QStringLiteral("结帐成功!"));
    EXPECT_EQ(ly::StockInitialisation(conn()).complete().message, QStringLiteral("初始化完成设置成功!"));
    EXPECT_EQ(stock(), expectedText);

    ly::Transaction t(conn());
    conn().callProc(QStringLiteral("KF_SP_ModiNowQuan"));
    EXPECT_EQ(stock(), expectedText);
    t.rollback();
}

// While another workstation holds the initialisation flag (an opening save,
// a close; on SQLite its writing transaction holds the whole file), a close and a completion that wait too long are told to try
// again, and nothing moved.
TEST_F(DbStockInitialisation, ALockHeldTooLongTellsTryAgain)
{
    ASSERT_EQ(run(1, {"01"}), QStringLiteral("结帐成功!"));
    const std::unique_ptr<Connection> holder = openSecond();
    const std::unique_ptr<Connection> impatient = openImpatient();
    {
        ly::Transaction t(*holder);
        holder->query(QStringLiteral("SELECT ItemValue FROM Gy_AccInformation WHERE SystemCode = 'KF' "
                                     "AND ItemCode = 'KFInit'") +
                      holder->dialect().forUpdate());
        EXPECT_EQ(run(1, {"02"}, impatient.get()), ly::kDocumentBusyMessage);
        EXPECT_EQ(complete(impatient.get()), ly::kDocumentBusyMessage);
        t.rollback();
    }
    EXPECT_EQ(flags(), "01=1 02=0");
    EXPECT_EQ(initFlag(), "0");
}
