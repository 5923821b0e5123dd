/*
 * Turns a dispatch code into the windows and actions of its table row. Zxxymk finds the row and
 * run takes it through fixed stages: precondition, right, windows, action, closing log row. A
 * stage can end the dispatch early by returning an outcome or by throwing, and Zxxymk turns what
 * is thrown into a message and Failed. Windows come from the current WindowRegistry, the operator
 * and the connection from the current Session, and two outside services from one shared object, so
 * these must be in place before a dispatch.
 */
#include "app/Dispatcher.h"

#include "app/LoginWindow.h"
#include "core/AccountOptions.h"
#include "widgets/ActionGuard.h"
#include "core/DocumentOpen.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "db/DbError.h"
#include "sales/deliveries/DeliveryStore.h"
#include "templates/WindowSetUp.h"
#include "warehouse/posting/StockServices.h"

#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace ly {

namespace {

// A window or service the row needs does not exist (yet).
class NotAvailable : public std::runtime_error {
public:
    // The text names what was lacking, but the operator does not see it: the catch-all in Zxxymk
    // shows the general message instead.
    explicit NotAvailable(const QString &what) : std::runtime_error(what.toStdString()) {}
};

} // namespace

DispatcherServices &dispatcherServices()
{
    // One object for the whole program, handed out by reference, so replacing a member changes
    // later dispatches of every Dispatcher. Both members start out filled; one that is emptied
    // makes its rows throw NotAvailable.
    static DispatcherServices services{
        [] { return CheckLoginPeriod(); },
        [] { RebuildCurrentStock(); },
    };
    return services;
}

QString Dispatcher::unfinishedMessage() { return QStringLiteral("此项系统功能有待完善!"); }

QString Dispatcher::calculatorMissingMessage(const QString &program)
{
    const QString hint = QStringLiteral("请安装一个计算器（如 gnome-calculator、kcalc 或 galculator），"
                                        "或在设置文件 lanyue.ini 的 [tools] 一节用 calculator= 指定计算器程序。");
    if (program.isEmpty())
        return QStringLiteral("没有找到计算器程序。") + hint;
    // The program name is put in before the hint is appended, so the substitution touches only the
    // first sentence.
    return QStringLiteral("无法启动计算器程序“%1”，也没有找到其他计算器。").arg(program) + hint;
}

const QStringList &Dispatcher::commonCalculators()
{
    static const QStringList programs{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                      QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"),
                                      QStringLiteral("mate-calc"),        QStringLiteral("speedcrunch"),
                                      QStringLiteral("xcalc")};
    return programs;
}

bool Dispatcher::startCalculator()
{
    // The installation's own choice first, then whatever common calculator
    // this desktop has.
    QStringList candidates;
    if (!frame_.calculator.trimmed().isEmpty())
        candidates << frame_.calculator.trimmed();
    // The configured program is not tried twice: with "kcalc" configured the order is kcalc,
    // gnome-calculator, galculator and so on.
    for (const QString &p : commonCalculators())
        if (!candidates.contains(p))
            candidates << p;
    for (const QString &program : candidates) {
        const QString found =
            frame_.findProgram ? frame_.findProgram(program) : QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            continue;
        // A program that is found but does not start does not end the search; the next candidate
        // gets its turn. False comes back only when the whole list is used up.
        if (frame_.startProgram ? frame_.startProgram(found) : QProcess::startDetached(found, {}))
            return true;
    }
    return false;
}

DispatchOutcome Dispatcher::Zxxymk(const QString &gnsy)
{
    // Trimming serves this test alone. The lookup gets the code as passed, so a known code with a
    // trailing blank ends as Unknown, not as Blank.
    if (gnsy.trimmed().isEmpty())
        return DispatchOutcome::Blank;
    // Codes are compared exactly as passed: another letter case or a blank
    // more is another code.
    const DispatchRow *row = findDispatchRow(gnsy);
    if (!row) {
        finish(gnsy);
        return DispatchOutcome::Unknown;
    }
    // Each handler below shows one message and falls through to the common Failed return, so a
    // throw skips the rest of the row, usually its closing log row too. Windows already shown
    // modeless are not taken back here.
    try {
        return run(*row, gnsy);
    } catch (const AccountSetDataMissing &e) {
        ShowMsg(e.message(), MsgOk, IconStop);
    } catch (const DbError &e) {
        // A lost connection is told as such, not as a function still to come.
        if (e.kind() == DbError::ConnectionLost)
            ShowMsg(actionFailureMessage(&e), MsgOk, IconStop);
        else
            ShowMsg(unfinishedMessage(), MsgOk, IconInformation);
    } catch (...) {
        ShowMsg(unfinishedMessage(), MsgOk, IconInformation);
    }
    return DispatchOutcome::Failed;
}

