/*
 * Runs the main window from the moment a login is accepted until the program exits. ProgramFrame
 * hangs its callbacks on the login window, creates XT_Main at the first accepted login and hands
 * it a LoginLink. From there the path is loginAccepted, then Timer1, then completeLoginIfPending,
 * which has CompleteLogin fill the session's context and then writes the status bar. The workspace
 * part wraps windows in frames, remembers the desktop's state while others cover it and gives it
 * back afterwards. Closing windows has two forms: for a change of account set one refusal stops
 * everything, while a confirmed exit carries on regardless.
 */
#include "app/MainWindow.h"

#include "app/Desktop.h"
#include "app/LoginWindow.h"
#include "app/WindowRegistry.h"
#include "widgets/ActionGuard.h"
#include "core/FieldChecks.h"
#include "core/MessageSeam.h"
#include "core/OperStatus.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace ly {

namespace {

// The text after the first "-" of a list entry, without blanks.
QString afterDash(const QString &entry)
{
    // Only the first "-" splits the entry, so "01-A-B" gives "A-B"; an entry without a "-" has no
    // name and gives an empty text.
    const qsizetype dash = entry.indexOf(u'-');
    return dash < 0 ? QString() : entry.mid(dash + 1).trimmed();
}

// Without a "-" the whole entry is the code. A code that itself holds one is cut short: "A-1-Li"
// gives "A" here and "1-Li" from afterDash, which is why CompleteLogin prefers the code handed
// over separately.
QString beforeDash(const QString &entry) { return entry.section(u'-', 0, 0).trimmed(); }

// Windows of the frame itself, which stay across a change of account set.
const QStringList &frameKinds()
{
    // closeAccountSetWindows compares these with the kinds in the WindowRegistry, so the texts
    // must match the names used at registration, such as "Xt_Control" in the XT_Main constructor.
    static const QStringList kinds{QStringLiteral("XT_login"), QStringLiteral("XT_Main"),
                                   QStringLiteral("Xt_Control"), QStringLiteral("XT_frmAbout")};
    return kinds;
}

} // namespace

void CompleteLogin(const LoginBoxes &boxes, Connection &conn, LoginContext &ctx)
{
    // Code and name are taken as a pair from one source: once a code is given, the name beside it
    // is used even if it is empty, and the entry is not consulted.
    if (!boxes.operatorCode.trimmed().isEmpty()) {
        ctx.Str_OperatorCode = boxes.operatorCode.trimmed();
        ctx.Str_OperatorName = boxes.operatorName.trimmed();
    } else {
        ctx.Str_OperatorCode = beforeDash(boxes.operatorEntry);
        ctx.Str_OperatorName = afterDash(boxes.operatorEntry);
    }
    ctx.Str_AccountSetName = afterDash(boxes.accountSetEntry);
    // A text that cannot be read as a date becomes an invalid QDate, which ends the function below
    // before the calendar is queried.
    ctx.Dat_BusinessDate = readTypedDate(boxes.dateText).value_or(QDate());
    bool ok = false;
    // The text is read as a number and rounded, so "2024" gives 2024; a text that is no number
    // gives year 0.
    const double year = boxes.yearText.trimmed().toDouble(&ok);
    ctx.Int_AccYear = ok ? qRound(year) : 0;
    // Cleared before the query, so that neither the early return, an empty result nor a thrown
    // database error can leave the period of an earlier login behind.
    ctx.Int_AccPeriod = 0;
    if (!ctx.Dat_BusinessDate.isValid())
        return;
    // Both ends of a period count as inside it: with a row running from 2024-03-01 to 2024-03-31,
    // the date 2024-03-31 still finds that row. Should ranges overlap, the earliest year and
    // period win.
    const QVariant period = conn.scalar(QStringLiteral("SELECT Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                       "ORDER BY KjYear, Period") +
                                            Dialect::limit(1),
                                        {ctx.Dat_BusinessDate, ctx.Dat_BusinessDate});
    if (period.isValid() && !period.isNull())
        ctx.Int_AccPeriod = period.toInt();
}

// ---------------------------------------------------------------- main window

namespace {

QAction *addEntry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

} // namespace

XT_Main::XT_Main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("XT_Main"));
    setWindowTitle(productTitle());

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);

    buildMenus();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Single shot, and start() on a running timer restarts it, so an accepted login and the window
    // activation it causes normally end in one completion.
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, guarded([this] { completeLoginIfPending(); }));

    placeDesktop();
    // The registry is optional here: without one the window still works, but nothing is registered
    // and other windows are not led into the workspace.
    if (WindowRegistry::hasCurrent()) {
        WindowRegistry::current().registerInstance(QStringLiteral("XT_Main"), this);
        WindowRegistry::current().registerInstance(QStringLiteral("Xt_Control"), desktop_, Placement::Workspace);
        // Windows opened by other windows land in the workspace too.
        WindowRegistry::current().setWorkspaceShow([self = QPointer<XT_Main>(this)](QWidget *w) {
            // The registry holds this callback and may still call it when the main window is gone;
            // the QPointer is then null and the window is shown on its own.
            if (self)
                self->showInWorkspace(w);
            else
                w->show();
        });
    }
}

