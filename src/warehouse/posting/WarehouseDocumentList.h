#pragma once
#include "core/BillOutcome.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"
#include "templates/QueryRanges.h"
#include "warehouse/posting/WarehouseDocumentState.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <utility>

class QTabWidget;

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


// What tells one warehouse list from another: its window, grid, view and
// tables and the forms it opens; its caption is also its printed title.
struct DocumentListNames {
    QString name;         // the list window's name
    QString caption;      // "<document>列表" mostly
    QString gridCode;     // the grid's and the report's code
    QString rightCode;
    QString queryKind;
    QString documentKind;
    QString source;       // the view (alias a), one row per line
    QString idField;      // the document id of a row
    QString lineIdField;  // the line id, ordering the rows within a document
    QString mainTable;
    QString lineTable{};
    QString auditColumn{};
};
ListWindowDesign documentListDesign(const DocumentListNames &names, QVector<ListColumn> columns, ListMessages messages);

// The frame of a warehouse list's query dialog: its names and the only
// columns its condition may name; the operator's own warehouses come from
// the dialog's own terms, never from a missing field row.
QueryDialogDesign listQueryDesign(const QString &name, const QString &fieldGroup, const QString &caption,
                                  QStringList columns);
// The dates, bill numbers, amounts and quantities of a list's dialog, each
// pair on consecutive field indexes from its first.
struct ListQueryRanges {
    ListQueryRanges(int dateFrom, const QString &dateLabel, const QString &dateMessage, int numberFrom, int amountFrom,
                    const QString &amountColumn, int quantityFrom, const QString &quantityColumn,
                    const QString &numberMessage = QStringLiteral("查询单据范围应由小到大!"));
    QueryRange dates;
    QueryRange numbers;
    QueryRange amounts;
    QueryRange quantities;
};

// A field whose lookup leaves the code its condition compares.
QueryFieldDesign taggedCodeField(int index, const QString &label, const QString &column);

// How a warehouse list's query dialog places its fields on pages, narrows
// its lookups to the operator's warehouses and keeps to them in its
// condition, on every side a warehouse field names (addWarehouseTerm).
struct WarehouseQueryRules {
    enum WarehouseTerm {
        OwnWarehouses,        // the chosen warehouse, and only the operator's own
        OwnWarehousesOrNone,  // ... or also the rows that name none
    };
    QVector<QueryPage> pages{};
    // Each warehouse field with the storage-area field within it (-1 none):
    // a new warehouse empties its area. Each is a side of the condition, on
    // the column its design compares (a.WhCode for one without).
    QVector<std::pair<int, int>> warehouses{};
    bool narrowEveryLookup = false; // every other code lookup within the chosen warehouse too
    bool rangesOpenAtZero = false;  // an upper bound of 0 is no bound
    WarehouseTerm warehouseTerm = OwnWarehousesOrNone;
};

// The two pages of a list's dialog: "基本条件" with the fields from
// `firstBasic` through `lastBasic`, "辅助条件" with those from `firstFurther`
// through `last`.
QVector<QueryPage> listQueryPages(int firstBasic, int lastBasic, int firstFurther, int last);
// The rules of a list that keeps to the operator's own warehouses and the
// documents of none: its warehouse among his (no storage area), every other
// lookup within the chosen one.
WarehouseQueryRules ownWarehousesOrNoneRules(int warehouse, QVector<QueryPage> pages);

class WarehouseListQuery : public QueryDialog {
    Q_OBJECT
public:
    WarehouseListQuery(QueryDialogDesign design, WarehouseQueryRules rules, QWidget *parent);

    // The pages, in the order of the rules.
    QTabWidget *SSTab1 = nullptr;

protected:
    void applyPresets() override;
    bool checkRanges() override;
    void addConditionTerms(QueryConditionBuilder &builder) override;

private:
    WarehouseQueryRules rules_;
};

// How a list deletes through its document's store, and in which words it
// tells what the store answered. The store checks every guard again under
// its locks when it deletes; the early check is there for its message.
struct ListDeleteRules {
    std::function<BillOutcome(Connection &, qint64)> check{};
    std::function<BillOutcome(Connection &, qint64)> remove{};
    // Early refusals that let the delete go on (one removed meanwhile: the
    // delete takes it off the list).
    QStringList passOnCheck{};
    // Told when the store found the document deleted by someone else first
    // (a refusal of the Gone kind): its rows leave the list (nothing told
    // when empty). The store's own failure (the Failed kind) is told as the
    // list's deleteFailed message.
    QString goneMessage{};
    // The list's own words for a store's refusal; the rest as the store words it.
    QHash<QString, QString> ownWords{};
    // Refusals told as information whatever icon the store gave them.
    QStringList toldAsInformation{};
};

// The rules with the check and the delete of a store that works in the
// session's warehouse context: its editable() and remove().
template <class Store> ListDeleteRules sessionStoreRules(ListDeleteRules rules)
{
    rules.check = [](Connection &conn, qint64 id) { return Store(conn, sessionWarehouseContext()).editable(id); };
    rules.remove = [](Connection &conn, qint64 id) { return Store(conn, sessionWarehouseContext()).remove(id); };
    return rules;
}

// A list whose delete is its document store's, by the rules it is given;
// without rules the list's own default.
class StoreDeletingList : public ListWindow {
    Q_OBJECT
public:
    StoreDeletingList(ListWindowDesign design, QWidget *parent = nullptr) : ListWindow(std::move(design), parent) {}
    StoreDeletingList(ListWindowDesign design, ListDeleteRules rules, QWidget *parent = nullptr)
        : ListWindow(std::move(design), parent), rules_(std::move(rules))
    {
    }

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;

private:
    QString listWords(const QString &storeMessage) const { return rules_.ownWords.value(storeMessage, storeMessage); }

    ListDeleteRules rules_;
};

// A warehouse document list: red documents drawn in red.
class WarehouseDocumentList : public StoreDeletingList {
    Q_OBJECT
public:
    using StoreDeletingList::StoreDeletingList;

protected:
    QColor rowColour(const RecordSet &rs, int record) const override;
};

} // namespace ly
