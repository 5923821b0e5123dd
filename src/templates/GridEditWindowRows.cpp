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
    if (row >= WglrGrid->Rows() - std::max(0, layout_.Settings.AssistantRows) - 1)
        appendBlankRow();
}

void GridEditWindow::PadGridRows()
{
    Grid &g = *WglrGrid;
    while (g.Rows() < minimumRows())
        appendBlankRow();
    const int assistant = std::max(0, layout_.Settings.AssistantRows);
    while (isMarkedRow(g.Rows() - assistant - 1))
        appendBlankRow();
}

bool GridEditWindow::IsRowEmpty(int row) const
{
    const Grid &g = *WglrGrid;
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
    moveTo(std::min(row, g.Rows() - 1), col);
    if (!gone.isEmpty())
        ShowMsg(gone, MsgOk, IconInformation);
}

void GridEditWindow::UpdateColumnTotal(int col)
{
    const int totals = totalsRowIndex();
    if (totals < 0 || col < 0 || col >= WglrGrid->Cols() || !layout_.col(col).Flags.ColSum_Flag)
        return;
    Decimal sum;
    for (int r = WglrGrid->FixedRows(); r < totals; ++r)
        sum = sum + leadingDecimal(WglrGrid->TextMatrix(r, col).trimmed());
    WglrGrid->setTextMatrix(totals, col,
                           sum.isZero() && layout_.col(col).Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

void GridEditWindow::showTotal(std::size_t i)
{
    const int col = keptTotals_.cols[i];
    const Decimal &sum = keptTotals_.sums[i];
    WglrGrid->setTextMatrix(keptTotals_.totalsRow, col,
                           sum.isZero() && layout_.col(col).Flags.Zero_Empty_Flag ? QString() : sum.toString());
}

void GridEditWindow::countAllTotals()
{
    Grid &g = *WglrGrid;
    KeptTotals &k = keptTotals_;
    k = KeptTotals{};
    k.totalsRow = totalsRowIndex();
    if (k.totalsRow < 0)
        return;
    for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
        if (layout_.col(c).Flags.ColSum_Flag)
            k.cols.push_back(c);
    const std::size_t n = k.cols.size();
    k.firstRow = g.FixedRows();
    k.sums.assign(n, Decimal());
    k.lines.assign(std::size_t(std::max(k.totalsRow - k.firstRow, 0)) * n, Decimal());
    for (int r = k.firstRow; r < k.totalsRow; ++r)
        for (std::size_t i = 0; i < n; ++i) {
            Decimal &figure = k.lines[std::size_t(r - k.firstRow) * n + i];
            figure = leadingDecimal(g.TextMatrix(r, k.cols[i]).trimmed());
            k.sums[i] = k.sums[i] + figure;
        }
    for (std::size_t i = 0; i < n; ++i)
        showTotal(i);
    k.kept = true;
    // The totals row's own texts are no change of the rows they count.
    g.MarkTextsSeen();
}

void GridEditWindow::UpdateRowTotals(int row)
{
    Grid &g = *WglrGrid;
    KeptTotals &k = keptTotals_;
    const std::size_t n = k.cols.size();
    const int written = g.RowWrittenSinceMark();
    const auto sameColumns = [&] {
        std::size_t i = 0;
        for (int c = std::max(0, layout_.Settings.BeginCol); c < g.Cols(); ++c)
            if (layout_.col(c).Flags.ColSum_Flag && (i >= n || k.cols[i++] != c))
                return false;
        return i == n;
    };
    if (!k.kept || (written != -1 && written != row) || row < k.firstRow || row >= k.totalsRow
        || k.totalsRow != totalsRowIndex() || k.firstRow != g.FixedRows() || !sameColumns()) {
        countAllTotals();
        return;
    }
    Decimal *was = &k.lines[std::size_t(row - k.firstRow) * n];
    std::vector<Decimal> now(n), sums(n);
    for (std::size_t i = 0; i < n; ++i) {
        now[i] = leadingDecimal(g.TextMatrix(row, k.cols[i]).trimmed());
        sums[i] = k.sums[i] - was[i] + now[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        was[i] = now[i];
        if (sums[i] == k.sums[i])
            continue;
        k.sums[i] = sums[i];
        showTotal(i);
    }
    g.MarkTextsSeen();
}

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
    const QScopedValueRollback<bool> guard(scrollGuard_, true);
    WglrGrid->setTopRow(savedTopRow_);
    WglrGrid->setLeftCol(savedLeftCol_);
}

} // namespace ly