// A menu entry that runs the dispatcher's row of its own name.
void XT_Main::addDispatchEntry(QMenu *menu, const QString &code, const QString &caption)
{
    connect(addEntry(menu, code, caption), &QAction::triggered, this, guarded([this, code] { dispatch(code); }));
}

// Menus: the business functions are reached through the desktop alone.
void XT_Main::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("c_File"));
    addDispatchEntry(file, QStringLiteral("Gy_register"), QStringLiteral("重新注册(&R)..."));
    file->addSeparator()->setObjectName(QStringLiteral("exit"));
    // Goes through close(), so the question in closeEvent is asked here just as it is for the
    // window's own close button.
    connect(addEntry(file, QStringLiteral("Gy_quit"), QStringLiteral("退出系统(&Q)")), &QAction::triggered, this,
            [this] { close(); });

    QMenu *tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("c_gnbm"));
    addDispatchEntry(tools, QStringLiteral("Gy_gnbmjsq"), QStringLiteral("计算器(&S)..."));

    windowMenu_ = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    windowMenu_->setObjectName(QStringLiteral("mnuwindows"));
    connect(addEntry(windowMenu_, QStringLiteral("mnuWindowCascade"), QStringLiteral("层叠(&C)")),
            &QAction::triggered, this, [this] { cascade(); });
    // The argument names the direction in which the windows follow each other, not the shape of
    // the tiles, hence Qt::Vertical for the horizontal entry.
    connect(addEntry(windowMenu_, QStringLiteral("mnuWindowTileHorizontal"), QStringLiteral("横向平铺(&H)")),
            &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    connect(addEntry(windowMenu_, QStringLiteral("mnuWindowTileVertical"), QStringLiteral("纵向平铺(&V)")),
            &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    connect(addEntry(windowMenu_, QStringLiteral("mnuWindowArrangeIcons"), QStringLiteral("排列图标(&A)")),
            &QAction::triggered, this, [this] { arrangeIcons(); });
    // The list is rebuilt each time the menu opens, so opening, closing or renaming a child window
    // needs no bookkeeping.
    connect(windowMenu_, &QMenu::aboutToShow, this, [this] { fillWindowList(); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("c_bz"));
    addDispatchEntry(help, QStringLiteral("Gy_xtbz"), QStringLiteral("系统帮助(&S)"));
    addDispatchEntry(help, QStringLiteral("Gy_gy"), QStringLiteral("关于(&A)"));
}

// Status bar panels, by key, left to right, and the clock.
void XT_Main::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Each key becomes the label's object name, by which panel() finds it again; the number is the
    // stretch factor. "sj" has 0 and so claims no share of the spare width, while "OperStatus"
    // gets three times that of "czy".
    const QList<QPair<QString, int>> panels{{QStringLiteral("OperStatus"), 3}, {QStringLiteral("zt"), 2},
                                            {QStringLiteral("czy"), 1},        {QStringLiteral("rq"), 1},
                                            {QStringLiteral("sj"), 0},         {QStringLiteral("rjbb"), 1}};
    for (const auto &p : panels) {
        auto *label = new QLabel(bar);
        label->setObjectName(p.first);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label, p.second);
    }
    connect(&OperStatus::instance(), &OperStatus::changed, this, [this](const QString &text) {
        panel(QStringLiteral("OperStatus"))->setText(text);
    });
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [this] { showClock(); });
    // Ticks every second although only hours and minutes are shown, so the display follows a
    // change of minute within about a second.
    clock->start(1000);
    showClock();
}

