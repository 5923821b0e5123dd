#pragma once
#include "widgets/GridTypes.h"

#include <QObject>
#include <memory>

class QTimer;

namespace ly {

class Grid;
class LookupList;

// A long list read by pages (LookupList) shown in a grid after its fixed
// rows: the grid reads the cells from the list as rows come into view, tells
// the list the row under its cursor (which the list keeps as it was read),
// and follows the rows the list moves. When places numbered from an estimate
// are counted, or the length is mended, the current row and the top row move
// with the rows they show, so that the row under the cursor stays the same
// row.
// The grid follows before it paints, takes a key, a click or the wheel, and
// before a window hands back its current row (follow); the rows a paint is
// to show are read before it paints, so that no paint shows a row at a place
// it then leaves. Ctrl+End counts the list first (its length may be an
// estimate, or others added or deleted rows since), so that the key lands on
// the last row; Page_Down, Down, Page_Up and Up read the row they land on
// first (on past the length where they would pass it), so that they move as
// far as they do in a list held whole, painted or not.
class PagedGridRows : public QObject {
    Q_OBJECT
public:
    // Becomes the list's rows-moved hook; the grid owns it.
    PagedGridRows(Grid &grid, std::shared_ptr<LookupList> list, const GridFieldMap &map, int rowHeight);

    // Puts the list's rows into the grid after its fixed rows.
    void show();
    // Applies the moves told since it last followed.
    void follow();
    // Whether moves told wait to be followed.
    bool followPending() const { return pending_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rowsMoved(int from, int delta);
    void currentMoved(int row);
    void note();
    void readShown();
    void toEnd();
    void reachFrom(int gridRow, int step);

    Grid &grid_;
    std::shared_ptr<LookupList> list_;
    GridFieldMap map_;
    int rowHeight_ = -1;
    QTimer *later_ = nullptr;
    bool pending_ = false;
    bool following_ = false; // the grid moves its cursor to follow the list
    int row_ = -1; // the current data row, as moved
    int top_ = 0;  // the top data row, as moved
};

} // namespace ly
