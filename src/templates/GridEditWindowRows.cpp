/*
 * Adds, marks, inserts and deletes the rows of an editable grid, keeps its totals and holds its
 * scroll position while an editor is open. A "*" in column 0 tells a row with data from a blank
 * one, and the other steps read that mark from the grid itself. Blank rows follow the marked ones,
 * and the totals row, if there is one, stays last. UpdateColumnTotal adds up a whole column, while
 * UpdateRowTotals passes one changed row to keptTotals_. DeleteRow commits to the database first
 * and takes the row off the grid after.
 */
#include "templates/GridEditWindow.h"

#include "core/FieldChecks.h"
#include "widgets/Grid.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Decimal.h"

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

// A row about to be deleted shows light red (colour 12 of the 16-colour palette).
const QColor kDeletingRowColour(255, 0, 0);
const QString kRowMark = QStringLiteral("*");

} // namespace

// --- rows that come and go ---------------------------------------------------------

bool GridEditWindow::isMarkedRow(int row) const
{
    return isDataRow(row) && WglrGrid->TextMatrix(row, 0) == kRowMark;
}

int GridEditWindow::minimumRows() const
{
    // Negative settings count as 0. With one fixed row, KeepDataRows 10 and AssistantRows 2 the
    // grid keeps at least 1 + 10 + 2 + 1 = 14 rows.
    return WglrGrid->FixedRows() + std::max(0, layout_.Settings.KeepDataRows) +
           std::max(0, layout_.Settings.AssistantRows) + 1;
}

int GridEditWindow::appendBlankRow()
{
    const QScopedValueRollback<bool> lock(eventLock_, true);
    // Blank rows go before a totals row, which stays the grid's last.
    const int totals = totalsRowIndex();
    if (totals < 0)
        return appendGridRow();
    // The blank row takes the totals row's index and pushes it down: with the totals at 9, the new
    // row is 9 and the totals move to 10.
    const int row = WglrGrid->AddItem(QString(), totals);
    if (layout_.Settings.DataRowHeight > 0)
        WglrGrid->setRowHeight(row, layout_.Settings.DataRowHeight);
    return row;
}

void GridEditWindow::MarkRowEdited(int row)
{
    if (!description_.editableRows || !isDataRow(row) || isMarkedRow(row))
        return;
    WglrGrid->setTextMatrix(row, 0, kRowMark);
    // Marking the last row above the assistant rows calls for one more blank: with 14 rows and
    // AssistantRows 2, that is row 11 or any below it.
    if (row >= WglrGrid->Rows() - std::max(0, layout_.Settings.AssistantRows) - 1)
        appendBlankRow();
}

void GridEditWindow::PadGridRows()
{
    Grid &g = *WglrGrid;
    while (g.Rows() < minimumRows())
        appendBlankRow();
    const int assistant = std::max(0, layout_.Settings.AssistantRows);
    // Each added row moves the tested index down by one until it meets an unmarked row. With 14
    // rows, no totals row, AssistantRows 2 and rows 1 to 12 marked, rows 11 and 12 each add a row,
    // and row 13 ends the loop at 16 rows.
    while (isMarkedRow(g.Rows() - assistant - 1))
        appendBlankRow();
}

bool GridEditWindow::IsRowEmpty(int row) const
{
    const Grid &g = *WglrGrid;
    // Only editable columns count, so a row with text in its other columns alone is still empty.
    for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
        if (layout_.col(c).Flags.Edit_Flag && !g.TextMatrix(row, c).trimmed().isEmpty())
            return false;
    return true;
}

bool GridEditWindow::removeEmptyLastRow(int row)
{
    Grid &g = *WglrGrid;
    if (!IsRowEmpty(row) || row + 1 >= g.Rows() || isMarkedRow(row + 1))
        return false;
    removeGridRow(row);
    rowSaved_ = true;
    pendingRow_ = -1;
    if (g.Rows() < minimumRows())
        appendBlankRow();
    removedRow_ = row;
    return true;
}

void GridEditWindow::SnapToFirstEmptyRow()
{
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (!isDataRow(row) || isMarkedRow(row))
        return;
    // Blank rows are filled from the top, without gaps.
    int target = g.Rows() - 1;
    // The current row is unmarked itself, so the search ends there at the latest: with rows 1 to 4
    // marked, a cursor on row 9 goes to row 5.
    for (int r = g.FixedRows(); r < g.Rows(); ++r)
        if (!isMarkedRow(r)) {
            target = r;
            break;
        }
    if (target != row)
        moveTo(target, g.Col());
}

void GridEditWindow::AddRow()
{
    if (!description_.editableRows || !CanEditGrid() || editorOpen() || !FinishCellEdit())
        return;
    Grid &g = *WglrGrid;
    const int row = g.Row();
    if (!isDataRow(row) || row == g.Rows() - 1)
        return;
    {
        const QScopedValueRollback<bool> lock(eventLock_, true);
        // The former current row is now row + 1, which is why the mark is looked up there. A
        // surplus blank row is taken from the end, above the totals row if that holds the last
        // place.
        g.AddItem(QString(), row);
        if (layout_.Settings.DataRowHeight > 0)
            g.setRowHeight(row, layout_.Settings.DataRowHeight);
        if (editorRow_ >= row)
            ++editorRow_;
        // Data rows stay together: a row inserted among them holds data too;
        // among the blank rows the grid keeps its count.
        if (isMarkedRow(row + 1))
            g.setTextMatrix(row, 0, kRowMark);
        else
            g.RemoveItem(g.Rows() - (totalsRowIndex() >= 0 ? 2 : 1));
        g.Select(row, g.Col());
    }
    ScrollRowIntoView();
    ScrollColIntoView();
    // The new row is written (or refused for its required cells) when it is left.
    rowSaved_ = false;
    pendingRow_ = row;
}

