#pragma once
#include <QAbstractTableModel>

namespace ly {

class Grid;

// The cells of a Grid as a Qt item model: every row and column, the fixed
// ones included. Display text is formatted as the grid shows it; the edit
// role reads and writes the text itself; Boolean data cells have a check state.
// Any change of shape resets the model.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(Grid *grid);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    friend class Grid;
    friend struct GridPrivate;
    void reset();
    void cellChanged(int row, int col);
    Grid *grid_;
};

} // namespace ly
