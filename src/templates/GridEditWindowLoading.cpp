/*
 * Fills the edit grid and keeps the edit state in step with the rows shown. loadWindow reads the
 * page settings and the layout, resets that state and loads the records unless the window has a
 * query kind; Sub_Query finishes the edit in progress and then loads again. Both go through
 * LoadRecords, which empties the grid, has loadRows fill it, adds the totals row and pads with
 * blank rows, in that order. pendingRow_ and editorRow_ are row indices, and removeGridRow shifts
 * them when a row goes.
 */
#include "templates/GridEditWindow.h"

#include "core/OperatorReads.h"

#include "widgets/ComboLists.h"
#include "core/FieldChecks.h"
#include "core/SetUpRows.h"
#include "widgets/Grid.h"
#include "templates/GridWindowParts.h"
#include "templates/QueryDialog.h"
#include "widgets/WindowRegistry.h"
#include "core/Session.h"
#include "widgets/Twips.h"
#include "db/Connection.h"
#include "print/PageSetupWindow.h"

#include <QAbstractItemView>
#include <QAction>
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

#include <utility>

namespace ly {

namespace {

constexpr int kMarkColumnWidth = 250; // twips

} // namespace

// --- loading -----------------------------------------------------------------

void GridEditWindow::loadWindow()
{
    setUp_.begin();
    // An exception on the way leaves the status at "1", and CanEditGrid refuses edits while it
    // reads so.
    Lab_OperStatus->setText(QStringLiteral("1"));
    if (!pageSetup_)
        pageSetup_ = new DY_Dyymsz(description_.reportCode, this);
    else
        pageSetup_->LoadPageSettings();
    requireSetUpRows(LoadGridFormat(*WglrGrid, description_.gridCode, layout_), QStringLiteral("Xt_Grid"),
                     description_.gridCode);
    if (description_.editableRows && WglrGrid->Cols() > 0 && layout_.Settings.BeginCol > 0) {
        // Column 0 shows the rows' marks.
        WglrGrid->setColHidden(0, false);
        WglrGrid->setColWidth(0, kMarkColumnWidth);
        WglrGrid->setColAlignment(0, AlignCenterCenter);
    }
    editorRow_ = editorCol_ = 0;
    savedTopRow_ = savedLeftCol_ = 0;
    oldCellText_.clear();
    rowSaved_ = cellChecked_ = true;
    pendingRow_ = -1;
    eventLock_ = editorLock_ = changeLock_ = scrollGuard_ = false;
    HideCellEditors();
    editorLock_ = false;
    if (description_.queryKind.isEmpty())
        LoadRecords(); // a query list stays empty until its first query
    setUp_.markWhole();
    Lab_OperStatus->setText(QStringLiteral("2"));
    // The cursor starts on the first data cell, as the grid's focus would put it.
    Grid &g = *WglrGrid;
    // With one fixed row, two fixed columns, eight columns in all and BeginCol 0, the cursor goes
    // to row 1, column 2.
    if (g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), std::clamp(layout_.Settings.BeginCol, g.FixedCols(), std::max(0, g.Cols() - 1)));
}

void GridEditWindow::LoadRecords()
{
    const QScopedValueRollback<bool> lock(eventLock_, true);
    Grid &g = *WglrGrid;
    g.setRedraw(false);
    g.setRows(g.FixedRows());
    try {
        // The rows of his range (a customer's price, a customer's plan),
        // whatever the copy reads.
        Connection &conn = Session::current().DataConnect();
        // A named local, so that it lives until loadRows has returned; a temporary would end on
        // this line.
        const ReadsWithinRange ranged(conn, sessionRange());
        loadRows(conn);
    } catch (...) {
        // Redraw is turned back on before the exception goes on, or the grid would stay frozen.
        g.setRedraw(true);
        throw;
    }
    // The totals row is added after the records, since isTotalsRow knows it only as the last row,
    // and before the padding, which inserts its blank rows above it.
    if (description_.totalsRow) {
        totalsRowAdded(appendGridRow());
        for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
            UpdateColumnTotal(c);
    }
    g.setRedraw(true);
    if (description_.editableRows)
        PadGridRows();
}

bool GridEditWindow::Sub_Query()
{
    // A query is run only on a layout read whole: a window whose opening
    // could not read it offers nothing until it is opened again.
    if (!loaded_) {
        loaded_ = true;
        if (!openWindow())
            return false;
    }
    if (!setUp_.whole())
        return false;
    {
        const QScopedValueRollback<bool> editor(editorLock_, true);
        const QScopedValueRollback<bool> events(eventLock_, true);
        if (editorOpen())
            StoreCellEditor();
        // The edit in progress is finished first: its cell checked and a
        // change still pending written to its own row before the rows go.
        if (!CheckGridCell(editorRow_, editorCol_))
            return false;
        if (!rowSaved_ && !SaveGridRow(pendingRow_))
            return false;
    }
    // The old rows are about to go, so no index into them may survive. LoadRecords takes the event
    // lock again for itself.
    rowSaved_ = cellChecked_ = true;
    pendingRow_ = -1;
    editorRow_ = editorCol_ = 0;
    LoadRecords();
    Grid &g = *WglrGrid;
    if (g.Rows() > g.FixedRows())
        moveTo(g.FixedRows(), std::clamp(layout_.Settings.BeginCol, g.FixedCols(), std::max(0, g.Cols() - 1)));
    return true;
}

