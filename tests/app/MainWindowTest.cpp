#include "DispatchTestSupport.h"
#include "support/Waiting.h"

#include "app/Desktop.h"
#include "app/ClientFile.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "core/MessageSeam.h"
#include "db/Connection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ly;

namespace {
std::string s(const QString &t) { return t.toStdString(); }
} // namespace

// The calendar of 2024, one period per month.
class DbMainWindow : public FrameDbTest {
protected:
    void SetUp() override
    {
        FrameDbTest::SetUp();
        setCalendar(2024);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    }

    // A login window as the main window sees it.
    LoginBoxes boxes{QStringLiteral("T01-测试员"), QStringLiteral("001-演示公司"), QStringLiteral("2024"),
                     QStringLiteral("2024-03-15")};
    bool accepted = false;
    LoginLink link()
    {
        return {[this] { return accepted; }, [this] { accepted = false; }, [this] { return boxes; }};
    }

    QTemporaryDir settingsDir_;
};

TEST_F(DbMainWindow, CompleteLoginFillsTheContext)
{
    struct Case {
        const char *name;
        LoginBoxes in;
        const char *code, *opName, *setName, *date;
        int year, period;
    };
    const Case cases[] = {
        {"plain entries", {"001-Zhang", "002-Trading Co", "2024", "2024-03-15"}, "001", "Zhang", "Trading Co",
         "2024-03-15", 2024, 3},
        {"blanks around the parts", {" 001 - Zhang ", " 002 - Trading Co ", " 2024 ", "2024-12-31"}, "001", "Zhang",
         "Trading Co", "2024-12-31", 2024, 12},
        {"first dash only", {"007-Li-Ming", "003-A-B", "2024", "2024-01-01"}, "007", "Li-Ming", "A-B", "2024-01-01",
         2024, 1},
        // A date in no period of the calendar leaves no period, not the last login's.
        {"date outside the calendar", {"001-Zhang", "002-Co", "2025", "2025-02-03"}, "001", "Zhang", "Co",
         "2025-02-03", 2025, 0},
        // The login window names the operator it let in; a code with a dash stays whole.
        {"code holding a dash", {"A-1-王五", "002-Co", "2024", "2024-06-30", "A-1", "王五"}, "A-1", "王五", "Co",
         "2024-06-30", 2024, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoginContext ctx;
        ctx.Int_AccPeriod = 5;
        CompleteLogin(c.in, session_.DataConnect(), ctx);
        EXPECT_EQ(s(ctx.Str_OperatorCode), c.code);
        EXPECT_EQ(s(ctx.Str_OperatorName), c.opName);
        EXPECT_EQ(s(ctx.Str_AccountSetName), c.setName);
        EXPECT_EQ(s(ctx.Dat_BusinessDate.toString(Qt::ISODate)), c.date);
        EXPECT_EQ(ctx.Int_AccYear, c.year);
        EXPECT_EQ(ctx.Int_AccPeriod, c.period);
    }
}

// The login completion runs once per accepted login, after the login's own
// handler has returned; other activations change nothing.
TEST_F(DbMainWindow, LoginCompletionFillsTheStatusBarOnce)
{
    XT_Main main;
    main.setLoginLink(link());
    for (const char *key : {"OperStatus", "zt", "czy", "rq", "sj", "rjbb"})
        ASSERT_NE(main.panel(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_TRUE(main.panel(QStringLiteral("zt"))->text().isEmpty());

    accepted = true;
    main.loginAccepted();
    EXPECT_TRUE(accepted); // not before the event loop has run
    EXPECT_TRUE(waitUntil([&] { return !accepted; }));
    EXPECT_EQ(s(main.panel(QStringLiteral("OperStatus"))->text()), "就绪");
    EXPECT_EQ(s(main.panel(QStringLiteral("zt"))->text()), "演示公司");
    EXPECT_EQ(s(main.panel(QStringLiteral("czy"))->text()), "测试员");
    EXPECT_EQ(s(main.panel(QStringLiteral("rq"))->text()), "业务日期:2024-03-15");
    EXPECT_EQ(s(main.panel(QStringLiteral("rjbb"))->text()), "澜岳IC企业销售管理系统");
    EXPECT_EQ(session_.ctx.Int_AccPeriod, 3);
    EXPECT_EQ(s(session_.ctx.Str_OperatorCode), "T01");

    // Without a new login nothing changes.
    boxes.accountSetEntry = QStringLiteral("002-别的公司");
    EXPECT_FALSE(main.completeLoginIfPending());
    EXPECT_EQ(s(main.panel(QStringLiteral("zt"))->text()), "演示公司");

    // A re-login shows the new account set, operator and date.
    addOperator(QStringLiteral("T02"), QStringLiteral("二号"));
    boxes.operatorEntry = QStringLiteral("T02-二号");
    boxes.dateText = QStringLiteral("2024-07-01");
    accepted = true;
    EXPECT_TRUE(main.completeLoginIfPending());
    EXPECT_EQ(s(main.panel(QStringLiteral("zt"))->text()), "别的公司");
    EXPECT_EQ(s(main.panel(QStringLiteral("czy"))->text()), "二号");
    EXPECT_EQ(s(main.panel(QStringLiteral("rq"))->text()), "业务日期:2024-07-01");
    EXPECT_EQ(session_.ctx.Int_AccPeriod, 7);
}

TEST_F(DbMainWindow, ExitAsksAndEndsOnlyOnOk)
{
    XT_Main main;
    int ended = 0;
    main.endProgram = [&] { ++ended; };
    main.show();
    QMdiSubWindow *deskFrame = nullptr;
    for (QMdiSubWindow *sub : main.workspace()->subWindowList())
        if (sub->widget() == main.desktop())
            deskFrame = sub;
    ASSERT_NE(deskFrame, nullptr);

    // Cancel: everything stays, and the desktop still refuses to close.
    ui_->answer(ResultCancel);
    main.findChild<QAction *>(QStringLiteral("Gy_quit"))->trigger();
    ASSERT_EQ(ui_->messages().size(), 1);
    EXPECT_EQ(s(ui_->messages().first().text), "请确认是否退出系统？");
    EXPECT_EQ(ui_->messages().first().buttons, MsgOkCancel);
    EXPECT_EQ(ui_->messages().first().icon, IconQuestion);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(session_.Bl_SystemExit);
    EXPECT_EQ(ended, 0);
    deskFrame->close();
    EXPECT_TRUE(deskFrame->isMinimized());

    // The exit code of the desktop asks the same question; OK ends the program
    // after every window has closed (the desktop writes its view).
    ui_->answer(ResultOk);
    EXPECT_EQ(main.desktop()->Zxxymk(QStringLiteral("c_quit")), DispatchOutcome::Exiting);
    EXPECT_EQ(ui_->texts().size(), 2);
    EXPECT_TRUE(session_.Bl_SystemExit);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Settings/ViewMode")));
}

// A change of account set closes the windows of the old one; one that refuses
// stops it. The frame's own windows stay.
TEST_F(DbMainWindow, WindowsOfTheOldAccountSetClose)
{
    XT_Main main;
    registerFake<FakeWindow>(QStringLiteral("Xs_O_OrderList"), Placement::Workspace);
    registerFake<FakeWindow>(QStringLiteral("Gy_CustomerQuery"));
    auto *list = registry_.instance<FakeWindow>(QStringLiteral("Xs_O_OrderList"));
    main.showInWorkspace(list);
    registry_.instance(QStringLiteral("Gy_CustomerQuery")); // made, hidden, keeping its conditions
    list->refuseClose = true;

    EXPECT_FALSE(main.closeAccountSetWindows());
    EXPECT_NE(registry_.existing(QStringLiteral("Xs_O_OrderList")), nullptr);
    EXPECT_NE(registry_.existing(QStringLiteral("Gy_CustomerQuery")), nullptr);

    list->refuseClose = false;
    EXPECT_TRUE(main.closeAccountSetWindows());
    EXPECT_EQ(registry_.existing(QStringLiteral("Xs_O_OrderList")), nullptr);
    EXPECT_EQ(registry_.existing(QStringLiteral("Gy_CustomerQuery")), nullptr);
    EXPECT_EQ(registry_.existing(QStringLiteral("XT_Main")), &main);
    EXPECT_EQ(registry_.existing(QStringLiteral("Xt_Control")), main.desktop());
}

// A list that closes itself takes its workspace frame along, so no empty frame
// is left over the desktop; shown again it gets a frame again.
TEST_F(DbMainWindow, AClosedListLeavesNoEmptyFrame)
{
    XT_Main main;
    main.show();
    registerFake<FakeWindow>(QStringLiteral("Xs_O_OrderList"), Placement::Workspace);
    auto *list = registry_.instance<FakeWindow>(QStringLiteral("Xs_O_OrderList"));
    main.showInWorkspace(list);
    auto *frame = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->isVisible());

    list->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());

    main.showInWorkspace(list);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(list->isVisible());

    QPointer<QMdiSubWindow> gone = frame;
    delete list;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// A list shown over the maximized desktop and closed again leaves the
// desktop maximized as it was, with two lists and with one shown again;
// a desktop the operator restored stays restored.
TEST_F(DbMainWindow, AClosedListLeavesTheDesktopAsItWas)
{
    XT_Main main;
    main.show();
    auto *desktopFrame = qobject_cast<QMdiSubWindow *>(main.desktop()->parentWidget());
    ASSERT_NE(desktopFrame, nullptr);
    registerFake<FakeWindow>(QStringLiteral("Xs_O_OrderList"), Placement::Workspace);
    registerFake<FakeWindow>(QStringLiteral("Xs_C_ConsignList"), Placement::Workspace);
    auto *orders = registry_.instance<FakeWindow>(QStringLiteral("Xs_O_OrderList"));
    auto *deliveries = registry_.instance<FakeWindow>(QStringLiteral("Xs_C_ConsignList"));
    for (const bool maximized : {true, false}) {
        SCOPED_TRACE(maximized ? "maximized" : "restored");
        if (maximized)
            desktopFrame->showMaximized();
        else
            desktopFrame->showNormal();
        main.showInWorkspace(orders);
        main.showInWorkspace(deliveries);
        main.showInWorkspace(orders);
        orders->close();
        QCoreApplication::processEvents();
        deliveries->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(desktopFrame->isMaximized(), maximized);
        EXPECT_TRUE(desktopFrame->isVisible());
    }
}

// The program's frame from the login's OK to the desktop: the main window
// opens, the desktop shows the operator's functions, the login completes into
// the status bar; a re-login shows the login window again and its Cancel
// leaves everything as it was.
TEST_F(DbMainWindow, LoginOpensTheFrame)
{
    const int year = QDate::currentDate().year();
    setCalendar(year);
    setStandardCurrency();
    grantAll(QStringLiteral("T01"));
    const auto scene = startProgram();
    XT_login &login = *scene->login;
    ProgramFrame &frame = *scene->frame;
    EXPECT_EQ(registry_.existing(QStringLiteral("XT_login")), &login);
    ASSERT_EQ(s(login.ZtCombo->currentText()), "001-Alpha");

    login.CzyCombo->setEditText(QStringLiteral("T01"));
    login.MmText->clear();
    login.CzrqText->setText(QDate(year, 3, 5).toString(Qt::ISODate));
    login.KjyearCombo->setCurrentText(QString::number(year));
    login.QdCommand_Click();

    XT_Main *main = frame.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(login.isVisible());
    QTreeWidget *tree = main->desktop()->tvTreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 4); // the four groups
    EXPECT_TRUE(waitUntil([&] { return main->panel(QStringLiteral("zt"))->text() == QStringLiteral("Alpha"); }));
    EXPECT_EQ(s(main->panel(QStringLiteral("czy"))->text()), "测试员");
    EXPECT_FALSE(login.QdCheck->isChecked());
    EXPECT_EQ(s(session_.ctx.Str_OperatorCode), "T01");
    EXPECT_EQ(session_.ctx.Int_AccYear, year);
    EXPECT_EQ(session_.ctx.Int_AccPeriod, 3);

    // The desktop opens maximized; restored, it takes its place in the main window.
    auto *desktopFrame = qobject_cast<QMdiSubWindow *>(main->desktop()->parentWidget());
    ASSERT_NE(desktopFrame, nullptr);
    EXPECT_TRUE(desktopFrame->isMaximized());
    desktopFrame->showNormal();
    EXPECT_EQ(desktopFrame->geometry(), desktopRestoredGeometry(main->size(), main));
    // Later restores keep the place the operator gave it.
    desktopFrame->setGeometry(10, 10, 300, 200);
    desktopFrame->showMaximized();
    desktopFrame->showNormal();
    EXPECT_EQ(desktopFrame->geometry(), QRect(10, 10, 300, 200));
    desktopFrame->showMaximized();

    // Re-login from the menu shows the same login window; Cancel hides it again.
    main->findChild<QAction *>(QStringLiteral("Gy_register"))->trigger();
    EXPECT_TRUE(login.isVisible());
    login.QxCommand_Click();
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(s(session_.ctx.Str_OperatorCode), "T01");
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(ui_->messages().isEmpty()) << s(ui_->texts().join(u'|'));
}
