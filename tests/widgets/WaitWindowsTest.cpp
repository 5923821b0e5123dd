/*
 * Checks the two wait windows through the scope objects that show them. Xt_Wait is one shared
 * instance that is hidden between uses, so its tests look at visibility and the load count.
 * XT_FrmWaitMess is made anew per scope, so its tests count live windows and, in the last one, let
 * its timer end it early.
 */
#include "widgets/WaitWindows.h"
#include "support/ScriptedResponder.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace ly;

namespace {

// Hidden windows count too, so one closed but not yet deleted still shows up here.
int openWaitMessWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<XT_FrmWaitMess *>(w))
            ++n;
    return n;
}

} // namespace

TEST(WaitWindows, XtWaitIsBuiltOnceAndShownForEachQuery)
{
    Xt_Wait::preload();
    // A baseline, since the count may already be above 1 when another test has run in this
    // process.
    const int loads = Xt_Wait::loadCount();
    EXPECT_GE(loads, 1);
    for (int query = 0; query < 2; ++query) {
        WaitScope wait;
        EXPECT_TRUE(Xt_Wait::instance().isVisible());
        EXPECT_EQ(Xt_Wait::instance().Label1->text(), QStringLiteral("数据正在处理中,请稍侯..."));
    }
    EXPECT_FALSE(Xt_Wait::instance().isVisible());
    EXPECT_EQ(Xt_Wait::loadCount(), loads);
}

TEST(WaitWindows, XtWaitIsHiddenOnAnErrorPath)
{
    try {
        WaitScope wait;
        throw std::runtime_error("query failed");
    } catch (const std::runtime_error &) {
    }
    // Unwinding destroys the scope before the handler is entered.
    EXPECT_FALSE(Xt_Wait::instance().isVisible());
}

TEST(WaitWindows, WaitMessIsBuiltForEachUseAndGoneAfterIt)
{
    ScriptedResponder ui; // no message may come
    for (int use = 0; use < 2; ++use) {
        WaitMessageScope wait(QStringLiteral("正在整理现存量!"));
        ASSERT_NE(wait.window(), nullptr);
        EXPECT_TRUE(wait.window()->isVisible());
        EXPECT_EQ(wait.window()->Label1->text(), QStringLiteral("正在整理现存量!"));
        // A window left over from the first pass would make this 2.
        EXPECT_EQ(openWaitMessWindows(), 1);
    }
    EXPECT_EQ(openWaitMessWindows(), 0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST(WaitWindows, WaitMessLeftOpenWhileTheEventLoopRunsClosesItself)
{
    ScriptedResponder ui;
    ui.answer(ResultOk);
    {
        WaitMessageScope wait(QStringLiteral("正在整理现存量!"));
        ASSERT_NE(wait.window(), nullptr);
        // The event loop runs until the window's timer has had its turn,
        // however long a loaded machine takes to get there.
        QEventLoop loop;
        // Queued, so quit() waits until the timeout signal's direct slots have returned.
        QObject::connect(wait.window()->Timer1, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        // Flushes pending deleteLater() calls, which the ended loop may not have handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(wait.window(), nullptr);
    }
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("此功能模块有待完善!")});
    EXPECT_EQ(ui.messages().at(0).icon, IconStop);
    EXPECT_EQ(openWaitMessWindows(), 0);
}