// The desktop lives in the workspace for the whole run.
void XT_Main::placeDesktop()
{
    desktop_ = new Xt_Control;
    desktop_->setWindowIcon(windowIcon());
    desktop_->dispatcher().frame().closeMainWindow = [this] { return close(); };
    desktop_->dispatcher().frame().calculator = InstallSettings::load().calculator;
    desktopFrame_ = mdiArea_->addSubWindow(desktop_);
    // addSubWindow creates a frame that is deleted on closing. Switching that off makes a close
    // merely hide it, which keeps desktop_ and desktopFrame_ valid as long as the main window
    // lives.
    desktopFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
    desktopFrame_->showMaximized();
    // The desktop opens maximized. The first time it is restored it takes its
    // place in the main window as the main window is then; later restores
    // return to wherever the operator left it.
    connect(desktopFrame_, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // Only a change from maximized to neither maximized nor minimized counts as the
                // first restore; going from maximized to minimized leaves the flag unset.
                if (desktopPlaced_ || !(before & Qt::WindowMaximized) ||
                    (now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                    return;
                desktopPlaced_ = true;
                const QRect restored = desktopRestoredGeometry(size(), this);
                // A main window smaller than the fixed deductions gives a width or height of zero
                // or less; the frame then keeps the geometry it has.
                if (restored.width() > 0 && restored.height() > 0)
                    desktopFrame_->setGeometry(restored);
            });
}

XT_Main::~XT_Main() = default;

// Returns null for a key that buildStatusBar did not create.
QLabel *XT_Main::panel(const QString &key) const { return statusBar()->findChild<QLabel *>(key); }

void XT_Main::showClock()
{
    if (QLabel *p = panel(QStringLiteral("sj")))
        p->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
}

void XT_Main::dispatch(const QString &code) { desktop_->Zxxymk(code); }

QRect desktopRestoredGeometry(const QSize &mainWindow, const QWidget *screenOf)
{
    // A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: a main window 1000
    // pixels wide gives a desktop 996 wide, and the height loses about 97 pixels.
    return QRect(0, 0, mainWindow.width() - twipsToPixels(60, screenOf),
                 mainWindow.height() - twipsToPixels(1450, screenOf));
}

void XT_Main::loginAccepted()
{
    // On a re-login a window that is already showing keeps its size and place; only a hidden or
    // minimized one is maximized.
    if (!isVisible() || isMinimized())
        showMaximized();
    raise();
    activateWindow();
    // A database error here is reported and goes no further, so the timer below still starts and
    // the login is completed even without a new tree.
    try {
        desktop_->rebuildTree();
    } catch (const DbError &) {
        ShowMsg(QStringLiteral("读取系统功能表时出错,桌面未能建立!"), MsgOk, IconStop);
    }
    // Completion waits until the login's own handler has returned.
    Timer1->start();
}

bool XT_Main::completeLoginIfPending()
{
    // A direct call also cancels a timeout still pending, so the same login is not looked at
    // twice.
    Timer1->stop();
    // Each activation of the window leads here, so finding no accepted login is an ordinary case
    // and changes nothing.
    if (!login_.accepted || !login_.accepted())
        return false;
    Session &s = Session::current();
    const LoginBoxes boxes = login_.boxes ? login_.boxes() : LoginBoxes{};
    try {
        CompleteLogin(boxes, s.DataConnect(), s.ctx);
    } catch (const DbError &) {
        // The calendar query is the last step of CompleteLogin, so the rest of the context is
        // already filled; the login goes on with period 0 and its flag is still cleared below.
        s.ctx.Int_AccPeriod = 0;
        ShowMsg(QStringLiteral("读取会计日历时出错,未能确定当前会计期间!"), MsgOk, IconStop);
    }
    SetOperStatus(QString());
    panel(QStringLiteral("OperStatus"))->setText(OperStatus::instance().text());
    panel(QStringLiteral("zt"))->setText(s.ctx.Str_AccountSetName);
    panel(QStringLiteral("czy"))->setText(s.ctx.Str_OperatorName);
    panel(QStringLiteral("rq"))->setText(QStringLiteral("业务日期:") +
                                         s.ctx.Dat_BusinessDate.toString(QStringLiteral("yyyy-MM-dd")));
    panel(QStringLiteral("rjbb"))->setText(productTitle());
    // Cleared last: if something other than a DbError is thrown above, the flag stays set and the
    // next activation tries the completion again.
    if (login_.clearAccepted)
        login_.clearAccepted();
    return true;
}

bool XT_Main::event(QEvent *e)
{
    // Events can arrive while the constructor is still running, before Timer1 exists, hence the
    // test for null.
    if (e->type() == QEvent::WindowActivate && Timer1)
        Timer1->start();
    return QMainWindow::event(e);
}

bool XT_Main::ConfirmExit()
{
    try {
        return ShowMsg(QStringLiteral("请确认是否退出系统？"), MsgOkCancel, IconQuestion) == ResultOk;
    } catch (...) {
        return false; // a failure while asking counts as Cancel
    }
}

void XT_Main::closeEvent(QCloseEvent *e)
{
    // Once the exit has been confirmed, a further close event is accepted without asking or
    // closing everything again.
    if (exiting_) {
        e->accept();
        return;
    }
    if (!ConfirmExit()) {
        e->ignore();
        return;
    }
    // Both flags are set before any window closes, so code run by the closing steps already finds
    // the exit under way.
    Session::current().Bl_SystemExit = true;
    exiting_ = true;

    // Every other window closes once, running its own closing steps (the
    // desktop writes its settings); one that fails does not stop the others.
    QList<QPointer<QWidget>> windows;
    // Closing one window may delete another, so the list holds QPointers and skips those that have
    // become null. The type test leaves out popups and tool tips; workspace windows are not
    // top-level and are closed by the loop over the frames.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            windows << w;
    }
    for (QMdiSubWindow *sub : mdiArea_->subWindowList()) {
        try {
            // The frame passes the close on to the window inside it. The result is not looked at,
            // so a refusal does not halt the exit, unlike in closeAccountSetWindows.
            sub->close();
        } catch (...) {
        }
    }
    for (const QPointer<QWidget> &w : std::as_const(windows)) {
        if (!w)
            continue;
        try {
            w->close();
        } catch (...) {
        }
    }
    e->accept();
    // The hook runs at once, inside this handler; the default quit is posted to the event loop and
    // so comes after the close event has been handled.
    if (endProgram)
        endProgram();
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool XT_Main::closeAccountSetWindows()
{
    if (!WindowRegistry::hasCurrent())
        return true;
    WindowRegistry &reg = WindowRegistry::current();
    // The kinds are gathered before anything closes, because closing steps may change what the
    // registry holds.
    QStringList kinds;
    for (const QString &kind : reg.liveKinds())
        if (!frameKinds().contains(kind))
            kinds << kind;
    for (const QString &kind : std::as_const(kinds)) {
        QWidget *w = reg.existing(kind);
        if (!w)
            continue;
        // A window in the workspace is closed through its frame, so that both go together; one
        // standing alone is closed directly.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()) ? w->parentWidget() : w;
        // Hidden windows are not asked again. With windows A, B and C, a refusal by B leaves A
        // closed, C untouched and nothing released, and the false stops the login.
        if (!frame->isHidden() && !frame->close())
            return false;
    }
    // Released in a second pass, only after every window has agreed, so a refused switch leaves
    // the registrations as they were.
    for (const QString &kind : std::as_const(kinds))
        reg.release(kind);
    return true;
}

namespace {

// A list or report closes itself (its 退出 button, Esc, the dispatcher's
// unload) without knowing that it sits in a workspace frame: the frame must
// go with it, or an empty frame stays on top of the desktop. A window that
// only hides keeps its frame for its next showing; one that is deleted takes
// its frame along.
class WorkspaceFrameFollower : public QObject {
public:
    // Being a child of the frame, the follower is deleted with it and needs no other owner.
    WorkspaceFrameFollower(QWidget *window, QMdiSubWindow *frame, std::function<void()> gone)
        : QObject(frame), window_(window), frame_(frame), gone_(std::move(gone))
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Close) {
            // Whether the close was accepted is known only once the window has handled it.
            QTimer::singleShot(0, frame_, [w = window_, f = frame_, gone = gone_] {
                // A refused close leaves the window shown, and nothing happens. isHidden() is
                // asked rather than isVisible() because a window also counts as not visible when
                // merely a parent is hidden.
                if (f && (!w || w->isHidden())) {
                    // The frame must be hidden before gone() runs: restoreDesktopState does
                    // nothing while another frame is still visible.
                    f->hide();
                    gone();
                }
            });
        }
        // The filter only watches; returning true would keep the close event from the window
        // itself.
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QMdiSubWindow> frame_;
    std::function<void()> gone_;
};

} // namespace

