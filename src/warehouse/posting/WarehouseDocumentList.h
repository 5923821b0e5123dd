#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

// What tells the list and query dialog of one Gy_InOutMain document from
// another's: the names of its forms, view and grid, and the columns of its
// view that its source document, partner, amount and quantity stand in.
struct WarehouseListNames {
    QString document;     // the document's own caption, e.g. "采购入库单"
    QString form;         // its window's name, e.g. "KF_FrmStockIn"
    QString gridCode;     // the list grid's and report's code
    QString view;         // one row per line (alias a)
    QString rightCode;    // the document's edit right
    QString dateLabel;    // the date range's label
    QString sourceColumn; // the source document's id
    QString sourceNumberColumn;
    QString sourceLabel;
    QString partnerColumn; // supplier or customer code
    QString partnerNameColumn;
    QString partnerLabel;
    QString amountColumn;
    QString quantityColumn;
    bool materialLookupButton = false; // the material field has its lookup button in the design
    bool deptField = false;            // a department field before the area
};

// The query dialog "<document>列表查询条件" (form "<form>Query"): dates and
// numbers (ranges), warehouse, source, partner, material class and code on
// the first page; amount and quantity ranges, the department where there is
// one, and the storage area on the second; the audit state. Its field
// indexes run in that order from 0.
QueryDialogDesign warehouseQueryDesign(const WarehouseListNames &names);

// The list "<document>列表" (form "<form>List"): one row per line of the
// view by document id, its columns the date, warehouse, number, partner,
// source number, material, batch, area, quantity, price, amount and the
// stamps. The caller adds its deleting and its messages.
ListWindowDesign warehouseListDesign(const WarehouseListNames &names);

// A warehouse document list: red documents drawn in red.
class WarehouseDocumentList : public ListWindow {
    Q_OBJECT
public:
    using ListWindow::ListWindow;

protected:
    QColor rowColour(const RecordSet &rs, int record) const override;
};

} // namespace ly
