#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ly {

QRect placedInside(const QRect &frame, const QRect &area)
{
    if (!area.isValid())
        return frame;
    QRect r = frame;
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

void keepInsideScreen(QWidget &window)
{
    if (!window.isWindow() || window.isMaximized() || window.isFullScreen() || window.isMinimized())
        return;
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    // Until the window manager has framed it, the frame is the window: a
    // title bar and borders as the style draws them stand in.
    QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    if (frame == inner && !(window.windowFlags() & Qt::FramelessWindowHint)) {
        const int border = window.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window) + 2;
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        margins = QMargins(border, title + border, border, border);
        frame = inner.marginsAdded(margins);
    }
    const QRect placed = placedInside(frame, screen->availableGeometry());
    if (placed == frame)
        return;
    const QRect innerPlaced = placed.marginsRemoved(margins);
    if (innerPlaced.size() != inner.size())
        window.resize(innerPlaced.size());
    window.move(window.pos() + (placed.topLeft() - frame.topLeft()));
}

namespace {

// Windows of their own, not menus, lists that drop down or tips, which
// place themselves.
bool placedByUs(const QWidget *w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// Where Qt itself puts a dialog as it is shown: centred over the window it
// belongs to, else on its screen.
void centreOverParent(QWidget &window)
{
    const QWidget *parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect over = parent && parent->isVisible() ? parent->frameGeometry()
                       : window.screen()                ? window.screen()->availableGeometry()
                                                        : QRect();
    if (!over.isValid())
        return;
    QRect r(window.pos(), window.frameGeometry().size());
    r.moveCenter(over.center());
    window.move(r.topLeft());
}

} // namespace

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Resize)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!placedByUs(w) || !w->isVisible())
        return false;
    static bool placing = false;
    if (placing)
        return false;
    if (type == QEvent::Resize && !w->testAttribute(Qt::WA_Mapped)) {
        // Sized by its set-up as it opens, before the screen shows it: Qt
        // centred the window at its first size, so it is centred again at
        // this one, and goes on the screen in its place.
        const QScopedValueRollback<bool> guard(placing, true);
        centreOverParent(*w);
        keepInsideScreen(*w);
        return false;
    }
    // Shown, or grown since: once the window manager has framed it.
    QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
        if (p && p->isVisible()) {
            const QScopedValueRollback<bool> guard(placing, true);
            keepInsideScreen(*p);
        }
    });
    return false;
}

void installWindowPlacement()
{
    static QPointer<WindowPlacement> installed;
    if (installed || !qApp)
        return;
    installed = new WindowPlacement(qApp);
    qApp->installEventFilter(installed);
}

} // namespace ly