void XT_Main::showInWorkspace(QWidget *window)
{
    QMdiSubWindow *sub = nullptr;
    for (QMdiSubWindow *s : mdiArea_->subWindowList())
        if (s->widget() == window)
            sub = s;
    // A window shown before keeps its old frame, and the follower is made only together with a new
    // frame, so there is one follower per frame.
    if (!sub) {
        sub = mdiArea_->addSubWindow(window);
        new WorkspaceFrameFollower(window, sub, [this] { restoreDesktopState(); });
    }
    // A window maximized over the desktop takes the workspace's one
    // maximized place, and the desktop is restored under it: it gets its
    // state back once the last such window has gone.
    if (desktopFrame_ && !desktopStateUnder_ && !workspaceChildShown())
        desktopStateUnder_ = desktopFrame_->windowState();
    // A window that hid itself on closing stays hidden when only its frame is shown, so it has to
    // be shown explicitly or the frame would come up empty.
    window->show();
    sub->showMaximized();
    mdiArea_->setActiveSubWindow(sub);
}

bool XT_Main::workspaceChildShown() const
{
    for (QMdiSubWindow *s : mdiArea_->subWindowList())
        if (s != desktopFrame_ && s->isVisible())
            return true;
    return false;
}

void XT_Main::restoreDesktopState()
{
    // With the desktop maximized, showing A stores that state and showing B over it stores
    // nothing. Closing B leaves A visible and returns here; closing A then lets the desktop be
    // maximized again.
    if (!desktopFrame_ || !desktopStateUnder_ || workspaceChildShown())
        return;
    const Qt::WindowStates state = *desktopStateUnder_;
    // Emptied so that the next window shown over the desktop records the state afresh.
    desktopStateUnder_.reset();
    if (state & Qt::WindowMaximized)
        desktopFrame_->showMaximized();
    else if (state & Qt::WindowMinimized)
        desktopFrame_->showMinimized();
    else
        desktopFrame_->showNormal();
    mdiArea_->setActiveSubWindow(desktopFrame_);
}

