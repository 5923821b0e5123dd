#pragma once
#include <QString>
#include <QVector>

class QTabWidget;
class QWidget;

namespace ly {

class QueryConditionBuilder;
class QueryDialog;
struct QueryRange;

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

// The warehouse field of a warehouse query dialog checked and looked up
// among the operator's own warehouses, its storage-area field within the
// chosen warehouse (both by code or name, told with the field's message), and
// with `narrowEveryLookup` every other code lookup within that warehouse too
// (context "whcode"). Call from applyPresets, after the layout is applied.
void narrowWarehouseQueryFields(QueryDialog &dialog, int warehouseField, int areaField, bool narrowEveryLookup);
// A new warehouse empties the chosen area. Call once, from the constructor.
void clearAreaOnWarehouseChange(QueryDialog &dialog, int warehouseField, int areaField);


// The ranges of a warehouse list's query dialog, in the captions every such
// list shows ("单据号:", "金额:", "数量:", each "to" field "-"): the bill
// dates with their calendars, from the business date; the bill numbers; the
// amount and the quantity on the list's own columns.
QueryRange billDateRange(int from, int to, const QString &label, const QString &message);
QueryRange billNumberRange(int from, int to, const QString &message = QStringLiteral("查询单据范围应由小到大!"));
QueryRange amountRange(int from, int to, const QString &column,
                       const QString &message = QStringLiteral("查询金额范围应由小到大!"));
QueryRange quantityRange(int from, int to, const QString &column,
                         const QString &message = QStringLiteral("查询数量范围应由小到大!"));

// The range checks of a dialog whose upper bound of 0 (or none) is no bound:
// only texts compare as typed. A number end longer than a stored figure
// holds is refused first (checkRangeNumbersFit: "录入数据超出允许范围!");
// then the first reversed range is told and its field focused.
bool checkRangesOpenAtZero(QueryDialog &dialog);
// One warehouse side of a list (column `column` of its view, "a.WhCode" of
// most; a transfer has two): the warehouse chosen in `warehouseField` where
// one is (its field takes only his; its equality added here for a field
// whose design compares nothing itself). Left empty, the list reads the
// documents of his warehouses as every list does (ListWindow::readRange),
// so that it shows what its documents' actions would take.
void addWarehouseTerm(QueryDialog &dialog, QueryConditionBuilder &builder, int warehouseField, const QString &column);

} // namespace ly
