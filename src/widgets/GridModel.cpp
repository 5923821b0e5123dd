/*
 * Presents a Grid to Qt views without holding any cell data: sizes, texts, colours and alignment
 * are read from the grid on request, and edits are passed back to it. The grid and its private
 * part must therefore announce changes, through reset for a new shape and cellChanged for a single
 * cell.
 */
#include "widgets/GridModel.h"
#include "widgets/GridState.h"
#include "widgets/Grid.h"

namespace ly {

GridModel::GridModel(Grid *grid) : QAbstractTableModel(grid), grid_(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent reports 0 rows, as Qt expects of a table model.
    return parent.isValid() ? 0 : grid_->Rows();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->Cols();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    const GridPrivate &d = *grid_->d;
    // An index may be older than the grid's present shape, so its row and column are checked
    // again.
    if (!d.validRow(r) || !d.validCol(c))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return d.display(r, c);
    case Qt::EditRole:
        return d.text(r, c);
    case Qt::CheckStateRole:
        if (d.isBooleanData(r, c))
            return gridTextIsTrue(d.text(r, c)) ? Qt::Checked : Qt::Unchecked;
        // An invalid value means that the cell has no check box.
        return {};
    case Qt::TextAlignmentRole:
        return int(qtAlignment(d.alignmentOf(r, c), d.text(r, c)));
    case Qt::BackgroundRole:
        return d.cellBack(r, c);
    case Qt::ForegroundRole:
        return d.cellFore(r, c);
    case Qt::FontRole:
        if (const auto *s = d.style(r, c); s && s->bold) {
            QFont f = grid_->font();
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    grid_->setTextMatrix(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::reset()
{
    // Views drop their indexes and read the sizes again.
    beginResetModel();
    endResetModel();
}

void GridModel::cellChanged(int row, int col)
{
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i);
}

} // namespace ly