DispatchOutcome Dispatcher::run(const DispatchRow &row, const QString &gnsy)
{
    const Precondition &pre = row.pre;
    const bool hasPre = pre.kind != PreconditionKind::None;

    // Thrown before the precondition and the right are looked at, so such a row gives the same
    // message to operators with and without rights, and no entry is logged.
    if (row.open == OpenKind::AlwaysFails)
        throw NotAvailable(row.code);

    auto preconditionFailed = [&] {
        if (pre.finishOnFail)
            finish(gnsy);
        return DispatchOutcome::PreconditionFailed;
    };

    // A row's precondition runs at one of two places. With beforeRights a failure ends the
    // dispatch before CheckRight is called; without it the right is checked first, so an Own or
    // Code row has passed its logging rights check by the time the precondition fails.
    if (hasPre && pre.beforeRights && !precondition(pre))
        return preconditionFailed();
    if (!checkRight(row))
        return DispatchOutcome::Refused;
    if (hasPre && !pre.beforeRights && !precondition(pre))
        return preconditionFailed();

    // For a modal window this returns only after the window is closed or hidden, so the action and
    // the closing log row wait for it. Modeless windows let both follow at once.
    openWindows(row);
    // An outcome here skips finish: a confirmed exit and a calculator that could not be started
    // leave no closing row.
    if (const std::optional<DispatchOutcome> ended = runAction(row))
        return *ended;
    finish(gnsy);
    return DispatchOutcome::Done;
}

// The parameters go to each window before anything shows it.
void Dispatcher::openWindows(const DispatchRow &row)
{
    WindowRegistry &reg = WindowRegistry::current();
    switch (row.open) {
    case OpenKind::Nothing:
        break;
    case OpenKind::Modal:
    case OpenKind::Modeless: {
        QWidget *w = prepare(row.window, row.params);
        if (!row.caption.isEmpty())
            w->setWindowTitle(row.caption);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        if (row.open == OpenKind::Modal)
            reg.showModal(row.window, w);
        else
            reg.showModeless(row.window, w);
        break;
    }
    case OpenKind::ListQuery: {
        QWidget *list = prepare(row.window, row.params);
        // The query dialog already holds its parameters when the list shows.
        QWidget *query = prepare(row.second, row.queryParams);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        // The list has to be shown first: showModal waits, so in the other order the list would
        // appear only after the query dialog was done.
        reg.showModeless(row.window, list);
        // A list left blank without its set-up asks for no conditions.
        if (standsOnWholeSetUp(list))
            reg.showModal(row.second, query);
        break;
    }
    case OpenKind::Selector: {
        QWidget *selector = prepare(row.window, row.params);
        // The number belongs to the plan editor the selector opens later; it
        // is put on that window whenever it is made.
        if (row.help)
            reg.setHelpNumber(row.helpWindow.isEmpty() ? row.window : row.helpWindow, row.help);
        reg.showModeless(row.window, selector);
        break;
    }
    case OpenKind::ModelessPair: {
        QWidget *first = prepare(row.window, row.params);
        // For a pair, queryParams holds the parameters of the second window. Both windows are
        // prepared before either is shown, so if the second cannot be made the first does not
        // appear alone.
        QWidget *second = prepare(row.second, row.queryParams);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        reg.showModeless(row.window, first);
        reg.showModeless(row.second, second);
        break;
    }
    case OpenKind::AlwaysFails:
        throw NotAvailable(row.code);
    }
}

// What the row does besides opening windows; an outcome when that ends the
// dispatch before it is finished.
std::optional<DispatchOutcome> Dispatcher::runAction(const DispatchRow &row)
{
    switch (row.action) {
    case DispatchAction::None:
        break;
    case DispatchAction::Relogin:
        showLogin(row.help);
        break;
    case DispatchAction::Exit:
        // The session flag counts as well as the answer of the close. When neither says the
        // program is ending, the dispatch goes on to finish and ends as Done.
        if (closeMainWindow() || Session::current().Bl_SystemExit)
            return DispatchOutcome::Exiting;
        break;
    case DispatchAction::Calculator:
        if (!startCalculator()) {
            // Told here instead of thrown, so that the operator gets the calculator's own message
            // and not the general one.
            ShowMsg(calculatorMissingMessage(frame_.calculator.trimmed()), MsgOk, IconStop);
            return DispatchOutcome::Failed;
        }
        break;
    case DispatchAction::Help:
        ShowHelp();
        break;
    case DispatchAction::ClosePurchaseOpening:
        ClosePurchaseOpening(1);
        break;
    case DispatchAction::UndoPurchaseOpening:
        ClosePurchaseOpening(0);
        break;
    case DispatchAction::RebuildStock:
        if (!dispatcherServices().rebuildCurrentStock)
            throw NotAvailable(QStringLiteral("RebuildCurrentStock"));
        dispatcherServices().rebuildCurrentStock();
        break;
    }
    return std::nullopt;
}

