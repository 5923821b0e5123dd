// The entry grid's keys and focus: what the grid, the text editor and the
// drop-down do with a key, and what leaving an editor stores.
#include "templates/DocumentEntryGrid.h"
#include "core/InputFilters.h"
#include "widgets/ActionGuard.h"
#include "widgets/LineEditFilters.h"
#include "widgets/TypedField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

namespace ly {

namespace {

// A focus change that is no leaving by the operator: another window (a
// message, a lookup) or a menu took the focus for a while.
bool isPassingFocus(const QFocusEvent *event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

} // namespace

void EntryGrid::onGridKeyDown(int &key, Qt::KeyboardModifiers mods)
{
    if (!keysNow())
        return;
    if (key == Qt::Key_V && (mods & Qt::ControlModifier)) {
        if (pasteOnClosedCell())
            key = 0;
        return;
    }
    switch (key) {
    case Qt::Key_F2:
        key = 0;
        ShowCellEditor();
        LookupCell();
        break;
    case Qt::Key_Delete:
        key = 0;
        DeleteRow();
        break;
    case Qt::Key_Insert:
        key = 0;
        AddRow();
        break;
    default:
        break;
    }
}

void EntryGrid::onGridKeyPress(KeyCode &key)
{
    if (!canEditNow())
        return;
    if (key == 13) {
        key = 0;
        MoveForward();
        return;
    }
    if (key > 32) {
        const int row = WglrGrid->Row(), col = WglrGrid->Col();
        const GridColumn &gc = layout.col(col);
        if (!isDataRow(row) || !gc.Flags.Edit_Flag)
            return;
        const KeyCode typed = key;
        key = 0;
        if (gc.Flags.Combo_Flag) {
            ShowCellEditor();
            return;
        }
        KeyCode k = typed;
        FilterKeyByType(FieldState{}, gc.Specs.Text_Data_Type, k);
        if (k == 0)
            return;
        MarkRowEdited(row);
        ShowCellEditor();
        if (Ydtext->isHidden())
            return;
        // Typing on a cell replaces its text: the key goes into the emptied editor.
        const QScopedValueRollback<bool> g(Bl_EditorGuard, true);
        {
            const QScopedValueRollback<bool> loading(Bl_EditorLoading, true);
            Ydtext->clear();
        }
        const char32_t ch = k;
        Ydtext->insert(QString::fromUcs4(&ch, 1));
        return;
    }
    key = 0;
    ShowCellEditor();
}

void EntryGrid::onGridFocusIn()
{
    const QScopedValueRollback<bool> g(Bl_GridGuard, true);
    Grid &grid = *WglrGrid;
    if (grid.Row() < grid.FixedRows() && grid.Rows() > grid.FixedRows())
        grid.Select(grid.FixedRows(), grid.Col());
    if (grid.Col() < beginCol())
        grid.Select(grid.Row(), beginCol());
}

void EntryGrid::onGridFocusOut()
{
    if (Bl_GridGuard || editorVisible())
        return;
    // Parking on the header cell is a move of the operator: the line left
    // behind gets its checks.
    WglrGrid->Select(0, 0);
}

void EntryGrid::dropEditor()
{
    // Esc: the editor goes without storing, the grid keeps the focus.
    Bl_EditorGuard = true;
    HideCellEditors();
    WglrGrid->setFocus(Qt::OtherFocusReason);
}

void EntryGrid::storeAndMoveForward()
{
    focusGridQuietly();
    StoreCellEditor();
    MoveForward();
}

bool EntryGrid::onTextKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        LookupCell();
        return true;
    case Qt::Key_Escape:
        dropEditor();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        storeAndMoveForward();
        return true;
    case Qt::Key_Up:
        focusGridQuietly();
        StoreCellEditor();
        if (WglrGrid->Row() > WglrGrid->FixedRows())
            WglrGrid->setRow(WglrGrid->Row() - 1);
        return true;
    case Qt::Key_Down:
        focusGridQuietly();
        StoreCellEditor();
        if (WglrGrid->Row() < WglrGrid->Rows() - 1)
            WglrGrid->setRow(WglrGrid->Row() + 1);
        return true;
    case Qt::Key_Left:
        if (Ydtext->cursorPosition() != 0)
            return false;
        return moveLeft();
    case Qt::Key_Right: {
        const QString text = Ydtext->text();
        const bool atEnd = Ydtext->cursorPosition() == text.size();
        const bool allSelected = !text.isEmpty() && Ydtext->selectedText() == text;
        if (!atEnd && !allSelected)
            return false;
        storeAndMoveForward();
        return true;
    }
    default:
        break;
    }
    if (const auto typed = typedKey(*event)) {
        // The editing keys work as the editor's menu does; what a paste
        // brings is judged as the text changes (onTextChanged).
        if (*typed < 32 && *typed != KeyBackspace)
            return false;
        KeyCode k = *typed;
        FilterKeyByType(fieldStateOf(*Ydtext), layout.col(Lng_EditCol).Specs.Text_Data_Type, k);
        if (k == 0 || !editorTakesKey(k))
            return true;
        MarkRowEdited(Lng_EditRow);
    }
    return false;
}

bool EntryGrid::onComboKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        dropEditor();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
        storeAndMoveForward();
        return true;
    case Qt::Key_Left:
        return moveLeft();
    default:
        return false;
    }
}

void EntryGrid::onEditorFocusOut(bool combo, bool byClick)
{
    refusedByClick_ = false;
    if (Bl_EditorGuard)
        return;
    const int row = Lng_EditRow, col = Lng_EditCol;
    StoreCellEditor();
    const bool passed = combo ? CheckCellRequired(row) : CheckGridCell(row, col) && CheckCellRequired(row);
    refusedByClick_ = byClick && !passed;
}

bool EntryGrid::eventFilter(QObject *watched, QEvent *event)
{
    bool swallow = false;
    const QEvent::Type type = event->type();
    if (watched == WglrGrid->viewport() && type == QEvent::Resize) {
        if (!HjGrid->isHidden())
            placeTotals();
        return false;
    }
    if (type == QEvent::FocusIn && watched == WglrGrid) {
        runGuarded([this] { onGridFocusIn(); });
    } else if (type == QEvent::FocusOut && !isPassingFocus(static_cast<QFocusEvent *>(event))) {
        const QWidget *to = QApplication::focusWidget();
        const bool byClick = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason &&
                             (to == WglrGrid || to == WglrGrid->viewport());
        if (watched == WglrGrid)
            runGuarded([this] { onGridFocusOut(); });
        else if (watched == Ydtext)
            runGuarded([this, byClick] { onEditorFocusOut(false, byClick); });
        else if (watched == YdCombo)
            runGuarded([this, byClick] { onEditorFocusOut(true, byClick); });
    } else if (type == QEvent::MouseButtonPress && watched == WglrGrid->viewport() && refusedByClick_) {
        // The press that took the focus is the one to hold back; once it is
        // handled, later moves are the operator's own again.
        QTimer::singleShot(0, this, [this] { refusedByClick_ = false; });
    } else if (type == QEvent::KeyPress && (watched == Ydtext || watched == YdCombo)) {
        auto *ke = static_cast<QKeyEvent *>(event);
        runGuarded([&] { swallow = watched == Ydtext ? onTextKey(ke) : onComboKey(ke); });
    }
    return swallow;
}

} // namespace ly
