#include "warehouse/settings/KF_FrmArea.h"

#include "core/OperatorReads.h"

#include "warehouse/settings/StockCodeTables.h"
#include "warehouse/settings/StorageAreaUse.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/RecordSet.h"
#include "widgets/Grid.h"

#include <QToolButton>
#include <QTreeWidget>
#include <utility>

namespace ly {

namespace {

// The warehouse field's own check says the same of a warehouse not managed by area.
const QString kWrongWarehouse = QStringLiteral("此仓库不存在或不按货区管理!");
const QString kParentElsewhere = QStringLiteral("上级货区不属于所选仓库!");

// The area-managed warehouses in code order, as the operator's range keeps
// them to his (core/OperatorReads.h).
const QString kAreaWarehouses =
    QStringLiteral("SELECT w.WhCode, w.WhName FROM Gy_V_Warehouse w WHERE w.ishqgl = 1 ORDER BY w.WhCode");

// The areas as the list shows them, of the operator's warehouses. Areas of
// warehouses no longer managed by area are listed too; the tree leaves them
// out.
const QString kAreas = QStringLiteral("SELECT * FROM KF_V_Area ORDER BY MArea");

QueryCondition ofOperator(const QString &sql, const QString &operatorCode)
{
    return withinRange(QueryCondition{sql, {}}, ReadRange::of(operatorCode));
}

QString warehouseKey(const QString &code) { return QStringLiteral("T") + code + QLatin1Char('*'); }

} // namespace

CodeTreeDescription KF_FrmArea::description()
{
    CodeTreeDescription d;
    d.table = CodeTreeDescription::forTable(QStringLiteral("KF_FrmArea"), QStringLiteral("KF_MArea"),
                                            QStringLiteral("MArea"), QStringLiteral("MAreaName"), QStringLiteral("货区"));
    d.table.caption = d.table.reportTitle = QStringLiteral("货区设置");
    d.table.reportCode = QStringLiteral("KF_MArea");
    d.table.textGroupCode = d.table.gridCode = QStringLiteral("Kf_MArea");
    d.table.rightEdit = QStringLiteral("Kf_Area_Edit");
    d.table.view = QStringLiteral("KF_V_Area");
    d.table.messages = stockCodeMessages(QStringLiteral("货区"));
    d.table.fields << CodeTableField{2, QStringLiteral("所属仓库:"), QStringLiteral("WhCode"), QStringLiteral("WhName"),
                                     QStringLiteral("WhCode")};
    d.table.columns = {{QStringLiteral("001"), QStringLiteral("MArea")},    {QStringLiteral("002"), QStringLiteral("MAreaName")},
                       {QStringLiteral("003"), QStringLiteral("WhName")},   {QStringLiteral("004"), QStringLiteral("CodeLevel")},
                       {QStringLiteral("005"), QStringLiteral("EndFlag")},  {QStringLiteral("006"), QStringLiteral("WhCode")}};
    d.schemeItem = QStringLiteral("KF_MArea");
    d.rootText = QStringLiteral("货区设置");
    d.expandedImage = QStringLiteral("p");
    d.rebuildTreeOnRefresh = false;
    d.openFullyExpanded = true;
    return d;
}

KF_FrmArea::KF_FrmArea(QWidget *parent) : CodeTreeWindow(description(), parent) {}

QString KF_FrmArea::operatorCode() const
{
    return Session::current().ctx.Str_OperatorCode.trimmed();
}

QStringList KF_FrmArea::operatorAreaWarehouses(Connection &conn, const QString &operatorCode)
{
    const QueryCondition q = ofOperator(kAreaWarehouses, operatorCode);
    const RecordSet rs = conn.query(q.sql, q.args);
    QStringList out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out << RecordSet::variantText(rs.at(i, u"WhCode")).trimmed();
    return out;
}

// --- the tree ----------------------------------------------------------------------

void KF_FrmArea::Add_Tree()
{
    QTreeWidgetItem *root = addRootNode();
    Connection &conn = Session::current().DataConnect();
    const QueryCondition warehouses = ofOperator(kAreaWarehouses, operatorCode());
    const RecordSet rs = conn.query(warehouses.sql, warehouses.args);
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString code = RecordSet::variantText(rs.at(i, u"WhCode")).trimmed();
        addKeyedNode(root, warehouseKey(code), nodeText(code, RecordSet::variantText(rs.at(i, u"WhName")).trimmed()),
                     QStringLiteral("Cl"));
    }
    // The areas of all those warehouses in one reading, each under its
    // warehouse's node as Add_AreaNodes places them. While the window opens,
    // the list that follows shows the same rows.
    const QueryCondition areasQuery = ofOperator(kAreas, operatorCode());
    const RecordSet areas = conn.query(areasQuery.sql, areasQuery.args);
    addAreaNodes(root, areas);
    if (!isLoaded())
        openingAreas_ = areas;
    placeTree(root);
    TreeView->setCurrentItem(root);
}

