/*
 * Carries a grid cell edit from opening an editor over the cell to writing the row to the
 * database. ShowCellEditor places a text box or combo list over the current cell, StoreCellEditor
 * puts its text back into the grid, CheckGridCell applies the cell's rules and SaveGridRow writes
 * the row in a transaction. These steps must run in that order, because storing a changed text
 * clears cellChecked_ and rowSaved_, and the later steps do their work only while those flags are
 * down. A refusal shows a message, usually reopens the editor at the offending cell and returns
 * false so that the caller can hold the cursor back.
 */
#include "templates/GridEditWindow.h"

#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "widgets/TypedField.h"
#include "templates/QueryDialog.h"
#include "widgets/Help.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace ly {

namespace {

// Length limit for a column whose Text_Length is zero or less.
constexpr int kMaxEditorLength = 3000;

int px(int twips) { return twipsToPixels(twips); }

} // namespace

// --- editors ---------------------------------------------------------------------

QRect GridEditWindow::cellRectInWindow() const
{
    // The grid reports cell positions and sizes in twips relative to itself, so each is converted
    // to pixels and shifted by the grid's origin in this window.
    const Grid &g = *WglrGrid;
    const int r = g.Row(), c = g.Col();
    const QPoint origin = g.mapTo(this, QPoint(0, 0));
    return QRect(origin.x() + px(g.CellLeftOf(r, c)), origin.y() + px(g.CellTopOf(r, c)), px(g.ColWidth(c)),
                 px(g.RowHeight(r)));
}

void GridEditWindow::ShowCellEditor()
{
    Grid &g = *WglrGrid;
    if (!CanEditGrid())
        return;
    // A heading row gets past this test and is turned away only further down, after the open
    // editor has been hidden and editorRow_ and editorCol_ have been set to it.
    if (isDataRow(g.Row()) && (isTotalsRow(g.Row()) || !canEditRow(g.Row())))
        return;
    // Scrolling comes before the rectangle is measured, since it can move the cell and leave the
    // editor beside it.
    ScrollRowIntoView();
    ScrollColIntoView();
    // This also sets editorLock_, so focus changes while the editor is rebuilt do not reach
    // StoreCellEditor through editorLostFocus. The lock is released on the last lines.
    HideCellEditors();
    editorRow_ = g.Row();
    editorCol_ = g.Col();
    const GridColumn &col = layout_.col(editorCol_);
    if (!col.Flags.Edit_Flag || !isDataRow(editorRow_))
        return;
    const QRect cellRect = cellRectInWindow();
    if (col.Flags.Combo_Flag) {
        YdCombo->setGeometry(cellRect.x() + 2, cellRect.y() + 2, std::max(20, cellRect.width() - 1),
                             std::max(YdCombo->sizeHint().height(), cellRect.height() - 1));
        Ydcommand->hide();
        Ydtext->hide();
        LoadCellEditor();
        YdCombo->show();
        YdCombo->raise();
        YdCombo->setFocus();
    } else {
        const int buttonWidth = 18;
        if (col.Flags.Help_Flag) {
            Ydcommand->setGeometry(cellRect.x() + cellRect.width() - buttonWidth + 2, cellRect.y() + 2, buttonWidth,
                                   std::max(10, cellRect.height() - 1));
            Ydcommand->show();
            Ydcommand->raise();
        } else {
            Ydcommand->hide();
        }
        // In a cell 100 pixels wide, reserving room gives a text box of 82 pixels that ends where
        // the 18 pixel button starts. Without it the box is 99 pixels wide and the button, raised
        // later, covers its right end.
        const bool roomForButton = col.Flags.Help_Flag && layout_.Settings.SaveHelpWidth_Flag;
        const int width = roomForButton ? cellRect.width() - buttonWidth : cellRect.width() - 1;
        Ydtext->setGeometry(cellRect.x() + 2, cellRect.y() + 2, std::max(10, width),
                            std::max(10, cellRect.height() - 1));
        textFilter_->setMaxLength(col.Specs.Text_Length > 0 ? col.Specs.Text_Length : kMaxEditorLength);
        LoadCellEditor();
        Ydtext->show();
        Ydtext->raise();
        if (!Ydcommand->isHidden())
            Ydcommand->raise();
        Ydtext->setFocus();
    }
    savedTopRow_ = g.TopRow();
    savedLeftCol_ = g.LeftCol();
    editorLock_ = false;
    changeLock_ = false;
}

