#include "DispatchTestSupport.h"

#include "app/Dispatcher.h"
#include "basedata/GenericEditorParams.h"
#include "purchasing/invoices/InvoiceParams.h"
#include "purchasing/reports/PlanExecQueryParams.h"
#include "sales/settings/MonthAccountParams.h"
#include "sales/reports/PlanSelectorParams.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "core/Rights.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
std::string s(const QStringList &l) { return l.join(u',').toStdString(); }

const QString kUnfinished = QStringLiteral("此项系统功能有待完善!");

} // namespace

class DbDispatch : public FrameDbTest {
protected:
    DispatchOutcome dispatch(const QString &code) { return dispatcher.Zxxymk(code); }
    Dispatcher dispatcher;
};

// A document row: edit right checked and logged, a new document even when a
// list opened the same window on a document before, help number, modal show;
// "完成" only once the window has closed, logged under the dispatch code.
TEST_F(DbDispatch, ModalDocumentLogsEntryBeforeAndFinishAfterTheWindow)
{
    registerFake<FakeDocument>(QStringLiteral("Xs_O_OrderBill"));
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_O_OrderBillEdit")});
    registry_.prepare(QStringLiteral("Xs_O_OrderBill"),
                      DocumentOpen{.Str_CallParam = OpenMode::View, .Lng_OpenBillID = 5000000000LL});
    QStringList statesWhileOpen;
    qint64 help = 0;
    ui_->onDialog([&](QDialog &d) {
        statesWhileOpen = logStates();
        help = helpContextOf(&d);
        return int(QDialog::Accepted);
    });

    EXPECT_EQ(dispatch(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Done);

    EXPECT_EQ(s(statesWhileOpen), "进入");
    EXPECT_EQ(help, 1407001);
    const auto &opens = made<FakeDocument>(QStringLiteral("Xs_O_OrderBill"))->got<DocumentOpen>();
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens.back().Str_CallParam, OpenMode::New);
    EXPECT_EQ(opens.back().Lng_OpenBillID, 0);
    EXPECT_EQ(s(logStates()), "进入,完成");
    EXPECT_EQ(s(logWork()), "销售订单-销售订单编辑,销售订单-销售订单");
    EXPECT_TRUE(ui_->messages().isEmpty());
}

TEST_F(DbDispatch, RefusedRightShowsTheRefusalAndLogsNothing)
{
    registerFake<FakeDialog>(QStringLiteral("Xs_O_OrderBill"));
    // The function's own right is not the document's edit right.
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_O_OrderBill")});
    ui_->answer(ResultOk);

    EXPECT_EQ(dispatch(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Refused);

    EXPECT_EQ(ui_->texts(), QStringList{rightRefusedMessage()});
    EXPECT_TRUE(ui_->dialogs().isEmpty());
    EXPECT_TRUE(logStates().isEmpty());
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_O_OrderBill")), nullptr);
}

// The base-data windows are reached from the desktop's unfiltered folder list,
// so they check their own right like every business window.
TEST_F(DbDispatch, BaseDataWindowsCheckTheirOwnRight)
{
    registerFake<FakeWindow>(QStringLiteral("Gy_Customer"), Placement::Workspace);
    registerFake<FakeDialog>(QStringLiteral("Gy_CustomerQuery"));
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatch(QStringLiteral("Gy_Customer")), DispatchOutcome::Refused);
    EXPECT_EQ(ui_->texts(), QStringList{rightRefusedMessage()});

    grant(QStringLiteral("T01"), {QStringLiteral("Gy_Customer")});
    ui_->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    EXPECT_EQ(dispatch(QStringLiteral("Gy_Customer")), DispatchOutcome::Done);
    EXPECT_EQ(s(logStates()), "进入,完成");
}

