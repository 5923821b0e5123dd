#pragma once
#include "templates/CodeTreeWindow.h"
#include "db/RecordSet.h"
#include "widgets/WindowRegistry.h"

class QTreeWidgetItem;

namespace ly {

inline constexpr WindowKind<> KF_FrmAreaKind{"KF_FrmArea"};

// 货区设置: the storage areas of the area-managed warehouses the operator may
// use. The tree holds a node per such warehouse ("T" + code + "*") with its
// areas below it; a new area takes its warehouse from the node selected when
// it is started, otherwise from the warehouse field, which accepts only those
// warehouses. An area's parent stands in the same warehouse. Codes and names
// are unique over all warehouses. An area that stock or document lines
// name is not deleted: they name it by code alone, so the window asks them
// inside the delete's transaction, under the area's lock
// (storageAreaInUse).
class KF_FrmArea : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit KF_FrmArea(QWidget *parent = nullptr);
    static CodeTreeDescription description();

    QString RememberedArea; // the area added last; the list puts its cursor there

    void Add_Tree() override;
    // The nodes of one warehouse's areas under its node.
    void Add_AreaNodes(const QString &warehouseCode);
    void LoadRecords() override;
    bool ShowRecord(int mode) override;
    void EditRecord() override;
    void CancelEdit() override;
    void LookupHeaderField(int index) override;

    // The area-managed warehouses the operator may use, in code order.
    static QStringList operatorAreaWarehouses(Connection &conn, const QString &operatorCode);

protected:
    bool checkOwnRules() override;
    void checkLockedParent(const RecordSet &parent, const QVariantMap &values) override;
    void rowSaved(bool adding, const QString &code) override;
    void beforeDeleteRow(Connection &conn, const QString &code) override;
    void rowDeleted(const QString &code) override;

private:
    // Rows of WhCode, MArea, MAreaName and ParentCode in warehouse and code order.
    void addAreaNodes(QTreeWidgetItem *root, const RecordSet &areas);
    void lockWarehouseField(bool locked);
    QString operatorCode() const;

    RecordSet openingAreas_; // read by the tree while the window opens, shown by the list

};

} // namespace ly
