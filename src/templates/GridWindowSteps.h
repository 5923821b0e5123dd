#pragma once
// The steps the list, summary and ledger windows take alike: their keyed
// action toolbar, their one-shot timers, the page setup made once, the
// modal query dialog, the run read in one snapshot and the dispatch of a
// toolbar key.
#include "db/SnapshotRead.h"
#include "templates/GridWindowParts.h"
#include "widgets/GridLayout.h"
#include "widgets/GridFormatToolbar.h"
#include "widgets/WindowRegistry.h"

#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

class QAction;
class QObject;
class QTimer;
class QToolBar;
class QWidget;

namespace ly {

class DY_Dyymsz;
class QueryDialog;
class ResultReading;

// The window named, captioned and sized; closing deletes it, and the next
// opening makes a fresh one.
void setUpGridWindow(QWidget *window, const QString &name, const QString &caption, int width, int height);

// CxbbGrid, its format toolbar GsToolbar (saving and restoring `gridCode`)
// and the title strip with `title` in Lab_Title, made in that order.
struct GridWindowWidgets {
    Grid *grid = nullptr;
    QToolBar *format = nullptr;
    TitleStrip title;
};
GridWindowWidgets makeGridWindowWidgets(QWidget *window, const QString &gridCode, const GridLayout *layout,
                                        GridFormatButtons buttons, const QString &title);
QToolBar *makeFormatToolbar(QWidget *window, Grid *grid, const QString &gridCode, const GridLayout *layout,
                            GridFormatButtons buttons);

// SzToolbar: text-only buttons, each named by its key.
QToolBar *makeActionToolbar(QWidget *window);
// A button named `key` whose click runs `run(key)` under the action guard.
QAction *addKeyedAction(QToolBar *bar, QWidget *window, const QString &key, const QString &caption,
                        const std::function<void(const QString &)> &run);
// A toolbar key and its caption, as a window lists its buttons.
struct ToolKey {
    const char *key;
    const char *caption;
};
// The buttons of `keys` in their order, but those `shown` leaves out
// (empty: all), each followed by a separator where `endsGroup` says so.
void addKeyedButtons(QToolBar *bar, QWidget *window, std::span<const ToolKey> keys,
                     const std::function<bool(const QString &)> &shown,
                     const std::function<bool(const QString &)> &endsGroup,
                     const std::function<void(const QString &)> &run);
QTimer *makeOneShotTimer(QObject *parent, const QString &name, int interval);

// The window's page setup of `reportCode`, made on first use.
DY_Dyymsz &pageSetupOf(QPointer<DY_Dyymsz> &setup, const QString &reportCode, QWidget *window);

// The window's own query dialog shown modally; its OK starts the window's
// `timer`. `beforeShow` runs after the hand-over, `args` are read last.
void showOwnedQueryDialog(QueryDialog &dialog, QTimer *timer, QWidget *window, const QString &kind,
                          const std::function<void()> &beforeShow = {},
                          const std::function<WindowArgs()> &args = {});

// A run read in a new snapshot of the session, its statements planned as
// `plans` says. A run that fails at once leaves the last one, if that was
// whole; one under way is dropped with it.
void startSnapshotRun(ResultReading &reading, const std::function<bool(SnapshotRead &)> &step,
                      const std::function<void()> &drop, SnapshotPlans plans = SnapshotPlans::ForValues);

// One step of reading a run's parts in order: the first part not read yet
// is read; true when every part is in.
template <class T, class Read>
bool readNextMissing(QVector<std::optional<T>> &parts, Read read)
{
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i))
            continue;
        parts[i] = read(i);
        for (int j = i + 1; j < parts.size(); ++j)
            if (!parts.at(j))
                return false;
        return true;
    }
    return true;
}

// The keys every grid window has: "ymsz" the page setup (after the load),
// "bz" help, "fh" close; false for any other key.
bool runFrameKey(const QString &key, QWidget *window, const std::function<void()> &load,
                 const QPointer<DY_Dyymsz> &pageSetup, const std::function<void()> &help);

// Runs the action of `key` among `actions`; false when none has that key.
using KeyedAction = std::pair<const char *, std::function<void()>>;
bool runKeyedAction(const QString &key, std::initializer_list<KeyedAction> actions);

} // namespace ly