void GridEditWindow::DeleteRow()
{
    if (!description_.editableRows || !CanEditGrid())
        return;
    Grid &g = *WglrGrid;
    const int row = g.Row(), col = g.Col();
    if (!isMarkedRow(row))
        return; // blank rows are not deleted
    const QScopedValueRollback<bool> events(eventLock_, true);
    const bool hadEditor = editorOpen();
    if (hadEditor)
        StoreCellEditor();
    ScrollRowIntoView();
    moveTo(row, 0);
    const int begin = std::max(0, layout_.Settings.BeginCol);
    auto paint = [&](const QColor &colour) {
        for (int c = begin; c < g.Cols(); ++c)
            g.setCellBackColor(row, c, colour);
    };
    if (layout_.Settings.DeleteRowAsk_Flag) {
        paint(kDeletingRowColour);
        if (ShowMsg(deleteQuestion(), MsgOkCancel, IconQuestion) != ResultOk) {
            paint(QColor());
            moveTo(row, col);
            if (hadEditor)
                ShowCellEditor();
            return;
        }
    }
    Connection &conn = Session::current().DataConnect();
    QString gone;
    // RowAlreadyGone is caught inside the transaction, so the commit still runs and the row leaves
    // the grid, its message shown last. A DbError or RowWriteRefused returns before the grid loses
    // the row, with the colour and cursor put back.
    try {
        Transaction t(conn);
        try {
            deleteRow(conn, row);
        } catch (const RowAlreadyGone &already) {
            gone = already.message;
        }
        t.commit();
    } catch (const DbError &) {
        paint(QColor());
        moveTo(row, col);
        ShowMsg(deleteFailedMessage(), MsgOk, IconStop);
        return;
    } catch (const RowWriteRefused &refused) {
        paint(QColor());
        moveTo(row, col);
        ShowMsg(refused.message, MsgOk, IconStop);
        return;
    }
    removeGridRow(row);
    rowSaved_ = true;
    pendingRow_ = -1;
    if (g.Rows() < minimumRows())
        appendBlankRow();
    if (description_.totalsRow)
        for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
            UpdateColumnTotal(c);
    // The cursor keeps its index and so lands on the row that moved up, or on the new last row.
    moveTo(std::min(row, g.Rows() - 1), col);
    if (!gone.isEmpty())
        ShowMsg(gone, MsgOk, IconInformation);
}

void GridEditWindow::UpdateColumnTotal(int col)
{
    const int totals = totalsRowIndex();
    if (totals < 0 || col < 0 || col >= WglrGrid->Cols() || !layout_.col(col).Flags.ColSum_Flag)
        return;
    showTotal(col, KeptGridTotals::columnTotal(totalsShape(), col));
}

// Needs a totals row to write to: UpdateColumnTotal checks for one, and without one totalsShape
// lists no columns, so its show is not called.
void GridEditWindow::showTotal(int col, const std::optional<Decimal> &sum)
{
    // No total rather than a wrong one: only cells left as refused can add
    // up beyond the decimal.
    const bool blank = !sum || (sum->isZero() && layout_.col(col).Flags.Zero_Empty_Flag);
    WglrGrid->setTextMatrix(totalsRowIndex(), col, blank ? QString() : sum->toString());
}

GridTotalsShape GridEditWindow::totalsShape()
{
    GridTotalsShape shape;
    const int totals = totalsRowIndex();
    if (totals < 0)
        return shape;
    for (int c = std::max(0, layout_.Settings.BeginCol); c < WglrGrid->Cols(); ++c)
        if (layout_.col(c).Flags.ColSum_Flag)
            shape.cols.push_back(c);
    shape.firstRow = WglrGrid->FixedRows();
    shape.endRow = totals;
    // figure and show work on the grid's texts at the time they are called. They hold this
    // window's pointer, so a shape must not outlive the window.
    shape.figure = [this](int row, int col) { return leadingDecimal(WglrGrid->TextMatrix(row, col).trimmed()); };
    shape.show = [this](int col, const std::optional<Decimal> &sum) { showTotal(col, sum); };
    return shape;
}

void GridEditWindow::UpdateRowTotals(int row) { keptTotals_.rowChanged(*WglrGrid, row, totalsShape()); }

// --- scrolling -------------------------------------------------------------------

void GridEditWindow::ScrollRowIntoView()
{
    Grid &g = *WglrGrid;
    if (!isDataRow(g.Row()))
        return;
    int fixedHeight = 0;
    for (int r = 0; r < g.FixedRows(); ++r)
        fixedHeight += g.RowHeight(r);
    scrollCurrentRowIntoView(g, g.Height(), g.RowHeight(g.Row()),
                             layout_.Settings.AssistantRows * layout_.Settings.DataRowHeight, fixedHeight);
}

void GridEditWindow::ScrollColIntoView()
{
    scrollCurrentColIntoView(*WglrGrid, WglrGrid->Width(), layout_.Settings.BeginCol);
}

void GridEditWindow::gridScrolled()
{
    if (!editorOpen() || scrollGuard_)
        return;
    // Setting the position back can raise a further scroll event; the guard makes that one return
    // at once instead of recursing.
    const QScopedValueRollback<bool> guard(scrollGuard_, true);
    WglrGrid->setTopRow(savedTopRow_);
    WglrGrid->setLeftCol(savedLeftCol_);
}

} // namespace ly
