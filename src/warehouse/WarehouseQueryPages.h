#pragma once
#include <QString>
#include <QVector>

class QTabWidget;
class QWidget;

namespace ly {

// One tab of a warehouse query dialog: its caption and the field indexes
// (from, to) it holds.
struct QueryPage {
    QString caption;
    int from = 0;
    int to = 0;
};

// Moves the labels, fields and lookup buttons of each page's fields from the
// query dialog's frame grid onto a tab of a new tab widget `SSTab1` laid over
// that grid, keeping their rows and columns; returns the tab widget (nullptr
// when the frame has no grid).
QTabWidget *placeQueryFieldsOnPages(QWidget *frame, const QVector<QueryPage> &pages);

} // namespace ly