QList<QMdiSubWindow *> XT_Main::arrangeable() const
{
    // Frames kept hidden for a later showing and minimized ones take no tile; the desktop is
    // included like any other window.
    QList<QMdiSubWindow *> out;
    for (QMdiSubWindow *s : mdiArea_->subWindowList())
        if (s->isVisible() && !s->isMinimized())
            out << s;
    return out;
}

void XT_Main::cascade() { mdiArea_->cascadeSubWindows(); }

// The child windows side by side: stacked one above the other (horizontal
// tiling) or placed next to each other (vertical tiling).
void XT_Main::tile(Qt::Orientation stacking)
{
    const QList<QMdiSubWindow *> subs = arrangeable();
    if (subs.isEmpty())
        return;
    const QRect area = mdiArea_->viewport()->rect();
    // Whole-number division: 3 windows in an area 1000 high get 333 each, at 0, 333 and 666, and
    // the last pixel row stays free. The early return above keeps n from being 0.
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        // Must come before setGeometry: a maximized frame has to leave that state first, and for
        // the desktop this may trigger the first-restore handler, whose geometry the tile then
        // replaces.
        subs.at(i)->showNormal();
        if (stacking == Qt::Vertical)
            subs.at(i)->setGeometry(0, i * (area.height() / n), area.width(), area.height() / n);
        else
            subs.at(i)->setGeometry(i * (area.width() / n), 0, area.width() / n, area.height());
    }
}