// The login window, the one already made if there is one, asks again.
void Dispatcher::showLogin(qint64 help)
{
    WindowRegistry &reg = WindowRegistry::current();
    const QString kind = QStringLiteral("XT_login");
    // Looking for an existing window first matters: prepare is called only when there is none, so
    // a login window already made is asked again without new parameters.
    QWidget *login = reg.existing(kind);
    if (!login)
        login = prepare(kind, {});
    if (help)
        reg.setHelpNumber(kind, help);
    if (auto *l = dynamic_cast<XT_login *>(login))
        l->showForRelogin();
    else
        reg.showModeless(kind, login);
}

// Whether the main window agreed to close (the program then ends).
bool Dispatcher::closeMainWindow()
{
    // A handler set in the frame decides alone. Without one, QWidget::close reports whether the
    // main window accepted the close event.
    if (frame_.closeMainWindow)
        return frame_.closeMainWindow();
    if (QWidget *main = WindowRegistry::current().existing(QStringLiteral("XT_Main")))
        return main->close();
    return false;
}

// Only the kind of check differs by row: Silent asks without logging, while Own and Code ask and
// log. For Code the right asked for is another code's, yet finish still logs under the dispatch
// code.
bool Dispatcher::checkRight(const DispatchRow &row)
{
    Session &s = Session::current();
    switch (row.right) {
    case RightCheck::None:
        return true;
    case RightCheck::Silent:
        return CheckRight(row.code, s.ctx.Str_OperatorCode, RightCheckOnly, true, true, s.DataConnect());
    case RightCheck::Own:
    case RightCheck::Code:
        return CheckRight(row.rightCodeChecked(), s.ctx.Str_OperatorCode, RightCheckAndLog, true, true,
                          s.DataConnect());
    }
    return false;
}

// True lets the dispatch go on. A failed check shows the row's message only if the check has not
// told the operator itself; with an empty message it fails silently.
bool Dispatcher::precondition(const Precondition &pre)
{
    Connection &conn = Session::current().DataConnect();
    bool ok = true;
    bool told = false; // the check has told the operator itself
    switch (pre.kind) {
    case PreconditionKind::None:
        return true;
    case PreconditionKind::OpeningDeliveriesOpen:
        // Opening deliveries can be entered until the first sales month-end
        // marks a delivery as closed.
        ok = !openingDeliveriesClosed(conn);
        break;
    case PreconditionKind::PurchaseOpeningMayClose:
        ok = CheckPurchaseOpeningClose(false, conn);
        told = true;
        break;
    case PreconditionKind::PurchaseOpeningClosed:
        ok = IsPurchaseOpeningClosed(conn);
        break;
    case PreconditionKind::StockInitNotDone:
        ok = !IsStockInitDone(conn);
        break;
    case PreconditionKind::StockInitDone:
        ok = IsStockInitDone(conn);
        break;
    case PreconditionKind::LoginPeriodOpen:
        // A missing service is thrown and ends as Failed; it must not pass for a refused period,
        // which would end as PreconditionFailed.
        if (!dispatcherServices().checkLoginPeriod)
            throw NotAvailable(QStringLiteral("CheckLoginPeriod"));
        ok = dispatcherServices().checkLoginPeriod();
        told = true;
        break;
    case PreconditionKind::CostingReceiptsFromStock:
        ok = ClrkdKfscOption(conn);
        break;
    }
    if (!ok && !told && !pre.message.isEmpty())
        ShowMsg(pre.message, MsgOk, pre.icon);
    return ok;
}

// Writes the closing log row through CheckRight in its log-only mode. The result is ignored
// because nothing is left to refuse. Codes without a row come here too, which is why it takes the
// code and not the row.
void Dispatcher::finish(const QString &gnsy)
{
    Session &s = Session::current();
    CheckRight(gnsy, s.ctx.Str_OperatorCode, RightLogOnly, false, true, s.DataConnect());
}

QWidget *Dispatcher::prepare(const QString &kind, const WindowArgs &args)
{
    WindowRegistry &reg = WindowRegistry::current();
    // A document window whose row gives it nothing is opened for a new
    // document, whatever its last opener asked of it.
    if (args.isEmpty()) {
        const WindowArgs newDocument(DocumentOpen{});
        // The window itself is needed to learn whether it accepts a DocumentOpen. When there is no
        // window, or it takes another kind of parameters, the plain call below passes on the empty
        // arguments.
        if (QWidget *w = reg.instance(kind); w && newDocument.fits(w))
            return reg.prepare(kind, newDocument);
    }
    return reg.prepare(kind, args);
}

} // namespace ly
