/*
 * Shows the calendar of the login year in a grid and lets the operator close a period or undo a
 * close. The constructor builds the widgets and applyDesign fits them to the design; load then
 * fills rows_ and the grid, and until it has succeeded closePeriod and undoPeriod do nothing. Both
 * actions take the same path: the rules pick a row and check it, a run function does the work, and
 * the row is repainted only on success. Index r in rows_ is grid row FixedRows() + r.
 */
#include "templates/PeriodCloseWindow.h"

#include "core/MessageSeam.h"
#include "core/Session.h"
#include "core/SetUpRows.h"
#include "db/Connection.h"
#include "widgets/ActionGuard.h"
#include "widgets/Grid.h"
#include "widgets/Help.h"
#include "widgets/WaitWindows.h"
#include "widgets/GridFormatToolbar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace ly {

PeriodCloseWindow::PeriodCloseWindow(PeriodCloseDesign design, QWidget *parent)
    : QDialog(parent), design_(std::move(design))
{
    auto *outer = new QVBoxLayout(this);
    vsFlx_Grid = new Grid(this);
    vsFlx_Grid->setObjectName(QStringLiteral("vsFlx_Grid"));
    if (design_.formatToolbar) {
        // The toolbar gets the address of layout_, which load() fills only later, so layout_ has
        // to stay a member that lives as long as the window.
        GsToolbar = makeGridFormatToolbar(vsFlx_Grid, design_.gridCode, &layout_, GridFormatButtons::All, this);
        GsToolbar->setObjectName(QStringLiteral("GsToolbar"));
        outer->addWidget(GsToolbar);
    }
    outer->addWidget(vsFlx_Grid, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    Cmd_OKAccount = button("Cmd_OKAccount", QStringLiteral("结帐(&Y)"));
    Cmd_CancelAccount = button("Cmd_CancelAccount", QStringLiteral("恢复结帐(&N)"));
    Cmd_Help = button("Cmd_Help", QStringLiteral("帮助(&H)"));
    Cmd_Exit = button("Cmd_Exit", QStringLiteral("退出(&X)"));
    outer->addLayout(buttons);
    connect(Cmd_OKAccount, &QPushButton::clicked, this, &PeriodCloseWindow::closePeriod);
    connect(Cmd_CancelAccount, &QPushButton::clicked, this, &PeriodCloseWindow::undoPeriod);
    connect(Cmd_Help, &QPushButton::clicked, this, [] { ShowHelp(); });
    connect(Cmd_Exit, &QPushButton::clicked, this, &QDialog::reject);
    applyDesign();
}

void PeriodCloseWindow::applyDesign()
{
    setObjectName(design_.name);
    setWindowTitle(design_.caption);
    if (design_.helpContext)
        setHelpContext(this, design_.helpContext);
    Cmd_OKAccount->setVisible(design_.showClose);
    Cmd_CancelAccount->setVisible(design_.showUndo);
}

void PeriodCloseWindow::setDesign(PeriodCloseDesign design)
{
    design_ = std::move(design);
    applyDesign();
    // An opening whose set-up could not be read stays blank until the next.
    if (!setUp_.tried() || setUp_.whole())
        load();
}

void PeriodCloseWindow::load()
{
    // Emptied before the set-up runs, so a failed read leaves no row of an earlier load on show.
    rows_.clear();
    vsFlx_Grid->setRows(vsFlx_Grid->FixedRows());
    if (!setUp_.run(design_.name, [this] {
            Connection &conn = Session::current().DataConnect();
            requireSetUpRows(LoadGridFormat(*vsFlx_Grid, design_.gridCode, layout_), QStringLiteral("Xt_Grid"),
                             design_.gridCode);
            rows_ = readCloseCalendar(conn, Session::current().ctx.Int_AccYear, design_.rules->flagColumn());
        })) {
        rows_.clear();
        return;
    }
    // A key the layout does not hold gives a negative ColOf, and the column is passed over here
    // and in fillRow.
    for (const PeriodCloseColumn &c : design_.columns)
        if (c.centred)
            if (const int col = layout_.ColOf(c.key); col >= 0)
                vsFlx_Grid->setColAlignment(col, AlignCenterCenter);
    const int height = layout_.Settings.DataRowHeight > 0 ? layout_.Settings.DataRowHeight : 300;
    for (int r = 0; r < rows_.size(); ++r) {
        const int gridRow = vsFlx_Grid->AddItem();
        vsFlx_Grid->setRowHeight(gridRow, height);
        fillRow(r);
    }
    if (const int start = design_.rules->initialRow(rows_); start >= 0)
        selectRow(start);
    vsFlx_Grid->setEnabled(design_.gridEnabled);
}

void PeriodCloseWindow::fillRow(int row)
{
    const int gridRow = vsFlx_Grid->FixedRows() + row;
    for (const PeriodCloseColumn &c : design_.columns)
        if (const int col = layout_.ColOf(c.key); col >= 0)
            vsFlx_Grid->setTextMatrix(gridRow, col, c.text(rows_[row]));
}

int PeriodCloseWindow::selectedRow() const
{
    // With one fixed row, grid row 3 is calendar row 2, while grid row 0 gives -1 and counts as no
    // selection.
    const int r = vsFlx_Grid->Row() - vsFlx_Grid->FixedRows();
    return r >= 0 && r < rows_.size() ? r : -1;
}

void PeriodCloseWindow::selectRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    // The enabled state is read first and put back after setRow, so a grid the design disabled
    // stays disabled when code moves the selection.
    const bool enabled = vsFlx_Grid->isEnabled();
    vsFlx_Grid->setRow(vsFlx_Grid->FixedRows() + row);
    vsFlx_Grid->setEnabled(enabled);
}

