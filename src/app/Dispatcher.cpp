#include "app/Dispatcher.h"

#include "app/LoginWindow.h"
#include "common/AccountOptions.h"
#include "common/Help.h"
#include "common/MessageSeam.h"
#include "common/PeriodChecks.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "warehouse/StockServices.h"

#include <QDialog>
#include <QProcess>
#include <stdexcept>

namespace ly {

namespace {

// A window or service the row needs does not exist (yet).
class NotAvailable : public std::runtime_error {
public:
    explicit NotAvailable(const QString &what) : std::runtime_error(what.toStdString()) {}
};

void bringUp(QWidget *w)
{
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

DispatcherServices &dispatcherServices()
{
    static DispatcherServices services{
        [] { return CheckLoginPeriod(); },
        [] { RebuildCurrentStock(); },
    };
    return services;
}

QString Dispatcher::unfinishedMessage() { return QStringLiteral("此项系统功能有待完善!"); }

QString Dispatcher::calculatorMissingMessage(const QString &program)
{
    return QStringLiteral("无法启动计算器程序“%1”，请在安装设置中指定计算器程序。").arg(program);
}

DispatchOutcome Dispatcher::Zxxymk(const QString &gnsy)
{
    if (gnsy.trimmed().isEmpty())
        return DispatchOutcome::Blank;
    Session &s = Session::current();
    s.ho.Str_CallParam = QStringLiteral("1");

    // Codes are compared exactly as passed: another letter case or a blank
    // more is another code.
    const DispatchRow *row = findDispatchRow(gnsy);
    if (!row) {
        finish(gnsy);
        return DispatchOutcome::Unknown;
    }
    try {
        return run(*row, gnsy);
    } catch (const AccountSetDataMissing &e) {
        ShowMsg(e.message(), MsgOk, IconStop);
    } catch (...) {
        ShowMsg(unfinishedMessage(), MsgOk, IconInformation);
    }
    return DispatchOutcome::Failed;
}

DispatchOutcome Dispatcher::run(const DispatchRow &row, const QString &gnsy)
{
    Session &s = Session::current();
    const Precondition &pre = row.pre;
    const bool hasPre = pre.kind != PreconditionKind::None;

    if (row.open == OpenKind::AlwaysFails)
        throw NotAvailable(row.code);

    auto preconditionFailed = [&] {
        if (pre.finishOnFail)
            finish(gnsy);
        return DispatchOutcome::PreconditionFailed;
    };

    if (hasPre && pre.beforeRights && !precondition(pre))
        return preconditionFailed();
    if (!checkRight(row))
        return DispatchOutcome::Refused;
    // The opening deliveries take their open mode before their check.
    if (!row.callParam.isEmpty())
        s.ho.Str_CallParam = row.callParam;
    if (hasPre && !pre.beforeRights && !precondition(pre))
        return preconditionFailed();

    // Values handed over.
    WindowParams params;
    if (!row.editorTable.isEmpty()) {
        const GenericEditorSpec *e = findGenericEditor(row.editorTable);
        if (!e)
            throw NotAvailable(row.editorTable);
        s.ho.CurrentReportCode = e->table;
        GenericEditorParams p;
        p.ReportTitle = e->reportTitle;
        p.TextGroupCode = e->textGroupCode;
        p.GridCode = e->gridCode;
        if (row.setRightEdit)
            p.Str_RightEdit = e->rightEdit;
        p.CodSchemeIndex = e->codSchemeIndex;
        p.str_TableName = e->table;
        if (e->editor == QLatin1String("Gy_BaseSortSet")) {
            p.str_SortCode = e->codeColumn;
            p.str_SortName = e->nameColumn;
        } else {
            p.str_FieldCode = e->codeColumn;
            p.str_FieldName = e->nameColumn;
        }
        p.str_Label = e->label;
        params.editor = p;
    }
    if (!row.planKind.isEmpty())
        s.ho.Str_PlanKind = row.planKind;
    if (row.invoiceType != 0)
        params.InvoiceType = row.invoiceType;
    if (row.blTemp >= 0)
        params.BlTemp = row.blTemp == 1;

    WindowRegistry &reg = WindowRegistry::current();
    switch (row.open) {
    case OpenKind::Nothing:
        break;
    case OpenKind::Modal: {
        QWidget *w = need(row.window);
        giveParams(w, params);
        if (params.editor)
            w->setWindowTitle(params.editor->ReportTitle);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        showModal(w);
        break;
    }
    case OpenKind::Modeless: {
        QWidget *w = need(row.window);
        giveParams(w, params);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        showModeless(row.window, w);
        break;
    }
    case OpenKind::ListQuery: {
        QWidget *list = need(row.window);
        QWidget *query = need(row.second);
        if (!params.isEmpty())
            giveParams(row.invoiceTypeOnQuery ? query : list, params);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        showModeless(row.window, list);
        if (row.planExecList != 0)
            s.ho.Int_PlanExecList = row.planExecList;
        showModal(query);
        break;
    }
    case OpenKind::Selector: {
        QWidget *selector = need(row.window);
        // The number belongs to the plan editor the selector opens later; it
        // is put on that window whenever it is made.
        if (row.help)
            reg.setHelpNumber(row.helpWindow.isEmpty() ? row.window : row.helpWindow, row.help);
        showModeless(row.window, selector);
        break;
    }
    case OpenKind::ModelessPair: {
        QWidget *first = need(row.window);
        QWidget *second = need(row.second);
        if (row.help)
            reg.setHelpNumber(row.window, row.help);
        showModeless(row.window, first);
        showModeless(row.second, second);
        break;
    }
    case OpenKind::AlwaysFails:
        throw NotAvailable(row.code);
    }

    switch (row.action) {
    case DispatchAction::None:
        break;
    case DispatchAction::Relogin: {
        const QString kind = QStringLiteral("XT_login");
        QWidget *login = reg.existing(kind);
        if (!login)
            login = need(kind);
        if (row.help)
            reg.setHelpNumber(kind, row.help);
        if (auto *l = dynamic_cast<XT_login *>(login))
            l->showForRelogin();
        else
            bringUp(login);
        break;
    }
    case DispatchAction::Exit: {
        bool ending = false;
        if (frame_.closeMainWindow) {
            ending = frame_.closeMainWindow();
        } else if (QWidget *main = reg.existing(QStringLiteral("XT_Main"))) {
            ending = main->close();
        }
        if (ending || s.Bl_SystemExit)
            return DispatchOutcome::Exiting;
        break;
    }
    case DispatchAction::Calculator: {
        const QString program = frame_.calculator.trimmed();
        const bool started = !program.isEmpty() &&
                             (frame_.startProgram ? frame_.startProgram(program) : QProcess::startDetached(program, {}));
        if (!started) {
            ShowMsg(calculatorMissingMessage(program), MsgOk, IconStop);
            return DispatchOutcome::Failed;
        }
        break;
    }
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

    finish(gnsy);
    return DispatchOutcome::Done;
}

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
        ok = conn.query(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain WHERE AccountOpt <> ''") +
                        Dialect::limit(1))
                 .eof();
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

void Dispatcher::finish(const QString &gnsy)
{
    Session &s = Session::current();
    CheckRight(gnsy, s.ctx.Str_OperatorCode, RightLogOnly, false, true, s.DataConnect());
}

QWidget *Dispatcher::need(const QString &kind)
{
    QWidget *w = WindowRegistry::current().instance(kind);
    if (!w)
        throw NotAvailable(kind);
    return w;
}

void Dispatcher::giveParams(QWidget *w, const WindowParams &params)
{
    if (params.isEmpty())
        return;
    auto *target = dynamic_cast<ParameterizedWindow *>(w);
    if (!target)
        throw NotAvailable(w->objectName()); // a window that cannot take its parameters would misbehave
    target->setWindowParams(params);
}

void Dispatcher::showModeless(const QString &kind, QWidget *w)
{
    if (auto *d = qobject_cast<QDialog *>(w))
        d->setModal(false);
    if (WindowRegistry::current().placement(kind) == Placement::Workspace && frame_.showInWorkspace) {
        frame_.showInWorkspace(w);
        return;
    }
    bringUp(w);
}

void Dispatcher::showModal(QWidget *w)
{
    auto *d = qobject_cast<QDialog *>(w);
    if (!d)
        throw NotAvailable(w->objectName());
    execModal(*d);
}

} // namespace ly