// Besides filling the editor, this sets oldCellText_, the baseline by which StoreCellEditor
// decides whether the cell was changed.
void GridEditWindow::LoadCellEditor()
{
    const Grid &g = *WglrGrid;
    oldCellText_ = g.TextMatrix(g.Row(), g.Col()).trimmed();
    const GridColumn &col = layout_.col(g.Col());
    if (col.Flags.Combo_Flag) {
        FillComboList(Session::current().DataConnect(), *YdCombo, col.Texts.Combo_Code, oldCellText_, false);
        return;
    }
    // Marks the text as set by code rather than typed; the earlier value of the flag comes back
    // when the method returns.
    const QScopedValueRollback<bool> lock(changeLock_, true);
    textFilter_->setDataType(col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length);
    Ydtext->setText(oldCellText_);
    // Caret at the end with the old text selected: what is typed replaces it
    // (a cell reopened after a refused value too).
    Ydtext->selectAll();
}

// Writes to the cell the editor was opened on, not to the grid's current cell, as the cursor may
// have moved since. With both editors hidden nothing is stored.
void GridEditWindow::StoreCellEditor()
{
    Grid &g = *WglrGrid;
    bool stored = false;
    if (!YdCombo->isHidden()) {
        g.setTextMatrix(editorRow_, editorCol_, YdCombo->currentText().trimmed());
        stored = true;
    } else if (!Ydtext->isHidden()) {
        g.setTextMatrix(editorRow_, editorCol_, Ydtext->text().trimmed());
        stored = true;
    }
    // Both sides are trimmed, so "12 " typed over "12" is no change and causes no new check or
    // write.
    if (stored && g.TextMatrix(editorRow_, editorCol_).trimmed() != oldCellText_) {
        rowSaved_ = cellChecked_ = false;
        pendingRow_ = editorRow_;
        cellChanged(editorRow_, editorCol_);
    }
    // Nonblank text marks the row even when it is unchanged; a blank one leaves the mark as it
    // was.
    if (stored && description_.editableRows && !g.TextMatrix(editorRow_, editorCol_).trimmed().isEmpty())
        MarkRowEdited(editorRow_);
    HideCellEditors();
}

void GridEditWindow::HideCellEditors()
{
    // The lock goes on before hiding, because hiding a focused widget sends a focus-out event that
    // would otherwise store the text Esc is meant to drop. It stays on until ShowCellEditor or
    // LookupCell releases it.
    editorLock_ = true;
    // Has to be read before the hide calls, which take the focus away.
    const bool hadFocus = Ydtext->hasFocus() || YdCombo->hasFocus();
    Ydtext->hide();
    YdCombo->hide();
    Ydcommand->hide();
    if (hadFocus)
        WglrGrid->setFocus();
}

// Moves the visible editors back over the current cell, for instance after its position has
// changed. Their sizes are left alone.
void GridEditWindow::PlaceCellEditors()
{
    if (!editorOpen() && Ydcommand->isHidden())
        return;
    const QRect r = cellRectInWindow();
    if (!YdCombo->isHidden())
        YdCombo->move(r.x() + 2, r.y() + 2);
    if (!Ydcommand->isHidden())
        Ydcommand->move(r.x() + r.width() - Ydcommand->width() + 2, r.y() + 2);
    if (!Ydtext->isHidden())
        Ydtext->move(r.x() + 2, r.y() + 2);
}

void GridEditWindow::LookupCell()
{
    // The button is visible only for a column with Help_Flag, so F2 in other columns ends here.
    if (Ydcommand->isHidden())
        return;
    const GridColumn &col = layout_.col(editorCol_);
    LookupResult chosen;
    {
        // While the lookup is open, losing the focus must not store the cell, and the grid's row
        // and column events must not check or write anything.
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        chosen = OpenFieldLookup(lookupKindOf(col.Specs.Help_Type), col.Texts.Help_Code, Ydtext->text().trimmed(),
                                 lookupQuery(editorCol_));
    }
    // The choice goes into the text box only; the grid gets it, and its rules are asked, when the
    // editor is stored.
    if (chosen.chosen())
        Ydtext->setText(col.Specs.HelpReturnValue != 0 ? chosen.name : chosen.code);
    // The rollback may have restored the lock to true, so it is released here for the editor that
    // stays open.
    editorLock_ = false;
    if (!Ydtext->isHidden())
        Ydtext->setFocus();
}

// --- checks and writes -------------------------------------------------------------