void PeriodCloseWindow::closePeriod()
{
    if (!setUp_.whole())
        return;
    const MonthCloseRules &rules = *design_.rules;
    // The rules may pick another row than the selected one; a negative answer ends the action
    // without a message.
    const int row = rules.closeRow(rows_, selectedRow());
    if (row < 0)
        return;
    const auto confirmed = [] { return ShowMsg(kMonthCloseConfirm, MsgYesNo, IconInformation) == ResultYes; };
    // The question is put once, before or after the checks as the rules say, and a No ends the
    // action before runMonthClose.
    if (rules.confirmBeforeChecks() && !confirmed())
        return;
    Session &s = Session::current();
    try {
        if (const QString why = rules.checkClose(s.DataConnect(), rows_[row]); !why.isEmpty()) {
            ShowMsg(why, MsgOk, IconInformation);
            return;
        }
    } catch (const std::exception &) {
        ShowMsg(rules.closeFailedMessage(), MsgOk, IconInformation);
        return;
    }
    if (!rules.confirmBeforeChecks() && !confirmed())
        return;
    BillOutcome outcome;
    {
        // The wait scope ends with this block, before the result message is shown.
        WaitScope wait(this);
        outcome = runMonthClose(s.DataConnect(), rules, rows_[row], s.ctx);
    }
    if (outcome) {
        // The selection is read before the row is repainted; rowAfterClose gets it together with
        // the rows as they now stand.
        const int selected = selectedRow();
        rows_[row].closed = true;
        fillRow(row);
        selectRow(rules.rowAfterClose(rows_, row, selected));
    }
    ShowMsg(outcome.message, MsgOk, outcome.icon);
}

void PeriodCloseWindow::undoPeriod()
{
    if (!setUp_.whole())
        return;
    const MonthCloseRules &rules = *design_.rules;
    const int row = rules.undoRow(rows_);
    if (row < 0) {
        ShowMsg(kNothingToUndo, MsgOk, IconInformation);
        return;
    }
    // Selected before the checks, so a refusal is read with the month it concerns marked, and the
    // selection stays there.
    selectRow(row);
    Session &s = Session::current();
    try {
        if (const QString why = rules.checkUndo(s.DataConnect(), rows_[row], s.ctx.Int_AccYear); !why.isEmpty()) {
            ShowMsg(why, MsgOk, IconInformation);
            return;
        }
    } catch (const std::exception &) {
        ShowMsg(rules.undoFailedMessage(), MsgOk, IconInformation);
        return;
    }
    // Unlike the close, the undo asks for no confirmation.
    const BillOutcome outcome = runMonthUndo(s.DataConnect(), rules, rows_[row]);
    if (outcome) {
        rows_[row].closed = false;
        fillRow(row);
        selectRow(rules.rowAfterUndo(row));
    }
    ShowMsg(outcome.message, MsgOk, outcome.icon);
}

} // namespace ly
