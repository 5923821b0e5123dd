#include "templates/GridEditWindow.h"

#include "widgets/ActionGuard.h"
#include "core/CodeLookup.h"
#include "widgets/ComboLists.h"
#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "widgets/TypedField.h"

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

// --- the grid's events --------------------------------------------------------------

void GridEditWindow::gridBeforeRowColChange(int oldRow, int, int newRow, int newCol, bool &cancel)
{
    if (eventLock_)
        return;
    if (editorOpen())
        StoreCellEditor();
    // The cell checked is the one whose editor was opened last: a value that
    // failed stays refused by every later move until it passes.
    if (!CheckGridCell(editorRow_, editorCol_)) {
        cancel = true;
        return;
    }
    removedRow_ = -1;
    if ((newRow != oldRow || description_.saveOnEveryMove) && !SaveGridRow(oldRow)) {
        cancel = true;
        return;
    }
    if (removedRow_ >= 0) {
        // The row left has gone from under the move: the cursor goes where
        // the move meant, counted without it.
        cancel = true;
        Grid &g = *WglrGrid;
        const int target = std::clamp(newRow > removedRow_ ? newRow - 1 : newRow, 0, g.Rows() - 1);
        moveTo(target, newCol);
        afterMove(target);
    }
}

void GridEditWindow::gridAfterRowColChange(int, int, int newRow, int)
{
    if (eventLock_)
        return;
    afterMove(newRow);
}

void GridEditWindow::afterMove(int newRow)
{
    const QScopedValueRollback<bool> lock(editorLock_, true);
    if (description_.editableRows)
        SnapToFirstEmptyRow();
    if (isDataRow(newRow))
        ScrollRowIntoView();
    ScrollColIntoView();
}

void GridEditWindow::gridGotFocus()
{
    Grid &g = *WglrGrid;
    if (g.Row() < g.FixedRows() && g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), g.Col());
    if (g.Col() < layout_.Settings.BeginCol && layout_.Settings.BeginCol < g.Cols())
        moveTo(g.Row(), layout_.Settings.BeginCol);
}

void GridEditWindow::gridLostFocus(Qt::FocusReason reason)
{
    if (eventLock_ || editorOpen())
        return;
    // Another window taking the focus (a message, a lookup, the operator
    // switching windows) leaves the cursor where it is.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    QWidget *to = QApplication::focusWidget();
    if (!to || to->window() != this || to == Ydtext || to == YdCombo)
        return;
    // Parking on the top-left heading cell writes the row left.
    WglrGrid->Select(0, 0);
}

void GridEditWindow::gridKeyDown(int &key, Qt::KeyboardModifiers mods)
{
    lastGridMods_ = mods;
    if (!setUp_.whole())
        return;
    if (key == Qt::Key_Delete && deleteKey(WglrGrid->Row())) {
        key = 0;
        return;
    }
    if (description_.editableRows && (key == Qt::Key_Delete || key == Qt::Key_Insert)) {
        const bool remove = key == Qt::Key_Delete;
        key = 0;
        if (CanEditGrid())
            remove ? DeleteRow() : AddRow();
        return;
    }
    if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
        if (pasteOnClosedCell())
            key = 0;
        return;
    }
    if (key != Qt::Key_F2 || !CanEditGrid() || !description_.gridF2Lookup)
        return;
    key = 0;
    ShowCellEditor();
    LookupCell();
}

// A paste on a cell not yet in edit replaces its text, as typing on it
// does: the editor opens and takes the paste, judged as every paste into it
// is. False where the cell takes no text, the key left to the grid.
bool GridEditWindow::pasteOnClosedCell()
{
    Grid &g = *WglrGrid;
    if (!CanEditGrid() || !isDataRow(g.Row()) || isTotalsRow(g.Row()) || !canEditRow(g.Row()))
        return false;
    const GridColumn &col = layout_.col(g.Col());
    if (!col.Flags.Edit_Flag || col.Flags.Combo_Flag)
        return false;
    if (description_.editableRows)
        MarkRowEdited(g.Row());
    ShowCellEditor();
    if (!Ydtext->isHidden()) {
        Ydtext->selectAll();
        Ydtext->paste();
    }
    return true;
}