bool GridEditWindow::figureBeyondColumn(int row, int col, bool workedOut) const
{
    if (col < 0 || col >= WglrGrid->Cols())
        return false;
    const ColSpecs &spec = layout_.col(col).Specs;
    const QString text = WglrGrid->TextMatrix(row, col);
    // A computed figure is judged by type and integer length alone; a typed one is judged by its
    // decimal length too.
    return workedOut ? workedOutFigureBeyondColumn(text, spec.Text_Data_Type, spec.Text_Int_Length)
                     : !typedFigureTaken(text, {spec.Text_Data_Type, spec.Text_Int_Length, spec.Text_Deci_Length},
                                         numberPrecisions());
}

// Returns the first offending column, or -1 if there is none. Only the cell last opened for
// editing is judged as typed, the others as computed.
int GridEditWindow::figureBeyondColumnIn(int row) const
{
    for (int c = std::max(0, layout_.Settings.BeginCol); c < WglrGrid->Cols(); ++c)
        if (figureBeyondColumn(row, c, row != editorRow_ || c != editorCol_))
            return c;
    return -1;
}

std::optional<QString> GridEditWindow::checkWithinRange(int row, int col)
{
    // The figure as typed or pasted never reaches the copy's rule, and what
    // the rule writes into the row (a figure it computes) is judged alike:
    // the row then shows again what it showed, but for the cell as typed.
    if (figureBeyondColumn(row, col))
        return outOfRangeMessage();
    // Taken before cellRule runs, since the rule may write into other cells of the row.
    QStringList before;
    for (int c = 0; c < WglrGrid->Cols(); ++c)
        before << WglrGrid->TextMatrix(row, c);
    const std::optional<QString> failure = cellRule(row, col);
    if (failure)
        return failure;
    bool beyond = false;
    // Only cells the rule has just changed are judged, so a figure that was already too large
    // elsewhere in the row is not blamed on this cell.
    for (int c = std::max(0, layout_.Settings.BeginCol); c < WglrGrid->Cols() && !beyond; ++c)
        beyond = c != col && WglrGrid->TextMatrix(row, c) != before.at(c) && figureBeyondColumn(row, c, true);
    if (!beyond)
        return std::nullopt;
    for (int c = 0; c < WglrGrid->Cols(); ++c)
        if (c != col)
            WglrGrid->setTextMatrix(row, c, before.at(c));
    return outOfRangeMessage();
}

bool GridEditWindow::CheckGridCell(int row, int col)
{
    // A cell unchanged since it passed is not asked again (its rules may
    // read the database).
    if (cellChecked_ || !isDataRow(row))
        return true;
    const std::optional<QString> failure = checkWithinRange(row, col);
    if (!failure) {
        cellChecked_ = true;
        keepConfirmed(row, col);
        BlankZeroCell(row, col);
        if (description_.totalsRow)
            UpdateRowTotals(row);
        return true;
    }
    ShowMsg(*failure, MsgOk, IconStop);
    moveTo(row, col);
    ShowCellEditor();
    return false;
}

// Runs after the cell's rule has passed. In a column with NotAllowEmpty_Type 1, a zero blanked
// here is then refused as empty by SaveGridRow.
void GridEditWindow::BlankZeroCell(int row, int col)
{
    if (!layout_.col(col).Flags.Zero_Empty_Flag)
        return;
    if (isZeroNumberText(WglrGrid->TextMatrix(row, col).trimmed()))
        WglrGrid->setTextMatrix(row, col, QString());
}

