/*
 * Lays a text box, a lookup button or a drop-down list over the current cell of a grid and puts
 * the entered text back into that cell. openCurrentCell chooses the editor from the column's
 * layout flags and places it; store writes the text, hides the editors and applies the stamp and
 * zero rules. Keys, the button's mouse press and the loss of focus arrive through eventFilter. The
 * flag cancel_ ties these together: while it is set, store does nothing, so hiding an editor or
 * opening a lookup cannot write a cell by way of the focus change.
 */
#include "crm/CustomerGridEditors.h"

#include "core/CodeLookup.h"
#include "core/FieldChecks.h"
#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "sales/platform/PlatformStamp.h"
#include "widgets/ActionGuard.h"
#include "widgets/ComboLists.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"
#include "widgets/Twips.h"
#include "widgets/TypedField.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>

#include <algorithm>

namespace ly {

namespace {

// Used for columns whose layout gives no text length.
constexpr int kMaxEditorLength = 3000;

int px(int twips) { return twipsToPixels(twips); }

} // namespace

// The grid is this object's parent and deletes it; the editors themselves belong to the container,
// or to the grid's parent when none is given.
CustomerGridEditors::CustomerGridEditors(Grid *grid, const GridLayout *layout, QWidget *container)
    : QObject(grid), grid_(grid), layout_(layout), container_(container ? container : grid->parentWidget())
{
    Ydtext = new QLineEdit(container_);
    Ydtext->setObjectName(QStringLiteral("Ydtext"));
    Ydcommand = new QToolButton(container_);
    Ydcommand->setObjectName(QStringLiteral("Ydcommand"));
    Ydcommand->setText(QStringLiteral("..."));
    // Were the button to take the focus, the text box would lose it, and that stores the text and
    // hides the button before its lookup could start.
    Ydcommand->setFocusPolicy(Qt::NoFocus);
    YdCombo = new QComboBox(container_);
    YdCombo->setObjectName(QStringLiteral("YdCombo"));
    YdText2 = new QLineEdit(container_);
    YdText2->setObjectName(QStringLiteral("YdText2"));
    filter_ = attachDataType(Ydtext, 0);
    // A value pasted into a cell is taken as it stands or not at all.
    filter_->keepEditsAsTheyStand(true);
    // Hidden explicitly because editorOpen, store and lookup ask isHidden() to learn which editor
    // is in use.
    for (QWidget *w : {static_cast<QWidget *>(Ydtext), static_cast<QWidget *>(Ydcommand),
                       static_cast<QWidget *>(YdCombo), static_cast<QWidget *>(YdText2)})
        w->hide();
    Ydtext->installEventFilter(this);
    YdCombo->installEventFilter(this);
    Ydcommand->installEventFilter(this);
    connect(grid_, &Grid::DblClick, this, [this] { runGuarded([this] { openCurrentCell(); }); });
    // A choice in the drop-down goes into the cell at once.
    connect(YdCombo, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // The signal comes from a choice by the user, not from filling the list in code.
        if (!cancel_ && !YdCombo->isHidden())
            runGuarded([this] { commitAndFocusGrid(); });
    });
}

CustomerGridEditors::~CustomerGridEditors() = default;

bool CustomerGridEditors::editorOpen() const
{
    // isHidden() tells whether the editor itself was hidden; isVisible() would also be false while
    // the window around it is not shown.
    return !Ydtext->isHidden() || !YdCombo->isHidden();
}

bool CustomerGridEditors::isDataRow(int row) const
{
    return row >= grid_->FixedRows() && row < grid_->Rows();
}

bool CustomerGridEditors::isOpenCol(int col) const
{
    return col >= 0 && col < grid_->Cols() && layout_->col(col).Flags.Edit_Flag && !grid_->ColHidden(col);
}

void CustomerGridEditors::hideEditors()
{
    // Must be set before the hide() calls: hiding the focused editor sends it a FocusOut, whose
    // handler calls store(). With the flag set that call returns, so Escape leaves the cell as it
    // was.
    cancel_ = true;
    Ydtext->hide();
    Ydcommand->hide();
    YdCombo->hide();
    YdText2->hide();
}

void CustomerGridEditors::scrollIntoView()
{
    Grid &g = *grid_;
    if (isDataRow(g.Row()))
        scrollCurrentRowIntoView(g, g.Height(), g.RowHeight(g.Row()), 0, g.RowHeight(0) * g.FixedRows());
    scrollCurrentColIntoView(g, g.Width(), std::max(0, layout_->Settings.BeginCol));
}