void GridEditWindow::showQueryDialog()
{
    if (description_.queryKind.isEmpty() || !WindowRegistry::hasCurrent())
        return;
    WindowRegistry &reg = WindowRegistry::current();
    reg.showModal(description_.queryKind, reg.prepare(description_.queryKind));
}

void GridEditWindow::cellChanged(int, int) {}

// This body writes nothing, so with it DeleteRow commits an empty transaction and only takes the
// row off the grid.
void GridEditWindow::deleteRow(Connection &, int) {}

// LoadRecords calls this with the new row's index before the column totals are written, so a text
// put in a summed data column is overwritten.
void GridEditWindow::totalsRowAdded(int) {}

void GridEditWindow::rowWritten(int) {}

bool GridEditWindow::deleteKey(int)
{
    return false;
}

void GridEditWindow::gridMenu(const QPoint &) {}

int GridEditWindow::appendGridRow()
{
    const int row = WglrGrid->AddItem();
    if (layout_.Settings.DataRowHeight > 0)
        WglrGrid->setRowHeight(row, layout_.Settings.DataRowHeight);
    return row;
}

void GridEditWindow::removeGridRow(int row)
{
    if (!isDataRow(row))
        return;
    const QScopedValueRollback<bool> lock(eventLock_, true);
    if (editorOpen() && editorRow_ == row)
        HideCellEditors();
    // A change still pending for the removed row is dropped with it, while one for a lower row
    // moves up: removing row 5 turns a pending row 7 into 6.
    if (!rowSaved_ && pendingRow_ == row) {
        rowSaved_ = true;
        pendingRow_ = -1;
    } else if (!rowSaved_ && pendingRow_ > row) {
        --pendingRow_;
    }
    if (editorRow_ == row)
        cellChecked_ = true;
    else if (editorRow_ > row)
        --editorRow_;
    WglrGrid->RemoveItem(row);
}

int GridEditWindow::colOf(QStringView key) const
{
    return layout_.ColOf(key);
}

QString GridEditWindow::cell(int row, QStringView key) const
{
    // An unknown key reads as an empty text, so a caller cannot tell a missing column from an
    // empty cell; setCell ignores such a key.
    const int c = colOf(key);
    return c < 0 ? QString() : WglrGrid->TextMatrix(row, c);
}

void GridEditWindow::setCell(int row, QStringView key, const QString &text)
{
    const int c = colOf(key);
    if (c >= 0)
        WglrGrid->setTextMatrix(row, c, text);
}

// --- columns and rows ----------------------------------------------------------

bool GridEditWindow::isDataRow(int row) const
{
    return row >= WglrGrid->FixedRows() && row < WglrGrid->Rows();
}

bool GridEditWindow::isTotalsRow(int row) const
{
    // The isDataRow test matters on a grid of fixed rows alone: with one fixed row and no other,
    // row 0 is the last but is not taken for the totals.
    return description_.totalsRow && row == WglrGrid->Rows() - 1 && isDataRow(row);
}

int GridEditWindow::totalsRowIndex() const
{
    const int last = WglrGrid->Rows() - 1;
    return isTotalsRow(last) ? last : -1;
}

bool GridEditWindow::usableCol(int col) const
{
    return col >= 0 && col < WglrGrid->Cols() && layout_.col(col).Flags.Edit_Flag && !WglrGrid->ColHidden(col);
}

bool GridEditWindow::CanEditGrid() const
{
    return Lab_OperStatus->text().trimmed() != QLatin1String("1") && gridEditable();
}

bool GridEditWindow::canEditRow(int) const
{
    return true;
}

std::optional<QString> GridEditWindow::cellRule(int, int)
{
    return std::nullopt;
}

std::optional<RowRuleFailure> GridEditWindow::rowRule(int)
{
    return std::nullopt;
}

bool GridEditWindow::rowHoldsData(int) const
{
    return true;
}

StoredQuery GridEditWindow::lookupQuery(int) const
{
    return {};
}

bool GridEditWindow::editorOpen() const
{
    // isHidden asks for the editor's own state, so an open editor still counts as open while its
    // window is not on screen.
    return !Ydtext->isHidden() || !YdCombo->isHidden();
}

void GridEditWindow::moveTo(int row, int col)
{
    // The rollback restores the former value, so a call from a step that already holds the lock
    // does not release it.
    const QScopedValueRollback<bool> lock(eventLock_, true);
    WglrGrid->Select(row, col);
}

} // namespace ly