void KF_FrmArea::Add_AreaNodes(const QString &warehouseCode)
{
    if (QTreeWidgetItem *root = node(QStringLiteral("T")))
        addAreaNodes(root, Session::current().DataConnect().query(
                               QStringLiteral("SELECT WhCode, MArea, MAreaName, ParentCode FROM KF_MArea "
                                              "WHERE WhCode = ? ORDER BY MArea"),
                               {warehouseCode}));
}

void KF_FrmArea::addAreaNodes(QTreeWidgetItem *root, const RecordSet &rs)
{
    QHash<QString, QTreeWidgetItem *> warehouses;
    for (int i = 0; i < root->childCount(); ++i)
        warehouses.insert(nodeKey(root->child(i)), root->child(i));
    const int cWh = rs.fieldIndex(u"WhCode"), cCode = rs.fieldIndex(u"MArea"), cName = rs.fieldIndex(u"MAreaName"),
              cParent = rs.fieldIndex(u"ParentCode");
    struct Placed {
        QTreeWidgetItem *item;
        QTreeWidgetItem *warehouse;
    };
    QHash<QString, Placed> byCode;
    for (int i = 0; i < rs.recordCount(); ++i) {
        QTreeWidgetItem *warehouse = warehouses.value(warehouseKey(rs.text(i, cWh).trimmed()));
        if (!warehouse)
            continue; // a warehouse not managed by area, or not the operator's
        const QString code = rs.text(i, cCode).trimmed();
        const QString parent = rs.text(i, cParent).trimmed();
        // Code order puts a parent before its children; an area whose parent
        // is not in its warehouse (stored outside this window) stands on the
        // warehouse's first level. Nodes with children take their image when
        // the tree is expanded.
        QTreeWidgetItem *under = warehouse;
        if (const auto p = byCode.constFind(parent); !parent.isEmpty() && p != byCode.constEnd() && p->warehouse == warehouse)
            under = p->item;
        byCode.insert(code, Placed{addNode(under, code, rs.text(i, cName).trimmed(), false), warehouse});
    }
}

// --- the list ------------------------------------------------------------------------

void KF_FrmArea::LoadRecords()
{
    // While the window opens, the rows the tree was built from a moment ago.
    if (RecordSet rows = std::exchange(openingAreas_, RecordSet()); rows.fieldCount() > 0)
        fillListFrom(std::move(rows));
    else {
        const QueryCondition q = ofOperator(kAreas, operatorCode());
        fillList(q.sql, q.args);
    }
    if (CzxsGrid->Rows() <= CzxsGrid->FixedRows())
        return;
    const int row = RememberedArea.isEmpty() ? -1 : findCodeRow(RememberedArea);
    CzxsGrid->Select(row >= 0 ? row : 0, 0);
}

// --- a new area, an edit ------------------------------------------------------------------

void KF_FrmArea::lockWarehouseField(bool locked)
{
    if (EntryField *f = field(2))
        f->setEnabled(!locked);
    if (QToolButton *b = Ydcommand1.value(2))
        b->setEnabled(!locked);
}

bool KF_FrmArea::ShowRecord(int mode)
{
    const bool shown = CodeTreeWindow::ShowRecord(mode);
    if (mode != ClearForNew)
        return shown;
    // The warehouse (and, under an area, the start of a child's code) from
    // the node selected when the new area is started.
    QTreeWidgetItem *selected = TreeView->currentItem();
    const QString key = nodeKey(selected);
    bool fromTree = false;
    if (key.size() > 2 && key.endsWith(QLatin1Char('*'))) {
        const QString code = key.mid(1, key.size() - 2);
        const QString prefix = QLatin1Char('(') + code + QLatin1Char(')');
        setFieldValue(2, selected->text(0).mid(prefix.size()), code);
        fromTree = true;
    } else if (key.size() > 1 && isDataRow()) {
        const int row = CzxsGrid->Row();
        const QString code = currentCode();
        setFieldValue(0, code);
        field(0)->markUnchecked();
        setFieldValue(2, CzxsGrid->TextMatrix(row, gridLayout().ColOf(u"003")).trimmed(),
                      CzxsGrid->TextMatrix(row, gridLayout().ColOf(u"006")).trimmed());
        fromTree = true;
    }
    lockWarehouseField(fromTree);
    TreeView->setCurrentItem(node(QStringLiteral("T")));
    if (EntryField *code = field(0)) {
        code->setReadOnly(false);
        code->setEnabled(true);
        code->setFocus(Qt::OtherFocusReason);
        code->setCursorPosition(int(code->text().size()));
    }
    return shown;
}

