#include "warehouse/closing/KF_FrmCheck.h"
#include "warehouse/closing/MonthEndCloseFixture.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "support/ScriptedResponder.h"
#include "widgets/Help.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace ly;

namespace {

std::string entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out.join(u' ').toStdString();
}

} // namespace

// The window on the fixture's account set, logged in as its operator.
class DbMonthEndCloseWindow : public MonthEndCloseDb {
protected:
    void SetUp() override
    {
        MonthEndCloseDb::SetUp();
        session_.env.DataConnect().open(params());
        session_.ctx.Str_OperatorCode = op;
        session_.ctx.Str_OperatorName = opName;
        scope_ = std::make_unique<SessionScope>(session_);
        writeOpeningLedger(conn(), {2025, 1});
    }
    void TearDown() override
    {
        scope_.reset();
        session_.env.DataConnect().close();
        MonthEndCloseDb::TearDown();
    }
    Session session_;
    std::unique_ptr<SessionScope> scope_;
};

// Opening in the partial state shows the first open period and the
// operator's warehouses still open in it; the undo tab, once shown, those
// closed in it.
TEST_F(DbMonthEndCloseWindow, EachTabShowsItsPeriodAndWarehouses)
{
    closeMonth({2025, 1}, warehouses);
    closeMonth({2025, 2}, {QStringLiteral("W1")});
    KF_FrmCheck w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("月末结帐"));
    EXPECT_EQ(helpContextOf(&w), 1216001);
    EXPECT_EQ(w.lblCheckYear->text(), QStringLiteral("2025.2"));
    EXPECT_EQ(entries(w.Lst_Check), "W2-仓库W2");
    EXPECT_EQ(w.entryCode(0, 0), QStringLiteral("W2"));
    EXPECT_EQ(w.Lst_Uncheck->count(), 0); // filled when shown
    w.showTab(1);
    EXPECT_EQ(w.lblUnYear->text(), QStringLiteral("2025.2"));
    EXPECT_EQ(entries(w.Lst_Uncheck), "W1-仓库W1");

    // Out of the partial state the undo tab goes back to the latest closed
    // period, closed as a whole: all of the operator's warehouses.
    undoMonth({2025, 2}, {QStringLiteral("W1")});
    w.showTab(0);
    w.showTab(1);
    EXPECT_EQ(w.lblUnYear->text(), QStringLiteral("2025.1"));
    EXPECT_EQ(entries(w.Lst_Uncheck), "W1-仓库W1 W2-仓库W2");
}

// A run closes the chosen warehouses and lists the tab again; a warehouse
// another workstation closed since the list was filled makes the whole run
// roll back with the failure message, keeping the list and its choices.
TEST_F(DbMonthEndCloseWindow, CloseRunAndItsRollback)
{
    KF_FrmCheck w;
    ASSERT_EQ(entries(w.Lst_Check), "W1-仓库W1 W2-仓库W2");
    w.toggleAll(0);
    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = 'W2'"));
    {
        ScriptedResponder ui;
        ui.answer(ResultOk);
        w.QdOk->click();
        EXPECT_EQ(ui.texts(), QStringList{kMonthCloseFailed});
        EXPECT_EQ(ui.messages().at(0).icon, IconStop);
    }
    EXPECT_EQ(flag(QStringLiteral("W1")), 0);
    EXPECT_EQ(w.Lst_Check->selectedItems().size(), 2);

    conn().execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 0 WHERE WhCode = 'W2'"));
    {
        ScriptedResponder ui;
        ui.answer(ResultOk);
        w.QdOk->click();
        EXPECT_EQ(ui.texts(), QStringList{kMonthCloseDone});
        EXPECT_EQ(ui.messages().at(0).icon, IconInformation);
    }
    EXPECT_EQ(flag(QStringLiteral("W1")), 1);
    EXPECT_EQ(flag(QStringLiteral("W2")), 1);
    EXPECT_EQ(entries(w.Lst_Check), ""); // W3 is not the operator's: the period stays open
    EXPECT_EQ(closedPeriods(), 0);
}

// The undo refuses a period costing has closed before it begins; otherwise
// it reopens a period closed as a whole with the warehouses not chosen still
// closed in it.
TEST_F(DbMonthEndCloseWindow, UndoRun)
{
    closeMonth({2025, 1}, warehouses);
    KF_FrmCheck w;
    w.showTab(1);
    ASSERT_EQ(entries(w.Lst_Uncheck), "W1-仓库W1 W2-仓库W2");
    w.Lst_Uncheck->item(0)->setSelected(true);
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET ChhsJzbz = 1 WHERE KjYear = 2025 AND Period = 1"));
    {
        ScriptedResponder ui;
        ui.answer(ResultOk);
        w.QdOkU->click();
        EXPECT_EQ(ui.texts(), QStringList{kPeriodClosedByCosting});
    }
    EXPECT_EQ(closedPeriods(), 1);

    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET ChhsJzbz = 0 WHERE KjYear = 2025 AND Period = 1"));
    {
        ScriptedResponder ui;
        ui.answer(ResultOk);
        w.QdOkU->click();
        EXPECT_EQ(ui.texts(), QStringList{kMonthUndoDone});
    }
    EXPECT_EQ(closedPeriods(), 0);
    EXPECT_EQ(flag(QStringLiteral("W1")), 0);
    EXPECT_EQ(flag(QStringLiteral("W2")), 1);
    EXPECT_EQ(flag(QStringLiteral("W3")), 1);
    EXPECT_EQ(entries(w.Lst_Uncheck), "W2-仓库W2");
}

// With every period closed the close tab lists nothing and a run is told so
// before anything is written.
TEST_F(DbMonthEndCloseWindow, NoPeriodLeftToClose)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1"));
    KF_FrmCheck w;
    EXPECT_EQ(w.lblCheckYear->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w.Lst_Check->count(), 0);
    ScriptedResponder ui;
    ui.answer(ResultOk);
    w.QdOk->click();
    EXPECT_EQ(ui.texts(), QStringList{kNoOpenStockPeriod});
}