void XT_Main::arrangeIcons()
{
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow *s : mdiArea_->subWindowList()) {
        if (!s->isMinimized())
            continue;
        const QSize size = s->size();
        // Lined up from the left along the bottom edge: in an area 600 high, two icons of 160 by
        // 30 go to (0, 570) and (160, 570).
        s->move(x, area.height() - size.height());
        x += size.width();
    }
}

void XT_Main::fillWindowList()
{
    for (QAction *a : std::as_const(windowListActions_)) {
        // removeAction only takes the entry out of the menu, so it is deleted separately, once
        // control is back in the event loop.
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow *> subs = mdiArea_->subWindowList();
    if (subs.isEmpty())
        return;
    // The separator is kept in the same list, so it goes with the entries at the next rebuild
    // instead of piling up.
    windowListActions_ << windowMenu_->addSeparator();
    int n = 0;
    for (QMdiSubWindow *s : subs) {
        QAction *a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(s->windowTitle()));
        a->setCheckable(true);
        a->setChecked(s == mdiArea_->activeSubWindow());
        // The entry outlives the menu's showing, so its window may be gone by the time it is
        // triggered; the QPointer makes that a no-op.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(s)] {
            if (sub)
                mdiArea_->setActiveSubWindow(sub);
        });
        windowListActions_ << a;
    }
}

// ---------------------------------------------------------------- program frame

ProgramFrame::ProgramFrame(XT_login &login) : login_(login)
{
    if (WindowRegistry::hasCurrent())
        WindowRegistry::current().registerInstance(QStringLiteral("XT_login"), &login);
    // Before the first accepted login there is no main window and so nothing to close, and the
    // switch is allowed.
    login.beforeAccountSetSwitch = [this] { return !main_ || main_->closeAccountSetWindows(); };
    login.onLoginAccepted = [this] { loginAccepted(); };
}

ProgramFrame::~ProgramFrame()
{
    // Both callbacks capture this object while the login window lives on, so they are removed
    // before the main window is destroyed.
    login_.beforeAccountSetSwitch = nullptr;
    login_.onLoginAccepted = nullptr;
    main_.reset();
}

void ProgramFrame::loginAccepted()
{
    if (!main_) {
        main_ = std::make_unique<XT_Main>();
        // The link holds the login window's address, so that window must outlive main_; the
        // destructor above sees to it that main_ goes first.
        XT_login *l = &login_;
        main_->setLoginLink({
            [l] { return l->QdCheck->isChecked(); },
            [l] { l->QdCheck->setChecked(false); },
            [l] {
                // Read only when the timer completes the login, so the boxes must still show the
                // accepted entries at that moment.
                return LoginBoxes{l->CzyCombo->currentText(), l->ZtCombo->currentText(), l->KjyearCombo->currentText(),
                                  l->CzrqText->text(), l->acceptedOperatorCode(), l->acceptedOperatorName()};
            },
        });
    }
    // Runs for every accepted login, and after the link is set, because the completion it
    // schedules reads the login through that link.
    main_->loginAccepted();
}

} // namespace ly