void CustomerGridEditors::openCurrentCell()
{
    Grid &g = *grid_;
    // Scrolls before the cell is measured, since the editor's place is computed from where the
    // cell stands afterwards.
    scrollIntoView();
    hideEditors();
    // The cell is remembered because the grid's current cell may change before the text is stored.
    // It is set even when no editor opens for the column.
    editRow_ = g.Row();
    editCol_ = g.Col();
    const GridColumn &col = layout_->col(editCol_);
    if (!col.Flags.Edit_Flag || !isDataRow(editRow_))
        return;
    // The cell's position is relative to the grid and in twips, the editors' relative to the
    // container and in pixels; hence the origin and px().
    const QPoint origin = g.mapTo(container_, QPoint(0, 0));
    const int left = origin.x() + px(g.CellLeftOf(editRow_, editCol_) + 30);
    const int top = origin.y() + px(g.CellTopOf(editRow_, editCol_) + 30);
    // At least 10 pixels, so an editor stays visible over a very narrow column.
    const int width = std::max(10, px(g.ColWidth(editCol_) - 15));
    const int height = std::max(10, px(g.RowHeight(editRow_) - 15));
    const QString cellText = g.TextMatrix(editRow_, editCol_).trimmed();
    if (col.Flags.Combo_Flag) {
        // A drop-down needs its own minimum height and may stand taller than the row.
        YdCombo->setGeometry(left, top, width, std::max(YdCombo->sizeHint().height(), height));
        {
            const QScopedValueRollback<bool> loading(loading_, true);
            FillComboList(Session::current().DataConnect(), *YdCombo, col.Texts.Combo_Code, cellText, false);
        }
        YdCombo->show();
        YdCombo->raise();
        YdCombo->setFocus();
    } else {
        if (col.Flags.Help_Flag) {
            // A square over the right end of the text box: with a width of 100 and a height of 18,
            // it begins 82 pixels from the left edge. The box keeps its full width below it, so
            // the button is raised after the box.
            const int side = std::max(10, height);
            Ydcommand->setGeometry(left + width - side, top, side, side);
        }
        Ydtext->setGeometry(left, top, width, height);
        filter_->setMaxLength(col.Specs.Text_Length > 0 ? col.Specs.Text_Length : kMaxEditorLength);
        {
            const QScopedValueRollback<bool> loading(loading_, true);
            filter_->setDataType(col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length);
            Ydtext->setText(cellText);
            // With the caret at the end, Right goes on to the next open cell at once, while Left
            // first walks back through the text.
            Ydtext->setCursorPosition(int(cellText.size()));
        }
        Ydtext->show();
        Ydtext->raise();
        if (col.Flags.Help_Flag) {
            Ydcommand->show();
            Ydcommand->raise();
        }
        Ydtext->setFocus();
    }
    // Cleared last: until the editor is placed, filled and focused, a change of focus stores
    // nothing.
    cancel_ = false;
    loading_ = false;
}

void CustomerGridEditors::writeCell(const QString &text)
{
    // Writes to the remembered cell, not to the grid's current one.
    grid_->setTextMatrix(editRow_, editCol_, text.trimmed());
}

void CustomerGridEditors::store()
{
    // Makes repeated calls harmless: after the first store the editors are hidden and the flag is
    // set, so a FocusOut that follows ends here.
    if (cancel_)
        return;
    if (!YdCombo->isHidden())
        writeCell(YdCombo->currentText());
    else if (!Ydtext->isHidden())
        writeCell(Ydtext->text());
    else
        return;
    // Hiding leaves editRow_ and editCol_ as they are; the two steps below still need them.
    hideEditors();
    // The stamp runs on the text as stored; a zero is blanked only afterwards.
    stampEditedRow(*grid_, *layout_, editRow_, editCol_);
    applyZeroRule();
}

void CustomerGridEditors::applyZeroRule()
{
    if (layout_->col(editCol_).Flags.Zero_Empty_Flag && isZeroNumberText(grid_->TextMatrix(editRow_, editCol_).trimmed()))
        grid_->setTextMatrix(editRow_, editCol_, QString());
}

void CustomerGridEditors::cancel()
{
    hideEditors();
    grid_->setFocus();
}

void CustomerGridEditors::commitAndFocusGrid()
{
    store();
    grid_->setFocus();
}

void CustomerGridEditors::lookup()
{
    // The button is shown only for an open text editor of a lookup column, so this covers F2
    // elsewhere.
    if (Ydcommand->isHidden())
        return;
    const GridColumn &col = layout_->col(editCol_);
    LookupResult chosen;
    {
        // The lookup window takes the focus from the text box; without the flag that could store
        // the text and close the editor while the operator is still choosing. The old value
        // returns at the end of the block.
        const QScopedValueRollback<bool> lock(cancel_, true);
        chosen = OpenFieldLookup(lookupKindOf(col.Specs.Help_Type), col.Texts.Help_Code, Ydtext->text().trimmed());
    }
    // The choice goes into the text box, not the cell, and can still be edited or given up with
    // Escape. A non-zero HelpReturnValue takes the name, 0 the code.
    if (chosen.chosen())
        Ydtext->setText(col.Specs.HelpReturnValue != 0 ? chosen.name : chosen.code);
    if (!Ydtext->isHidden())
        Ydtext->setFocus();
}