TEST_F(DbDispatch, WindowNotBuiltTakesTheFailurePath)
{
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_O_OrderBillEdit")});
    ui_->answer(ResultOk);

    EXPECT_EQ(dispatch(QStringLiteral("Xs_O_OrderBill")), DispatchOutcome::Failed);

    EXPECT_EQ(ui_->texts(), QStringList{kUnfinished});
    EXPECT_EQ(ui_->messages().first().icon, IconInformation);
    EXPECT_EQ(s(logStates()), "进入"); // no "完成" after a failure
}

// A failed precondition ends the dispatch with its message; three rows still
// write "完成", the others do not.
TEST_F(DbDispatch, FailedPreconditions)
{
    struct Case {
        const char *code;
        const char *message;
        int icon;
        const char *states;
    };
    const Case cases[] = {
        {"Kf_MonthCheck", "系统未完成初始化操作,不允许进行月末结帐操作!", IconStop, "进入"},
        {"Kf_RepariNowQuan", "系统未完成初始化操作,不允许进行整理现存量!", IconStop, "进入"},
        {"Cg_ymjz", "期初尚未结帐，不能进行月末结帐!", IconInformation, "进入,完成"},
        {"Cg_spinvoice", "期初发票已经结帐!", IconInformation, "进入,完成"},
        {"Kf_BalanceMateIn", "材料入库单不由库存管理系统生成,不允许查看!", IconStop, "进入"},
    };
    grant(QStringLiteral("T01"), {QStringLiteral("Kf_MonthCheck"), QStringLiteral("Kf_RepariNowQuan"),
                                  QStringLiteral("Cg_ymjz"), QStringLiteral("Cg_spinvoice_edit"),
                                  QStringLiteral("Kf_BalanceMateIn")});
    setOption(QStringLiteral("KF"), QStringLiteral("KFInit"), QStringLiteral("0"));
    setOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"), QStringLiteral("0"));
    setOption(QStringLiteral("chhs"), QStringLiteral("Chhs_ClrkdKfsc"), QStringLiteral("0"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        owner().execute(QStringLiteral("DELETE FROM System_Log"));
        // Cg_spinvoice refuses when the opening is already closed.
        setOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"),
                  QString::fromLatin1(c.code) == QLatin1String("Cg_spinvoice") ? QStringLiteral("1") : QStringLiteral("0"));
        ScriptedResponder ui;
        ui.answer(ResultOk);
        EXPECT_EQ(dispatch(QString::fromLatin1(c.code)), DispatchOutcome::PreconditionFailed);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(s(ui.messages().first().text), c.message);
        EXPECT_EQ(ui.messages().first().icon, c.icon);
        EXPECT_EQ(s(logStates()), c.states);
    }
}

// The opening-invoice check of Cg_szinvoice comes before the rights check: an
// operator without the right is told about the closed opening, not refused.
TEST_F(DbDispatch, PreconditionBeforeTheRightsCheck)
{
    setOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"), QStringLiteral("1"));
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatch(QStringLiteral("Cg_szinvoice")), DispatchOutcome::PreconditionFailed);
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("期初发票已经结帐!")});
    EXPECT_EQ(s(logStates()), "完成");
}