void GridEditWindow::gridKeyPress(KeyCode &key)
{
    Grid &g = *WglrGrid;
    if (!CanEditGrid() || (isDataRow(g.Row()) && (isTotalsRow(g.Row()) || !canEditRow(g.Row()))))
        return;
    // Control characters typed with Ctrl or Alt (Ctrl+P and the like) are
    // shortcuts, not typing.
    if (lastGridMods_ & (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (key == 13) {
        key = 0;
        nextUsableCell();
        return;
    }
    if (key <= 32) {
        key = 0;
        ShowCellEditor();
        return;
    }
    const GridColumn &col = layout_.col(g.Col());
    if (!isDataRow(g.Row()) || !col.Flags.Edit_Flag)
        return;
    const KeyCode typed = key;
    key = 0;
    if (col.Flags.Combo_Flag) {
        ShowCellEditor();
        return;
    }
    {
        const QScopedValueRollback<bool> lock(changeLock_, true);
        Ydtext->clear();
    }
    textFilter_->setDataType(col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length);
    if (!textFilter_->accepts(typed))
        return;
    if (description_.editableRows)
        MarkRowEdited(g.Row());
    ShowCellEditor();
    if (Ydtext->isHidden())
        return;
    const QScopedValueRollback<bool> lock(editorLock_, true);
    Ydtext->clear();
    const char32_t ch = typed;
    Ydtext->insert(QString::fromUcs4(&ch, 1));
}

void GridEditWindow::nextUsableCell()
{
    const Grid &g = *WglrGrid;
    const int lastRow = g.Rows() - 1;
    const int lastCol = g.Cols() - 1;
    const int begin = std::max(0, layout_.Settings.BeginCol);
    int r = g.Row();
    int c = g.Col() + 1;
    if (r < g.FixedRows()) {
        r = g.FixedRows();
        c = begin;
    } else if (c > lastCol) {
        c = begin;
        if (r < lastRow)
            ++r;
    }
    while (r <= lastRow) {
        if (usableCol(c)) {
            WglrGrid->Select(r, c);
            return;
        }
        if (++c > lastCol) {
            c = begin;
            ++r;
        }
    }
    // Past the last row (unusable columns after the cursor on the last row):
    // no row is ever added; the search wraps to the row's first usable cell.
    if (g.Row() != lastRow)
        return;
    for (c = begin; c <= lastCol; ++c) {
        if (usableCol(c)) {
            if (c != g.Col())
                WglrGrid->Select(lastRow, c);
            return;
        }
    }
}

void GridEditWindow::leftwardMove()
{
    Grid &g = *WglrGrid;
    const int begin = layout_.Settings.BeginCol;
    const int c = g.Col();
    WglrGrid->setFocus();
    StoreCellEditor();
    for (int i = c - 1; i >= begin; --i) {
        if (usableCol(i)) {
            WglrGrid->Select(g.Row(), i);
            return;
        }
    }
}

// --- the editors' events ------------------------------------------------------------

bool GridEditWindow::textEditorKey(QKeyEvent *e)
{
    Grid &g = *WglrGrid;
    switch (e->key()) {
    case Qt::Key_F2:
        LookupCell();
        return true;
    case Qt::Key_Escape:
        editorLock_ = true;
        HideCellEditors();
        g.setFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // At the grid's first data row or last row the value is stored and
        // the cursor stays.
        const int to = g.Row() + (e->key() == Qt::Key_Up ? -1 : 1);
        StoreCellEditor();
        g.setFocus();
        if (to >= g.FixedRows() && to < g.Rows())
            g.Select(to, g.Col());
        return true;
    }
    case Qt::Key_Left: {
        const int begin = layout_.Settings.BeginCol;
        if (Ydtext->cursorPosition() != 0 || Ydtext->hasSelectedText())
            return false;
        if (g.Col() <= begin || (g.Col() == begin + 1 && !usableCol(begin)))
            return false;
        leftwardMove();
        return true;
    }
    case Qt::Key_Right: {
        const bool atEnd = Ydtext->cursorPosition() == Ydtext->text().size() && !Ydtext->hasSelectedText();
        const bool allSelected = Ydtext->hasSelectedText() && Ydtext->selectedText() == Ydtext->text();
        if (!atEnd && !allSelected)
            return false;
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    }
    default:
        return false;
    }
}

bool GridEditWindow::comboEditorKey(QKeyEvent *e)
{
    Grid &g = *WglrGrid;
    switch (e->key()) {
    case Qt::Key_Escape:
        editorLock_ = true;
        g.setFocus();
        HideCellEditors();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        StoreCellEditor();
        g.setFocus();
        nextUsableCell();
        return true;
    case Qt::Key_Left: {
        const int begin = layout_.Settings.BeginCol;
        if (g.Col() <= begin || (g.Col() == begin + 1 && !usableCol(begin)))
            return false;
        leftwardMove();
        return true;
    }
    default:
        return false;
    }
}

void GridEditWindow::editorLostFocus(bool combo, Qt::FocusReason reason)
{
    if (editorLock_)
        return;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (combo ? YdCombo->isHidden() : Ydtext->isHidden())
        return;
    StoreCellEditor();
    const int row = editorRow_, col = editorCol_;
    if (QApplication::focusWidget() == WglrGrid) {
        // A click on the grid: the move it makes checks and writes; a click
        // that moves nowhere is caught up once the click has been handled.
        QTimer::singleShot(0, this, [this, combo, row, col] {
            runGuarded([&] {
                if (rowSaved_ || editorOpen() || eventLock_ || editorRow_ != row || editorCol_ != col)
                    return;
                if (combo || CheckGridCell(row, col))
                    SaveGridRow(row);
            });
        });
        return;
    }
    if (combo || CheckGridCell(row, col))
        SaveGridRow(row);
}

bool GridEditWindow::windowKey(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyPress)
        return ke->text() == QLatin1String("'");
    // Ctrl+P takes the path of the print button: the open edit is stored,
    // checked and written first.
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (ke->key() != Qt::Key_P || mods != Qt::ControlModifier || ke->isAutoRepeat())
        return false;
    if (QAction *dy = action(QStringLiteral("dy")); dy && dy->isEnabled() && dy->isVisible())
        runGuarded([this] { runAction(QStringLiteral("dy")); });
    return true;
}

bool GridEditWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        if (windowKey(watched, event))
            return true;
        if (type != QEvent::KeyPress)
            return false;
        bool handled = false;
        if (watched == Ydtext)
            runGuarded([&] { handled = textEditorKey(static_cast<QKeyEvent *>(event)); });
        else if (watched == YdCombo)
            runGuarded([&] { handled = comboEditorKey(static_cast<QKeyEvent *>(event)); });
        return handled;
    }
    if (type == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == Ydtext || watched == YdCombo)
            runGuarded([&] { editorLostFocus(watched == YdCombo, reason); });
        else if (watched == WglrGrid)
            runGuarded([&] { gridLostFocus(reason); });
    }
    return false;
}

} // namespace ly
