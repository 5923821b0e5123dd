/*
 * Makes Enter move the focus as Tab does within the first tab stops of a window. An event filter
 * on the application picks out the key presses of its own window, hands plain Enter to EnterToTab
 * and swallows the key when that returns true. The tab index and the search for the next stop walk
 * the same focus chain, but the index counts hidden and disabled stops while the search skips
 * them.
 */
#include "widgets/EnterToTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ly {

namespace {

bool isTabStop(const QWidget *window, const QWidget *w)
{
    return w != window && w->window() == window && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// isVisibleTo asks whether the control would show if the window did, so this also works before the
// window is shown.
bool canTakeFocus(const QWidget *window, const QWidget *w)
{
    return isTabStop(window, w) && w->isEnabled() && w->isVisibleTo(window);
}

class EnterToTabHandler : public QObject {
public:
    // The window is the parent too, so the handler is deleted with it.
    EnterToTabHandler(QWidget *window, int tabLimit) : QObject(window), window_(window), limit_(tabLimit)
    {
        // A window sees no key before its focused control, so the handler
        // listens at the application and keeps to this window's keys.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        if (!window_ || target->window() != window_)
            return false;
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->text() == QLatin1String("'"))
            return true;
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        // Keypad Enter carries the keypad modifier; masking it lets that key pass as plain Enter.
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (!enter || mods != Qt::NoModifier)
            return false;
        // The key climbs the parents once per level; only its first delivery
        // may act.
        if (target != window_->focusWidget() && window_->focusWidget())
            return false;
        return EnterToTab(window_, limit_);
    }

private:
    QPointer<QWidget> window_;
    int limit_;
};

} // namespace

int tabIndexOf(const QWidget *window, const QWidget *control)
{
    if (!window || !control)
        return -1;
    int index = 0;
    for (const QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!isTabStop(window, w))
            continue;
        if (w == control)
            return index;
        ++index;
    }
    return -1;
}

bool EnterToTab(QWidget *window, int tabLimit)
{
    if (!window)
        return false;
    QWidget *current = window->focusWidget();
    if (current == window)
        current = nullptr;
    const int index = tabIndexOf(window, current);
    // With a limit of 30, index 29 still moves on and index 30 does not. Index -1, no tab stop,
    // moves on as well.
    if (index >= 0 && index > tabLimit - 1)
        return false;
    // Send Tab: the next stop after the focus, or the first one.
    QWidget *from = current ? current : window;
    // The focus chain is a ring, so the search wraps past the last control and ends when it is
    // back at its start.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (canTakeFocus(window, w)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

QObject *installEnterToTab(QWidget *window, int tabLimit) { return new EnterToTabHandler(window, tabLimit); }

} // namespace ly
