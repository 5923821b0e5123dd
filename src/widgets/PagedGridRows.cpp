#include "widgets/PagedGridRows.h"

#include "core/CodeLookup.h"
#include "widgets/Grid.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace ly {

namespace {

// The grid reads a long list's cells from the list, which reads its pages as
// they come into view. A page that cannot be read (the connection lost
// meanwhile) shows empty cells: painting must not fail.
class ListRows : public GridRowSource {
public:
    explicit ListRows(std::shared_ptr<LookupList> list) : list_(std::move(list)) {}
    QString text(int row, int field) const override
    {
        try {
            return list_->cell(row, field);
        } catch (const std::exception &) {
            return QString();
        }
    }

private:
    std::shared_ptr<LookupList> list_;
};

} // namespace

PagedGridRows::PagedGridRows(Grid &grid, std::shared_ptr<LookupList> list, const GridFieldMap &map, int rowHeight)
    : QObject(&grid), grid_(grid), list_(std::move(list)), map_(map), rowHeight_(rowHeight)
{
    list_->setRowsMovedHook([self = QPointer<PagedGridRows>(this)](int from, int delta) {
        if (self)
            self->rowsMoved(from, delta);
    });
    list_->setCurrentMovedHook([self = QPointer<PagedGridRows>(this)](int row) {
        if (self)
            self->currentMoved(row);
    });
    // Moves told while nothing asks the grid (an idle count) show at once.
    later_ = new QTimer(this);
    later_->setSingleShot(true);
    later_->setInterval(0);
    connect(later_, &QTimer::timeout, this, &PagedGridRows::follow);
    grid_.installEventFilter(this);
    grid_.viewport()->installEventFilter(this);
    // The list keeps the row under the cursor as it was read; rows the grid
    // follows to keep their place are the list's own moves.
    connect(&grid_, &Grid::AfterRowColChange, this, [this](int, int, int newRow, int) {
        const int row = newRow >= grid_.FixedRows() ? newRow - grid_.FixedRows() : -1;
        if (following_)
            list_->followCurrentRow(row);
        else
            list_->setCurrentRow(row);
    });
}

void PagedGridRows::show()
{
    const bool redraw = grid_.Redraw();
    grid_.setRedraw(false);
    const bool following = following_;
    {
        const QScopedValueRollback quiet(following_, true);
        grid_.setRows(grid_.FixedRows());
        if (list_->rowCount() > 0)
            grid_.AppendRowSource(std::make_shared<ListRows>(list_), list_->rowCount(), map_, rowHeight_);
    }
    if (!following)
        list_->setCurrentRow(grid_.Row() >= grid_.FixedRows() ? grid_.Row() - grid_.FixedRows() : -1);
    grid_.setRedraw(redraw);
}

// Moves may come while the list reads a row for the grid: they are noted
// against the rows the grid stood on then, and followed outside the read.
void PagedGridRows::rowsMoved(int from, int delta)
{
    note();
    if (row_ >= from)
        row_ = std::max(0, row_ + delta);
    if (top_ >= from)
        top_ = std::max(0, top_ + delta);
}

// The cursor follows its row; what is in view stays.
void PagedGridRows::currentMoved(int row)
{
    note();
    row_ = row;
}

void PagedGridRows::note()
{
    if (pending_)
        return;
    pending_ = true;
    const int first = grid_.FixedRows();
    row_ = grid_.Row() >= first ? grid_.Row() - first : -1;
    top_ = std::max(0, grid_.TopRow() - first);
    later_->start();
}

void PagedGridRows::follow()
{
    if (!pending_)
        return;
    pending_ = false;
    later_->stop();
    const QScopedValueRollback quiet(following_, true);
    const int col = grid_.Col(), colSel = grid_.ColSel();
    show();
    const int rows = list_->rowCount();
    if (rows == 0)
        return;
    const int first = grid_.FixedRows();
    if (row_ >= 0) {
        const int r = first + std::min(row_, rows - 1);
        grid_.Select(r, col, r, colSel);
    }
    grid_.setTopRow(first + std::min(top_, rows - 1));
}

// The rows in view, read before they are painted: reading may count
// places, which the grid then follows before it paints them.
void PagedGridRows::readShown()
{
    const int first = grid_.FixedRows();
    for (int r = std::max(first, grid_.TopRow()); r <= grid_.BottomRow() && r < grid_.Rows(); ++r) {
        try {
            (void)list_->cell(r - first, 0);
        } catch (const std::exception &) {
            return; // painting shows the row empty
        }
    }
}

// Ctrl+End lands on the last row as the list now ends: the cursor lets go
// of its row before the count, which reads the last page, and the row it
// lands on is the one the cursor keeps.
void PagedGridRows::toEnd()
{
    list_->setCurrentRow(-1);
    try {
        list_->countRows();
    } catch (const std::exception &) {
        // the length stays: the key lands on its last row
    }
    follow();
    list_->setCurrentRow(list_->rowCount() - 1);
}

// A key that moves the cursor by `step` rows (down, or up where negative)
// moves it so far in the list as it stands, wherever its length stands and
// whether or not a paint read the rows it passed: the row it lands on is
// read first, with the rows up to it (the length may be an estimate, or
// others added rows since it was counted; rows numbered from an estimate
// are read on from the rows kept, so that the row lands `step` rows from the
// cursor's), and the grid holds them before it takes the key.
void PagedGridRows::reachFrom(int gridRow, int step)
{
    const int row = std::max(0, std::max(gridRow, grid_.FixedRows() - 1) - grid_.FixedRows() + step);
    try {
        if (row >= list_->rowCount())
            list_->reachRow(row);
        else
            (void)list_->cell(row, 0);
    } catch (const std::exception &) {
        // the length stays: the key stops at its last row
    }
    follow();
}

bool PagedGridRows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (watched == grid_.viewport()) {
            follow();
            // A count read for the rows in view moves them at most twice: the
            // places estimated, then the length.
            for (int i = 0; i < 3; ++i) {
                readShown();
                if (!pending_)
                    break;
                follow();
            }
        }
        break;
    case QEvent::KeyPress: {
        follow();
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_End && ctrl)
            toEnd();
        else if (!ctrl && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                           key->key() == Qt::Key_Up)) {
            const int step = key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp ? grid_.PageRows() : 1;
            reachFrom(key->modifiers() & Qt::ShiftModifier ? grid_.RowSel() : grid_.Row(),
                      key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Down ? step : -step);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        follow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ly
