#pragma once
#include <QDialog>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTimer;

namespace ly {

class Connection;
struct LoginContext;
class Xt_Control;
class XT_login;

// What the login window shows once its OK has accepted a login: the operator
// entry (code "-" name), the account-set entry (number "-" name), the year and
// the business date as "yyyy-mm-dd". When the login window names the operator
// it let in, his code and name are taken from there instead of being cut from
// the entry (a code may itself hold a "-").
struct LoginBoxes {
    QString operatorEntry{};
    QString accountSetEntry{};
    QString yearText{};
    QString dateText{};
    QString operatorCode{}; // optional
    QString operatorName{}; // optional, with operatorCode
};

// Fills the login context from the login window's boxes: operator code and
// name, account-set name, business date, accounting year, and the accounting
// period whose date range holds the business date. A date in no period of the
// calendar leaves no period (0) rather than the period of an earlier login,
// which belonged to another date or another account set. Database errors
// reach the caller (the context is then filled but for the period).
void CompleteLogin(const LoginBoxes &boxes, Connection &conn, LoginContext &ctx);

// Where the desktop stands in the main window when it is not maximized:
// left 0, top 0, 60 twips narrower and 1450 twips lower than the main window
// (pixels, on the screen of `screenOf`).
QRect desktopRestoredGeometry(const QSize &mainWindow, const QWidget *screenOf = nullptr);

// How the main window sees the login window without depending on it: whether
// a login has just been accepted (its QdCheck), clearing that flag, and the
// boxes. The main window never creates the login window.
struct LoginLink {
    std::function<bool()> accepted;
    std::function<void()> clearAccepted;
    std::function<LoginBoxes()> boxes;
};

// XT_Main: the frame of the running program. A workspace holds the desktop,
// the lists and the reports; the menus offer re-login, exit, the calculator,
// window arrangement, help and the about box; the status bar shows the login
// context. It completes every accepted login and owns the exit.
class XT_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit XT_Main(QWidget *parent = nullptr);
    ~XT_Main() override;

    void setLoginLink(LoginLink link) { login_ = std::move(link); }

    Xt_Control *desktop() const { return desktop_; }
    QMdiArea *workspace() const { return mdiArea_; }
    // A status-bar panel by key: "OperStatus", "zt", "czy", "rq", "sj", "rjbb".
    QLabel *panel(const QString &key) const;

    // A login has been accepted: shows the window, rebuilds the desktop's tree
    // for the operator now logged in, and completes the login once the
    // login's own handler has returned.
    void loginAccepted();
    // What Timer1 does: when the login window signals an accepted login,
    // fills the login context and the status bar and clears the signal.
    // Returns whether a login was completed.
    bool completeLoginIfPending();

    // Before a re-login swaps in another account set: closes every window of
    // the old set (each asks about unsaved work as it closes) and forgets the
    // hidden ones, so none can read or save the old set's data into the new
    // one. False when a window refused to close; the login must stop then.
    bool closeAccountSetWindows();

    // Shows a list or report window maximized in the workspace (again, when
    // it is already there).
    void showInWorkspace(QWidget *window);

    // Window arrangements of the 窗口 menu.
    void cascade();
    void tile(Qt::Orientation stacking);
    void arrangeIcons();

    // Ends the program once the exit has been confirmed and the windows
    // closed. Default: QCoreApplication::quit.
    std::function<void()> endProgram;

    QTimer *Timer1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void addDispatchEntry(QMenu *menu, const QString &code, const QString &caption);
    void buildStatusBar();
    void placeDesktop();
    bool ConfirmExit();
    void dispatch(const QString &code);
    void fillWindowList();
    void showClock();
    QList<QMdiSubWindow *> arrangeable() const;
    // Whether a window other than the desktop shows in the workspace.
    bool workspaceChildShown() const;
    // The desktop as it was when the first window was shown over it, once
    // the last of them has gone.
    void restoreDesktopState();

    LoginLink login_;
    QMdiArea *mdiArea_ = nullptr;
    Xt_Control *desktop_ = nullptr;
    QMdiSubWindow *desktopFrame_ = nullptr;
    QMenu *windowMenu_ = nullptr;
    QList<QAction *> windowListActions_;
    bool exiting_ = false;
    bool desktopPlaced_ = false;
    std::optional<Qt::WindowStates> desktopStateUnder_;
};

// The program's two lasting windows wired together as the program runs them:
// the login window (registered as "XT_login", shown again by every re-login)
// and the main window its first accepted login opens. Every accepted login
// shows the main window and rebuilds the desktop; a login into another
// account set first closes the windows of the old one.
class ProgramFrame {
public:
    explicit ProgramFrame(XT_login &login);
    ~ProgramFrame();
    ProgramFrame(const ProgramFrame &) = delete;
    ProgramFrame &operator=(const ProgramFrame &) = delete;

    XT_Main *mainWindow() const { return main_.get(); }

private:
    void loginAccepted();

    XT_login &login_;
    std::unique_ptr<XT_Main> main_;
};

} // namespace ly