// True means the caller may go on, not that something was written: an unchanged row or a heading
// row returns true as well.
bool GridEditWindow::SaveGridRow(int row)
{
    // With a change pending in row 5, a call for row 7 saves row 5.
    if (!rowSaved_ && pendingRow_ >= 0)
        row = pendingRow_; // the change belongs to the row it was made in
    if (description_.editableRows && isDataRow(row)) {
        // A blank row holds nothing to write; an emptied last data row leaves
        // the grid (its stored row stays and comes back at the next load).
        if (!isMarkedRow(row)) {
            rowSaved_ = true;
            pendingRow_ = -1;
            return true;
        }
        if (removeEmptyLastRow(row))
            return true;
    }
    if (rowSaved_)
        return true;
    if (!isDataRow(row) || isTotalsRow(row))
        return true; // a heading row holds nothing to write; the change waits for its own row
    Grid &g = *WglrGrid;
    for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c) {
        const GridColumn &col = layout_.col(c);
        const QString text = g.TextMatrix(row, c).trimmed();
        // Type 1 refuses blank text and type 2 refuses a zero; other values let the cell pass.
        const bool refused = (col.Specs.NotAllowEmpty_Type == 1 && text.isEmpty()) ||
                             (col.Specs.NotAllowEmpty_Type == 2 && isZeroNumberText(text));
        if (!refused)
            continue;
        ShowMsg(col.Texts.EmptyMessage, MsgOk, IconStop);
        moveTo(row, c);
        ShowCellEditor();
        return false;
    }
    // A figure refused at its cell and left there (Esc keeps the text) is
    // refused again rather than written.
    if (const int beyond = figureBeyondColumnIn(row); beyond >= 0) {
        ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
        moveTo(row, beyond);
        ShowCellEditor();
        return false;
    }
    if (const std::optional<RowRuleFailure> failure = rowRule(row)) {
        ShowMsg(failure->message, MsgOk, IconStop);
        if (failure->col >= 0) {
            moveTo(row, failure->col);
            ShowCellEditor();
        }
        return false;
    }
    if (!rowHoldsData(row))
        return true;
    Connection &conn = Session::current().DataConnect();
    try {
        // An exception from writeRow skips the commit, and rowSaved_ and pendingRow_ keep their
        // values, so the next attempt writes the same row again.
        Transaction t(conn);
        writeRow(conn, row);
        t.commit();
    } catch (const DbError &e) {
        writeFailed_ = true;
        ShowMsg(e.kind() == DbError::OutOfRange ? outOfRangeMessage() : saveFailedMessage(), MsgOk, IconStop);
        return false;
    } catch (const RowWriteRefused &refused) {
        writeFailed_ = !description_.refusedRowKeepsOpen;
        ShowMsg(refused.message, MsgOk, IconStop);
        if (refused.col >= 0 && refused.col < g.Cols()) {
            // A row the cell keeps is gone or no longer taken: the cell is
            // the operator's to mend, and leaving it asks its rule again.
            moveTo(row, refused.col);
            ShowCellEditor();
            // Storing the same text again would not clear this flag, so it is cleared here.
            cellChecked_ = false;
        }
        return false;
    }
    writeFailed_ = false;
    rowSaved_ = true;
    pendingRow_ = -1;
    // Confirmed codes serve one write; a later edit has to pass its rule again to be kept.
    forgetConfirmed(row);
    rowWritten(row);
    return true;
}

// --- rows the cells keep -----------------------------------------------------------

void GridEditWindow::confirmKeptIn(const QString &key, std::function<KeptCellRule()> rule)
{
    // The rule is held as a function and called in keptRows, so it reflects the state at that
    // moment rather than at registration.
    confirmedIn_.append({key.trimmed(), std::move(rule)});
}

void GridEditWindow::keepConfirmed(int row, int col)
{
    for (const auto &[key, rule] : confirmedIn_)
        if (colOf(key) == col) {
            // The code that passed is stored as cell data beside the visible text, which lets
            // keptRows notice a later change.
            const QString code = WglrGrid->TextMatrix(row, col).trimmed();
            WglrGrid->setCellData(row, col, code.isEmpty() ? QVariant() : QVariant(code));
        }
}

void GridEditWindow::forgetConfirmed(int row)
{
    for (const auto &[key, rule] : confirmedIn_)
        if (const int col = colOf(key); col >= 0)
            WglrGrid->setCellData(row, col, QVariant());
}

KeptRows GridEditWindow::keptRows(int row) const
{
    KeptRows kept;
    for (const auto &[key, rule] : confirmedIn_) {
        const int col = colOf(key);
        if (col < 0 || !isDataRow(row))
            continue;
        // A cell whose text is no longer the one its rule passed keeps nothing.
        const QString code = WglrGrid->CellData(row, col).toString();
        // If "A01" passed and the cell now shows "A02", the two differ and the cell is skipped.
        if (code.isEmpty() || WglrGrid->TextMatrix(row, col).trimmed() != code)
            continue;
        KeptColumnRows cells{key, rule(), {{1, code}}};
        if (!cells.rule.table.isEmpty())
            kept.columns << std::move(cells);
    }
    return kept;
}

RowWriteRefused GridEditWindow::keptRowRefusal(const BillOutcome &refused) const
{
    // Column -1 makes SaveGridRow show the message without moving the cursor or opening an editor.
    return RowWriteRefused{refused.message, refused.focus == BillOutcome::LineCell ? colOf(refused.column) : -1};
}

bool GridEditWindow::FinishCellEdit()
{
    if (editorOpen())
        StoreCellEditor();
    if (!CheckGridCell(editorRow_, editorCol_))
        return false;
    // With the cursor on a heading row, the row last edited is saved instead.
    const int row = isDataRow(WglrGrid->Row()) ? WglrGrid->Row() : editorRow_;
    return SaveGridRow(row);
}

} // namespace ly
