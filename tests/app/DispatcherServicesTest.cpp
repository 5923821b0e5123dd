/*
 * Dispatches two warehouse rows that depend on services outside the dispatcher, and checks the
 * outcome, the messages and the usage log against data written by the test.
 */
#include "DispatchTestSupport.h"

#include "app/Dispatcher.h"
#include "app/Procedures.h"
#include "core/MessageSeam.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {
std::string s(const QString &t) { return t.toStdString(); }
} // namespace

// The rows that wait on the period check and on the stock rebuild reach
// them: they no longer take the failure path for want of a service.
class DbDispatchServices : public FrameDbTest {
protected:
    Dispatcher dispatcher;
};

TEST_F(DbDispatchServices, LoginPeriodRowsAskTheCalendar)
{
    registerFake<FakeWindow>(QStringLiteral("Balance_KF_Autobalance"), Placement::Workspace);
    grant(QStringLiteral("T01"), {QStringLiteral("Kf_AutoBanlance")});
    const int year = QDate::currentDate().year();
    setCalendar(year);
    // Closing period 1 for the warehouse makes 2 the current period, so a login in period 1 is
    // turned away and one in period 2 passes.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE Period = 1"));
    session_.ctx.Int_AccYear = year;

    session_.ctx.Int_AccPeriod = 1;
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Kf_AutoBanlance")), DispatchOutcome::PreconditionFailed);
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("登录日期不在当前会计期间(%1-2)!").arg(year)});
    // The rights check had already logged the entry; the failed precondition adds no finish row.
    EXPECT_EQ(s(logStates().join(u',')), "进入");

    session_.ctx.Int_AccPeriod = 2;
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Kf_AutoBanlance")), DispatchOutcome::Done);
    EXPECT_EQ(made<FakeWindow>(QStringLiteral("Balance_KF_Autobalance"))->shows, 1);
    // Still the one message from the first attempt.
    EXPECT_EQ(ui_->messages().size(), 1);
}

TEST_F(DbDispatchServices, StockRebuildRowRunsTheRebuild)
{
    registerAllProcedures();
    grant(QStringLiteral("T01"), {QStringLiteral("Kf_RepariNowQuan")});
    // With this option at 0 the row would stop at its precondition and never ask.
    setOption(QStringLiteral("KF"), QStringLiteral("KFInit"), QStringLiteral("1"));
    // The material claims a stock of 9 with no movements behind it, so the rebuild must bring it
    // to 0.
    conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", "M1"}, {"MName", "M1"}, {"NowStorage", "9"}});

    ui_->answer(ResultYes).answer(ResultOk);
    EXPECT_EQ(dispatcher.Zxxymk(QStringLiteral("Kf_RepariNowQuan")), DispatchOutcome::Done);
    EXPECT_EQ(ui_->texts(), (QStringList{QStringLiteral("是否整理现存量?"), QStringLiteral("现存量整理完毕!")}));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT NowStorage FROM gy_material")).toInt(), 0);
    EXPECT_EQ(s(logStates().join(u',')), "进入,完成");
}
