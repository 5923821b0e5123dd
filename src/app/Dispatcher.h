#pragma once
#include "app/DispatchTable.h"
#include "app/WindowRegistry.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace ly {


// What the dispatcher needs of the frame around it. Every member has a
// default that works without a main window (tests replace them).
// Windows of the workspace (lists, reports) are shown through the window
// registry's workspace show, which the main window sets.
struct DispatchFrame {
    // Closes the main window, which asks whether to end the program; true
    // when the program is ending. Default: closes the window registered as
    // "XT_Main" (none registered: nothing to close, false).
    std::function<bool()> closeMainWindow;
    // Starts a program without waiting for it; false when it could not be
    // started. Default: QProcess::startDetached.
    std::function<bool(const QString &program)> startProgram;
    // The full path of a program (a name looked up on the PATH, or a path
    // kept when it is executable); empty when there is none. Default:
    // QStandardPaths::findExecutable.
    std::function<QString(const QString &program)> findProgram;
    // The calculator program of the installation (InstallSettings::calculator);
    // empty: the first common calculator found.
    QString calculator;
};

// Services of subsystems outside the frame that some rows need. A service
// nobody has provided yet makes its rows take the failure path.
struct DispatcherServices {
    // The login period check; tells the operator itself when it refuses.
    std::function<bool()> checkLoginPeriod;
    // Rebuilds the stock on hand; reports its own errors.
    std::function<void()> rebuildCurrentStock;
};
// The services of the running program (set at start by the subsystems that provide them).
DispatcherServices &dispatcherServices();

// How a dispatch ended.
enum class DispatchOutcome {
    Blank,              // blank code: nothing done, nothing logged
    Unknown,            // no row: nothing opened, the "完成" row written
    Refused,            // the operator lacks the right: no log row
    PreconditionFailed, // a precondition failed (with or without the "完成" row, as the row says)
    Failed,             // the failure path: "此项系统功能有待完善!" (or a clear message for missing data)
    Done,               // the row ran; the "完成" row written
    Exiting,            // the exit was confirmed; the program is ending
};

// Zxxymk: turns a dispatch code into the window or action of its row. It
// checks the operator's right and logs the entry (CheckRight), makes its
// precondition checks, gives each window the typed parameters of its row
// (a document window without any is opened for a new document) and its help
// topic number, shows it modal or modeless (a list, then its query dialog
// modal), and logs "完成" once the show step has returned.
// Windows come from the installed WindowRegistry; a window kind nobody has
// registered yet (a function not built) takes the failure path, like any
// other failure inside the row.
//
// Windows shown modal must be QDialogs: they run through execModal, so that
// tests answer them from a script.
class Dispatcher {
public:
    Dispatcher() = default;

    DispatchFrame &frame() { return frame_; }
    void setFrame(DispatchFrame frame) { frame_ = std::move(frame); }

    DispatchOutcome Zxxymk(const QString &gnsy);

    // The message of the failure path.
    static QString unfinishedMessage();
    // The message when no calculator can be started (`program`: the
    // installation's choice, or empty).
    static QString calculatorMissingMessage(const QString &program);
    // The calculators tried after the installation's choice, in this order.
    static const QStringList &commonCalculators();

private:
    DispatchOutcome run(const DispatchRow &row, const QString &gnsy);
    void openWindows(const DispatchRow &row);
    std::optional<DispatchOutcome> runAction(const DispatchRow &row);
    void showLogin(qint64 help);
    bool closeMainWindow();
    bool startCalculator();
    bool precondition(const Precondition &pre);
    bool checkRight(const DispatchRow &row);
    void finish(const QString &gnsy);

    QWidget *prepare(const QString &kind, const WindowArgs &args);

    DispatchFrame frame_;
};

} // namespace ly
