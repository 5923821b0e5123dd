/*
 * Moves the numbered fields of a query form from its single grid onto tab pages, one per given
 * range, keeping their columns and spans. The widgets are found by object name and reparented, not
 * recreated, so pointers to them stay valid.
 */
#include "warehouse/WarehouseQueryPages.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace ly {

QTabWidget *placeQueryFieldsOnPages(QWidget *frame, const QVector<QueryPage> &pages)
{
    auto *grid = frame ? qobject_cast<QGridLayout *>(frame->layout()) : nullptr;
    if (!grid)
        return nullptr;
    auto *tabs = new QTabWidget(frame);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    for (const QueryPage &range : pages) {
        auto *page = new QWidget(tabs);
        auto *pageGrid = new QGridLayout(page);
        // The first field found sets the page's top row: if it sat in row 6, rows 6 and 7 become 0
        // and 1.
        int firstRow = -1;
        for (int i = range.from; i <= range.to; ++i) {
            for (const QString &name : {QStringLiteral("Label1_%1"), QStringLiteral("LrText_%1"),
                                        QStringLiteral("Ydcommand1_%1")}) {
                QWidget *w = frame->findChild<QWidget *>(name.arg(i), Qt::FindDirectChildrenOnly);
                const int at = w ? grid->indexOf(w) : -1;
                if (at < 0)
                    continue;
                int row = 0, col = 0, rows = 1, cols = 1;
                grid->getItemPosition(at, &row, &col, &rows, &cols);
                if (firstRow < 0)
                    firstRow = row;
                grid->removeWidget(w);
                // Read before setParent, which hides a widget; restoring it keeps deliberately
                // hidden fields hidden and the others visible.
                const bool hidden = w->isHidden();
                w->setParent(page);
                w->setHidden(hidden);
                pageGrid->addWidget(w, row - firstRow, col, rows, cols);
            }
        }
        // The empty row after the last field takes the spare height, keeping the fields together
        // at the top.
        pageGrid->setRowStretch(pageGrid->rowCount(), 1);
        tabs->addTab(page, range.caption);
    }
    grid->addWidget(tabs, 0, 0, 1, std::max(3, grid->columnCount()));
    return tabs;
}

} // namespace ly