void CustomerGridEditors::moveToNextOpenCell()
{
    Grid &g = *grid_;
    const int lastRow = g.Rows() - 1;
    const int lastCol = g.Cols() - 1;
    const int begin = std::max(0, layout_->Settings.BeginCol);
    int r = g.Row();
    int c = g.Col() + 1;
    // From the last column the search goes on at the first scrolling column of the next row; on
    // the last row it begins again at the left of that row.
    if (g.Col() >= lastCol) {
        c = begin;
        if (r < lastRow)
            ++r;
    }
    // The first row is searched from c, later rows from `begin`. With columns 2 and 5 open, the
    // step from row 3, column 5 leads to row 4, column 2.
    for (; r <= lastRow; ++r, c = begin)
        for (; c <= lastCol; ++c)
            if (isOpenCol(c)) {
                g.Select(r, c);
                return;
            }
    // Past the last row: the selection stays.
}

bool CustomerGridEditors::moveToPreviousOpenCell()
{
    Grid &g = *grid_;
    const int begin = std::max(0, layout_->Settings.BeginCol);
    const int col = g.Col();
    // Decided before anything is stored: on false the editor stays open and the key moves its
    // caret.
    if (col <= begin || (col == begin + 1 && !isOpenCol(begin)))
        return false;
    // Stores first, then moves. From here the answer is true even if no open cell is found, since
    // the editor has been closed.
    commitAndFocusGrid();
    for (int c = col - 1; c >= begin; --c) {
        if (isOpenCol(c) || c == begin) {
            g.Select(g.Row(), c);
            return true;
        }
        // With `begin` at 2 and only column 6 open, the search from 6 passes 5 and 4 and ends at
        // 3, leaving the selection on 6.
        if (c == begin + 1 && !isOpenCol(begin))
            return true; // nothing open to the left
    }
    return true;
}

bool CustomerGridEditors::textKey(QKeyEvent *e)
{
    Grid &g = *grid_;
    switch (e->key()) {
    case Qt::Key_F2:
        // In a column without lookup the key is left to the text box.
        if (Ydcommand->isHidden())
            return false;
        lookup();
        return true;
    case Qt::Key_Up:
        // Stores and closes even on the first row, where the selection then stays.
        commitAndFocusGrid();
        if (g.Row() > g.FixedRows())
            g.Select(g.Row() - 1, g.Col());
        return true;
    case Qt::Key_Down:
        commitAndFocusGrid();
        if (g.Row() < g.Rows() - 1)
            g.Select(g.Row() + 1, g.Col());
        return true;
    case Qt::Key_Left:
        // Inside the text, Left is an ordinary caret key.
        if (Ydtext->cursorPosition() != 0)
            return false;
        return moveToPreviousOpenCell();
    case Qt::Key_Right: {
        // Right leaves the cell from the end of the text or with the whole text selected;
        // otherwise it moves the caret. An empty text counts as its end.
        const bool atEnd = Ydtext->cursorPosition() == Ydtext->text().size() && !Ydtext->hasSelectedText();
        const bool allSelected = Ydtext->hasSelectedText() && Ydtext->selectedText() == Ydtext->text();
        if (!atEnd && !allSelected)
            return false;
        commitAndFocusGrid();
        moveToNextOpenCell();
        return true;
    }
    default:
        // Escape and Enter do for a text what they do for a list.
        return comboKey(e);
    }
}

bool CustomerGridEditors::comboKey(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitAndFocusGrid();
        moveToNextOpenCell();
        return true;
    default:
        // Other keys, the arrows among them, stay with the editor, so Up and Down move through a
        // drop-down's entries.
        return false;
    }
}

bool CustomerGridEditors::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == Ydtext || watched == YdCombo)) {
        bool handled = false;
        auto *ke = static_cast<QKeyEvent *>(event);
        runGuarded([&] { handled = watched == Ydtext ? textKey(ke) : comboKey(ke); });
        return handled;
    }
    // Acts on the press and consumes it, so the button does not go through a click of its own.
    if (type == QEvent::MouseButtonPress && watched == Ydcommand) {
        runGuarded([this] { lookup(); });
        return true;
    }
    if (type == QEvent::FocusOut && (watched == Ydtext || watched == YdCombo)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A popup (the drop-down's own list) or another window taking the
        // focus leaves the editor open.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            runGuarded([this] { store(); });
    }
    // A FocusOut is passed on after storing, because the editor must also handle its own loss of
    // focus.
    return false;
}

} // namespace ly
