/*
 * Holds the steps by which a grid window is built, shows its dialogs and starts its reads. The
 * make functions create widgets for the window and name them; a toolbar button passes its key to a
 * run callback, and runFrameKey looks up the shared keys through runKeyedAction. The page setup
 * and query dialogs are shown modally, and startSnapshotRun stops the run in progress before it
 * starts one on a new snapshot.
 */
#include "templates/GridWindowSteps.h"

#include "core/Session.h"
#include "print/PageSetupWindow.h"
#include "templates/QueryDialog.h"
#include "templates/ResultReading.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

namespace ly {

void setUpGridWindow(QWidget *window, const QString &name, const QString &caption, int width, int height)
{
    window->setObjectName(name);
    window->setWindowTitle(caption);
    // Closing destroys the window and its child widgets, so a plain pointer kept to it dangles
    // afterwards.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(width, height);
}

GridWindowWidgets makeGridWindowWidgets(QWidget *window, const QString &gridCode, const GridLayout *layout,
                                        GridFormatButtons buttons, const QString &title)
{
    GridWindowWidgets w;
    w.grid = new Grid(window);
    w.grid->setObjectName(QStringLiteral("CxbbGrid"));
    w.format = makeFormatToolbar(window, w.grid, gridCode, layout, buttons);
    w.title = makeTitleStrip(window, title, QStringLiteral("Lab_Title"));
    return w;
}

QToolBar *makeFormatToolbar(QWidget *window, Grid *grid, const QString &gridCode, const GridLayout *layout,
                            GridFormatButtons buttons)
{
    QToolBar *bar = makeGridFormatToolbar(grid, gridCode, layout, buttons, window);
    bar->setObjectName(QStringLiteral("GsToolbar"));
    return bar;
}

QToolBar *makeActionToolbar(QWidget *window)
{
    auto *bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("SzToolbar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

QAction *addKeyedAction(QToolBar *bar, QWidget *window, const QString &key, const QString &caption,
                        const std::function<void(const QString &)> &run)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(key);
    // The window is the connection's context, so a click no longer reaches run once the window is
    // gone; run and key are copied into the slot.
    QObject::connect(a, &QAction::triggered, window, guarded([run, key] { run(key); }));
    return a;
}

void addKeyedButtons(QToolBar *bar, QWidget *window, std::span<const ToolKey> keys,
                     const std::function<bool(const QString &)> &shown,
                     const std::function<bool(const QString &)> &endsGroup,
                     const std::function<void(const QString &)> &run)
{
    for (const ToolKey &b : keys) {
        const QString key = QString::fromLatin1(b.key);
        // shown may be empty, but endsGroup is called without a test and must hold a function.
        if (shown && !shown(key))
            continue;
        addKeyedAction(bar, window, key, QString::fromUtf8(b.caption), run);
        if (endsGroup(key))
            bar->addSeparator();
    }
}

QTimer *makeOneShotTimer(QObject *parent, const QString &name, int interval)
{
    auto *t = new QTimer(parent);
    t->setObjectName(name);
    t->setSingleShot(true);
    t->setInterval(interval);
    return t;
}

DY_Dyymsz &pageSetupOf(QPointer<DY_Dyymsz> &setup, const QString &reportCode, QWidget *window)
{
    // A QPointer turns null when its object is deleted, so a setup that has gone is made again
    // here.
    if (!setup)
        setup = new DY_Dyymsz(reportCode, window);
    return *setup;
}

void showOwnedQueryDialog(QueryDialog &dialog, QTimer *timer, QWidget *window, const QString &kind,
                          const std::function<void()> &beforeShow, const std::function<WindowArgs()> &args)
{
    // A dialog several windows share starts the run of the window that shows it.
    dialog.handOverToTimer(timer, window);
    if (beforeShow)
        beforeShow();
    WindowRegistry &reg = WindowRegistry::current();
    reg.showModal(kind, reg.prepare(kind, args ? args() : WindowArgs{}));
}

void startSnapshotRun(ResultReading &reading, const std::function<bool(SnapshotRead &)> &step,
                      const std::function<void()> &drop, SnapshotPlans plans)
{
    // Asked before stop(), since afterwards it can no longer be told whether a run was cut short.
    const bool partial = reading.reading();
    // Its connection serves the next snapshot.
    reading.stop();
    try {
        // A start that throws drops the parts of a run cut short, while the result of a finished
        // one stays.
        reading.start(std::make_unique<SnapshotRead>(Session::current().env, plans), step, drop);
    } catch (...) {
        if (partial)
            drop();
        throw;
    }
}

bool runFrameKey(const QString &key, QWidget *window, const std::function<void()> &load,
                 const QPointer<DY_Dyymsz> &pageSetup, const std::function<void()> &help)
{
    // Capturing by reference holds because runKeyedAction calls the action before it returns.
    // load() comes before the pageSetup test, so a setup made during the load is seen.
    return runKeyedAction(key, {{"ymsz",
                                 [&] {
                                     load();
                                     if (pageSetup)
                                         pageSetup->showModal();
                                 }},
                                {"bz", help},
                                {"fh", [window] { window->close(); }}});
}

bool runKeyedAction(const QString &key, std::initializer_list<KeyedAction> actions)
{
    // The first match wins: of two actions listed under one key, the second is not run.
    for (const KeyedAction &a : actions)
        if (key == QLatin1String(a.first)) {
            a.second();
            return true;
        }
    return false;
}

} // namespace ly