void KF_FrmArea::EditRecord()
{
    CodeTreeWindow::EditRecord();
    if (EditState != Edit)
        return;
    // The code stays where it can be read and copied; the warehouse stays.
    if (EntryField *code = field(0)) {
        code->setEnabled(true);
        code->setReadOnly(true);
    }
    lockWarehouseField(true);
    focusField(1);
}

void KF_FrmArea::CancelEdit()
{
    lockWarehouseField(false);
    CodeTreeWindow::CancelEdit();
}

void KF_FrmArea::LookupHeaderField(int index)
{
    EntryField *f = field(index);
    if (!f || !f->fieldLayout().hasLookup)
        return;
    FieldLookupOptions options;
    // The warehouse field lists only what it accepts (the lookup keeps to
    // his warehouses).
    if (index == 2)
        options.oneUseQuery = StoredQuery{kAreaWarehouses, {}};
    f->openLookup(options);
}

// --- saving -------------------------------------------------------------------------------

bool KF_FrmArea::checkOwnRules()
{
    if (EditState != New)
        return true;
    Connection &conn = Session::current().DataConnect();
    const QString warehouse = fieldTag(2);
    if (!operatorAreaWarehouses(conn, operatorCode()).contains(warehouse, Qt::CaseInsensitive)) {
        ShowMsg(kWrongWarehouse, MsgOk, IconStop);
        focusField(2);
        return false;
    }
    const QString parent = schemeParent(fieldText(0));
    if (!parent.isEmpty()) {
        const QString parentWarehouse =
            conn.scalar(QStringLiteral("SELECT WhCode FROM KF_MArea WHERE MArea = ?"), {parent}).toString().trimmed();
        if (parentWarehouse.compare(warehouse, Qt::CaseInsensitive) != 0) {
            ShowMsg(kParentElsewhere, MsgOk, IconStop);
            focusField(0);
            return false;
        }
    }
    return true;
}

void KF_FrmArea::checkLockedParent(const RecordSet &parent, const QVariantMap &values)
{
    if (parent.trimmed(u"WhCode").compare(values.value(QStringLiteral("WhCode")).toString().trimmed(),
                                          Qt::CaseInsensitive) != 0)
        throw RuleRefusal(kParentElsewhere);
}

void KF_FrmArea::rowSaved(bool adding, const QString &code)
{
    if (!adding) {
        CodeTreeWindow::rowSaved(false, code);
        return;
    }
    RememberedArea = code;
    // The row is committed: the tree and the list follow as far as they can.
    try {
        const RecordSet rs =
            Session::current().DataConnect().query(QStringLiteral("SELECT MAreaName, WhCode FROM KF_MArea WHERE MArea = ?"),
                                                   {code});
        const QString parent = schemeParent(code);
        QTreeWidgetItem *under = parent.isEmpty() ? node(warehouseKey(rs.trimmed(u"WhCode")))
                                                  : node(QStringLiteral("T") + parent);
        if (under && rs.recordCount() > 0) {
            QTreeWidgetItem *item = addNode(under, code, rs.trimmed(u"MAreaName"), false);
            for (QTreeWidgetItem *p = under; p; p = p->parent())
                p->setExpanded(true);
            TreeView->scrollToItem(item);
        }
        LoadRecords();
    } catch (const std::exception &) {
    }
    NewParentCode.clear();
    NewCodeLevel = 0;
}

// --- deleting ------------------------------------------------------------------------------

void KF_FrmArea::beforeDeleteRow(Connection &conn, const QString &code)
{
    // The area's row locked first (with its parent's, by the tree), then
    // asked for in a statement of its own, which sees what a save holding
    // the area committed while the lock waited.
    CodeTreeWindow::beforeDeleteRow(conn, code);
    if (storageAreaInUse(conn, code))
        throw RuleRefusal(desc_.messages.inUse);
}

void KF_FrmArea::rowDeleted(const QString &code)
{
    CodeTreeWindow::rowDeleted(code);
    TreeView->setCurrentItem(node(QStringLiteral("T")));
}

} // namespace ly
