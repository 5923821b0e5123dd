#include "widgets/WindowSetUp.h"

#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <utility>

namespace ly {

namespace {

// How many set-up steps are under way: a window made while another one sets
// itself up (the page setup a report makes as it opens) is part of that
// set-up, whose step tells and blanks for both.
int g_stepsUnderWay = 0;

} // namespace

WindowSetUp::WindowSetUp(QWidget *window, QStringList kept) : window_(window), kept_(std::move(kept)) {}

bool WindowSetUp::run(const QString &windowName, const std::function<void()> &setUp,
                      const std::function<void()> &blank)
{
    begin();
    // What an earlier opening left off comes back first, so that this
    // opening's own states (a mode that keeps 保存 off) are the last word.
    switchBackOn();
    if (g_stepsUnderWay > 0) {
        // A failure reaches the step under way, which leaves its own window
        // blank: the part it was reading for goes with it.
        setUp();
        whole_ = true;
        return true;
    }
    ++g_stepsUnderWay;
    const bool read = runWindowSetUp(windowName, setUp);
    --g_stepsUnderWay;
    if (!read) {
        whole_ = false;
        if (blank)
            runGuarded(blank);
        switchOff();
        return false;
    }
    whole_ = true;
    return true;
}

void WindowSetUp::begin()
{
    tried_ = true;
    whole_ = false;
}

void WindowSetUp::markWhole()
{
    tried_ = whole_ = true;
    switchBackOn();
}

bool WindowSetUp::ensure(const QString &windowName, const std::function<void()> &setUp,
                         const std::function<void()> &blank)
{
    return tried_ ? whole_ : run(windowName, setUp, blank);
}

bool WindowSetUp::allows(const QString &key) const { return whole() || kept_.contains(key); }

void WindowSetUp::switchOff()
{
    const auto off = [this](QObject *o, bool enabled, auto disable) {
        if (!enabled || kept_.contains(o->objectName()))
            return;
        disable();
        off_.append(o);
    };
    for (QAction *a : window_->findChildren<QAction *>())
        if (!a->isSeparator())
            off(a, a->isEnabled(), [a] { a->setEnabled(false); });
    for (QWidget *w : window_->findChildren<QWidget *>())
        if (takesInput(w))
            off(w, w->isEnabled(), [w] { w->setEnabled(false); });
}

bool WindowSetUp::takesInput(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w))
        return !qobject_cast<const QToolBar *>(w->parentWidget());
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const Grid *>(w);
}

void WindowSetUp::switchBackOn()
{
    for (const QPointer<QObject> &o : std::exchange(off_, {})) {
        if (auto *a = qobject_cast<QAction *>(o.data()))
            a->setEnabled(true);
        else if (auto *w = qobject_cast<QWidget *>(o.data()))
            w->setEnabled(true);
    }
}

bool standsOnWholeSetUp(const QWidget *window)
{
    const auto *w = dynamic_cast<const SetUpWindow *>(window);
    return !w || w->setUpWhole();
}

} // namespace ly