TEST_F(DbDispatch, BlankOtherCaseAndUnknownCodes)
{
    registerFake<FakeDialog>(QStringLiteral("Xs_O_OrderBill"));
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_O_OrderBillEdit")});

    EXPECT_EQ(dispatch(QStringLiteral("   ")), DispatchOutcome::Blank);
    EXPECT_TRUE(logStates().isEmpty());

    // Another letter case or a trailing blank is another code: nothing opens,
    // and only the finish step runs.
    for (const char *code : {"xs_o_orderbill", "Xs_O_OrderBill ", "No_Such_Code"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(dispatch(QString::fromLatin1(code)), DispatchOutcome::Unknown);
    }
    EXPECT_TRUE(ui_->dialogs().isEmpty());
    EXPECT_TRUE(ui_->messages().isEmpty());
    EXPECT_FALSE(logStates().contains(QStringLiteral("进入")));
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_O_OrderBill")), nullptr);
}

// A list and query row: the list stays open modeless, the query dialog runs
// modal, and "完成" is written when the dialog returns. Cg_hzgl tells the
// shared dialog which list it serves between the two shows.
TEST_F(DbDispatch, ListThenQueryDialog)
{
    registerFake<FakeWindow>(QStringLiteral("Cg_PurPlanExecThingSum"), Placement::Workspace);
    registerFake<FakeDialogOf<PlanExecQueryParams>>(QStringLiteral("Cg_PlanExecThingQuery"));
    grant(QStringLiteral("T01"), {QStringLiteral("Cg_hzgl")});
    QList<QWidget *> inWorkspace;
    registry_.setWorkspaceShow([&](QWidget *w) {
        inWorkspace << w;
        w->show();
    });
    bool listVisible = false;
    QStringList statesWhileOpen;
    int planList = 0;
    ui_->onDialog([&](QDialog &) {
        listVisible = registry_.existing(QStringLiteral("Cg_PurPlanExecThingSum"))->isVisible();
        statesWhileOpen = logStates();
        const auto &got = made<FakeDialogOf<PlanExecQueryParams>>(QStringLiteral("Cg_PlanExecThingQuery"))
                              ->got<PlanExecQueryParams>();
        planList = got.empty() ? 0 : got.back().Int_PlanExecList;
        return int(QDialog::Accepted);
    });

    EXPECT_EQ(dispatch(QStringLiteral("Cg_hzgl")), DispatchOutcome::Done);

    QWidget *list = registry_.existing(QStringLiteral("Cg_PurPlanExecThingSum"));
    EXPECT_TRUE(listVisible);
    EXPECT_EQ(s(statesWhileOpen), "进入");
    EXPECT_EQ(planList, 1);
    EXPECT_EQ(inWorkspace, QList<QWidget *>{list});
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(s(logStates()), "进入,完成");
}

// The purchase invoice lists give the shared query dialog its invoice kind
// before the list is shown.
TEST_F(DbDispatch, InvoiceListsSetTheKindOnTheQueryDialog)
{
    using Query = FakeDialogOf<InvoiceQueryParams>;
    registerFake<FakeWindow>(QStringLiteral("Cg_InvoiceZy_List"), Placement::Workspace);
    registerFake<Query>(QStringLiteral("Cg_InvoiceQuery"));
    grant(QStringLiteral("T01"), {QStringLiteral("Cg_zfplist")});
    int kindWhenListShown = 0;
    registry_.setWorkspaceShow([&](QWidget *w) {
        const auto &got = made<Query>(QStringLiteral("Cg_InvoiceQuery"))->got<InvoiceQueryParams>();
        kindWhenListShown = got.empty() ? 0 : got.back().InvoiceType;
        w->show();
    });
    ui_->onDialog([](QDialog &) { return int(QDialog::Rejected); });

    EXPECT_EQ(dispatch(QStringLiteral("Cg_zfplist")), DispatchOutcome::Done);
    EXPECT_EQ(kindWhenListShown, 4);
    EXPECT_EQ(made<Query>(QStringLiteral("Cg_InvoiceQuery"))->got<InvoiceQueryParams>().size(), 1u);
}

// A modeless window writes "完成" at once and stays open; a second dispatch
// reuses the same instance.
TEST_F(DbDispatch, ModelessWindowFinishesAtOnceAndIsReused)
{
    registerFake<FakeWindow>(QStringLiteral("Cg_planinput"));
    grant(QStringLiteral("T01"), {QStringLiteral("Cg_planinput_edit")});

    EXPECT_EQ(dispatch(QStringLiteral("Cg_planinput")), DispatchOutcome::Done);
    auto *w = made<FakeWindow>(QStringLiteral("Cg_planinput"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(s(logStates()), "进入,完成");

    EXPECT_EQ(dispatch(QStringLiteral("Cg_planinput")), DispatchOutcome::Done);
    EXPECT_EQ(made<FakeWindow>(QStringLiteral("Cg_planinput")), w);
    EXPECT_TRUE(ui_->dialogs().isEmpty());
}

// The undo of the purchase opening close checks silently: no "进入", but "完成".
TEST_F(DbDispatch, CancelAccountChecksWithoutEntryRow)
{
    grant(QStringLiteral("T01"), {QStringLiteral("Cg_cancelaccount")});
    setOption(QStringLiteral("Cg"), QStringLiteral("Cg_StartAccount"), QStringLiteral("1"));
    ui_->answer(ResultNo);

    EXPECT_EQ(dispatch(QStringLiteral("Cg_cancelaccount")), DispatchOutcome::Done);
    EXPECT_EQ(ui_->texts(), QStringList{QStringLiteral("是否取消期初结账?")});
    EXPECT_EQ(s(logStates()), "完成");

    // Refused: the refusal, and nothing logged.
    owner().execute(QStringLiteral("DELETE FROM System_Log"));
    grant(QStringLiteral("T01"), {});
    ScriptedResponder ui;
    ui.answer(ResultOk);
    EXPECT_EQ(dispatch(QStringLiteral("Cg_cancelaccount")), DispatchOutcome::Refused);
    EXPECT_EQ(ui.texts(), QStringList{rightRefusedMessage()});
    EXPECT_TRUE(logStates().isEmpty());
}

TEST_F(DbDispatch, RowsThatLeadNowhere)
{
    // Xs_DataOut opens nothing and shows nothing, but ends with "完成".
    EXPECT_EQ(dispatch(QStringLiteral("Xs_DataOut")), DispatchOutcome::Done);
    EXPECT_TRUE(ui_->messages().isEmpty());
    EXPECT_EQ(s(logStates()), "完成");

    // The functions never built fail every time and log nothing.
    for (const char *code : {"c_BillDesign", "c_BillPrintDesign", "Gy_gnbmkmrl"}) {
        SCOPED_TRACE(code);
        ScriptedResponder ui;
        ui.answer(ResultOk);
        EXPECT_EQ(dispatch(QString::fromLatin1(code)), DispatchOutcome::Failed);
        EXPECT_EQ(ui.texts(), QStringList{kUnfinished});
    }
    EXPECT_EQ(s(logStates()), "完成");
}

// The generic editors get the edited table as report code, their parameters
// and the caption before they are shown; the purchasing rows, which check a
// right of their own before opening, set the tree's edit right as their twin
// base-data rows do.
TEST_F(DbDispatch, GenericEditorsReceiveTheirTable)
{
    using Editor = FakeDialogOf<GenericEditorParams>;
    registerFake<Editor>(QStringLiteral("Gy_BaseSet"));
    registerFake<Editor>(QStringLiteral("Gy_BaseSortSet"));
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_B_trans"), QStringLiteral("Cg_Tradesort")});
    ui_->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    ui_->onDialog([](QDialog &) { return int(QDialog::Accepted); });

    EXPECT_EQ(dispatch(QStringLiteral("Xs_B_trans")), DispatchOutcome::Done);
    auto *list = made<Editor>(QStringLiteral("Gy_BaseSet"));
    ASSERT_EQ(list->got<GenericEditorParams>().size(), 1u);
    const GenericEditorParams &p = list->got<GenericEditorParams>().front();
    EXPECT_EQ(s(p.CurrentReportCode), "Gy_TransferWay");
    EXPECT_EQ(s(p.str_TableName), "Gy_TransferWay");
    EXPECT_EQ(s(p.str_FieldCode), "TransferWayCode");
    EXPECT_EQ(s(p.str_FieldName), "TransferWayName");
    EXPECT_EQ(s(p.str_Label), "运输方式");
    EXPECT_EQ(s(p.Str_RightEdit.value_or(QStringLiteral("unset"))), "Gy_TransferWay_Edit");
    EXPECT_EQ(s(list->windowTitle()), "运输方式设置");
    EXPECT_EQ(helpContextOf(list), 1402007);

    EXPECT_EQ(dispatch(QStringLiteral("Cg_Tradesort")), DispatchOutcome::Done);
    auto *tree = made<Editor>(QStringLiteral("Gy_BaseSortSet"));
    ASSERT_EQ(tree->got<GenericEditorParams>().size(), 1u);
    const GenericEditorParams &t = tree->got<GenericEditorParams>().front();
    EXPECT_EQ(s(t.CurrentReportCode), "Cg_TradeSet");
    EXPECT_EQ(s(t.GridCode), "gy_TradeSet");
    EXPECT_EQ(s(t.CodSchemeIndex), "Cg_TradeSet");
    EXPECT_EQ(s(t.str_SortCode), "TradeCode");
    EXPECT_EQ(s(t.Str_RightEdit.value_or(QStringLiteral("unset"))), "GCg_TradeSet_Edit");
    EXPECT_EQ(helpContextOf(tree), 1101002);
}

// The plan selectors are shown modeless with the plan kind; the help number
// goes to the plan editor, whenever that is made.
TEST_F(DbDispatch, SelectorHandsThePlanKindOn)
{
    using Selector = FakeWindowOf<PlanSelectorParams>;
    registerFake<Selector>(QStringLiteral("Xs_P_PersonPlanQuery"));
    registerFake<FakeWindow>(QStringLiteral("Xs_P_WarePlan"));
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_P_WarePlan")});

    EXPECT_EQ(dispatch(QStringLiteral("Xs_P_WarePlan")), DispatchOutcome::Done);
    const auto &kinds = made<Selector>(QStringLiteral("Xs_P_PersonPlanQuery"))->got<PlanSelectorParams>();
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(s(kinds.front().Str_PlanKind), "Xs_P_WarePlan");
    EXPECT_TRUE(registry_.existing(QStringLiteral("Xs_P_PersonPlanQuery"))->isVisible());
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_P_WarePlan")), nullptr);
    EXPECT_EQ(helpContextOf(registry_.instance(QStringLiteral("Xs_P_WarePlan"))), 1404003);
    EXPECT_EQ(s(logStates()), "进入,完成");
}

TEST_F(DbDispatch, ReloginExitAndCalculator)
{
    // Re-login shows the login window again, without a rights check.
    registerFake<FakeWindow>(QStringLiteral("XT_login"));
    EXPECT_EQ(dispatch(QStringLiteral("Xs_Register")), DispatchOutcome::Done);
    QWidget *login = registry_.existing(QStringLiteral("XT_login"));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(helpContextOf(login), 1401007);
    EXPECT_EQ(s(logStates()), "完成");

    // Exit: declined goes on to "完成"; confirmed ends without it.
    owner().execute(QStringLiteral("DELETE FROM System_Log"));
    bool confirm = false;
    dispatcher.frame().closeMainWindow = [&] { return confirm; };
    EXPECT_EQ(dispatch(QStringLiteral("Gy_quit")), DispatchOutcome::Done);
    EXPECT_EQ(s(logStates()), "完成");
    confirm = true;
    EXPECT_EQ(dispatch(QStringLiteral("c_quit")), DispatchOutcome::Exiting);
    EXPECT_EQ(s(logStates()), "完成");

    // The calculator: the installation's program, else a common one on the
    // PATH, else a message that says what to do.
    owner().execute(QStringLiteral("DELETE FROM System_Log"));
    QStringList started, onPath;
    bool startable = true;
    dispatcher.frame().calculator = QStringLiteral("my-calc");
    dispatcher.frame().findProgram = [&](const QString &p) {
        return onPath.contains(p) ? QStringLiteral("/usr/bin/") + p : QString();
    };
    dispatcher.frame().startProgram = [&](const QString &p) {
        started << p;
        return startable;
    };
    onPath = QStringList{QStringLiteral("my-calc"), QStringLiteral("galculator")};
    EXPECT_EQ(dispatch(QStringLiteral("Gy_gnbmjsq")), DispatchOutcome::Done);
    EXPECT_EQ(started, QStringList{QStringLiteral("/usr/bin/my-calc")});
    onPath = QStringList{QStringLiteral("galculator"), QStringLiteral("xcalc")};
    started.clear();
    EXPECT_EQ(dispatch(QStringLiteral("Gy_gnbmjsq")), DispatchOutcome::Done);
    EXPECT_EQ(started, QStringList{QStringLiteral("/usr/bin/galculator")});
    EXPECT_EQ(s(logStates()), "完成,完成");

    owner().execute(QStringLiteral("DELETE FROM System_Log"));
    started.clear();
    startable = false; // found, but none starts
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatch(QStringLiteral("Gy_gnbmjsq")), DispatchOutcome::Failed);
    EXPECT_EQ(started, (QStringList{QStringLiteral("/usr/bin/galculator"), QStringLiteral("/usr/bin/xcalc")}));
    EXPECT_EQ(ui_->texts(), QStringList{Dispatcher::calculatorMissingMessage(QStringLiteral("my-calc"))});
    EXPECT_TRUE(logStates().isEmpty());
    EXPECT_TRUE(Dispatcher::calculatorMissingMessage(QString()).startsWith(QStringLiteral("没有找到计算器程序。")));
}

// A window that cannot take the parameters its row hands over is not shown
// half-prepared.
TEST_F(DbDispatch, WindowWithoutParametersFails)
{
    registry_.registerKind(QStringLiteral("Xs_Z_MonthAccount"), [] { return new QDialog; });
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_Z_MonthAccount")});
    ui_->answer(ResultOk);
    EXPECT_EQ(dispatch(QStringLiteral("Xs_Z_MonthAccount")), DispatchOutcome::Failed);
    EXPECT_EQ(ui_->texts(), QStringList{kUnfinished});
    EXPECT_TRUE(ui_->dialogs().isEmpty());

    using MonthEnd = FakeDialogOf<MonthAccountParams>;
    registerFake<MonthEnd>(QStringLiteral("Xs_Z_MonthAccount"));
    registry_.release(QStringLiteral("Xs_Z_MonthAccount"));
    grant(QStringLiteral("T01"), {QStringLiteral("Xs_Z_UnMonthAccount")});
    ui_->onDialog([](QDialog &) { return int(QDialog::Accepted); });
    EXPECT_EQ(dispatch(QStringLiteral("Xs_Z_UnMonthAccount")), DispatchOutcome::Done);
    auto *w = made<MonthEnd>(QStringLiteral("Xs_Z_MonthAccount"));
    ASSERT_EQ(w->got<MonthAccountParams>().size(), 1u);
    EXPECT_FALSE(w->got<MonthAccountParams>().front().BlTemp);
    EXPECT_EQ(helpContextOf(w), 1415002);
}

// One instance per window kind; a window that deletes itself when it closes is
// made afresh on its next use, with the help number of its kind.
TEST(DispatchWindows, OneInstancePerKind)
{
    WindowRegistry reg;
    int made = 0;
    reg.registerKind(QStringLiteral("K"), [&] {
        ++made;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    EXPECT_EQ(reg.instance(QStringLiteral("Nobody")), nullptr);
    EXPECT_FALSE(reg.isRegistered(QStringLiteral("Nobody")));
    EXPECT_EQ(reg.existing(QStringLiteral("K")), nullptr);

    reg.setHelpNumber(QStringLiteral("K"), 1404002);
    QWidget *first = reg.instance(QStringLiteral("K"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reg.instance(QStringLiteral("K")), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(helpContextOf(first), 1404002);

    first->show();
    first->close(); // deleted later by the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(reg.existing(QStringLiteral("K")), nullptr);
    QWidget *second = reg.instance(QStringLiteral("K"));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(helpContextOf(second), 1404002);
    EXPECT_EQ(reg.liveKinds(), QStringList{QStringLiteral("K")});
}
