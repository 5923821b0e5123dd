/*
 * Shows the departments as a check tree for one module and writes the checks back. Each
 * non-spontaneous show event runs the module list and the tree through setUp_; choosing a module
 * or refreshing runs the tree alone, and Save does nothing unless that set-up is whole. The nodes
 * carry their own key and their parent's key as item data, and the methods find, climb and save by
 * these keys. Changes the code makes to the checks are made while settingChecks_ is above zero, so
 * nodeChanged passes on only the operator's clicks.
 */
#include "basedata/DeptAllotWindow.h"

#include "basedata/CheckTreeParts.h"
#include "basedata/DeptAllotment.h"
#include "widgets/ActionGuard.h"
#include "templates/CodeTableParts.h"
#include "widgets/ComboLists.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QComboBox>
#include <QHash>
#include <QShowEvent>
#include <QTreeWidget>

namespace ly {

namespace {

constexpr int kKeyRole = Qt::UserRole;     // "T" + code; the root "T"
constexpr int kParentRole = Qt::UserRole + 1; // the parent's key ("T" for a first-level department)

} // namespace

Gy_DeptAllot::Gy_DeptAllot(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Gy_DeptAllot"));
    setWindowTitle(QStringLiteral("部门分配"));
    SzToolbar = makeSaveRefreshToolbar(this, [this] { Save(); }, [this] { Add_Tree(); });

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(200);
    // activated comes from the operator's choice only, so the setCurrentIndex in readModules does
    // not start a second read of the tree.
    connect(Combo1, &QComboBox::activated, this, guarded(this, &Gy_DeptAllot::Add_Tree));

    TreeView = makeCheckTree(this, [this](QTreeWidgetItem *item) { nodeChanged(item); });
    layOutCheckTreeWindow(this, SzToolbar, QStringLiteral("系统名称:"), Combo1, TreeView);
    resize(420, 480);
}

QAction *Gy_DeptAllot::toolButton(const QString &key) const
{
    return findToolButton(SzToolbar, nullptr, key);
}

void Gy_DeptAllot::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance on restoring a minimized
    // window. Loading then would drop the checks not yet saved.
    if (!event->spontaneous())
        loadWindow();
}

void Gy_DeptAllot::loadWindow()
{
    setUp_.run(
        objectName(),
        [this] {
            // The order matters: readTree asks module(), which depends on the entry readModules
            // has just selected.
            readModules();
            readTree();
        },
        [this] { leaveWithoutSetUp(); });
}

void Gy_DeptAllot::readModules()
{
    FillComboList(Session::current().DataConnect(), *Combo1, QStringLiteral("Gy_DeptAllot"), QString(), false);
    // Only the entries that have a flag column can be chosen.
    while (Combo1->count() > int(kAllotFlagColumns.size()))
        Combo1->removeItem(Combo1->count() - 1);
    Combo1->setCurrentIndex(Combo1->count() > 0 ? 0 : -1);
}

void Gy_DeptAllot::leaveWithoutSetUp()
{
    OwnCheckChanges own(settingChecks_);
    TreeView->clear();
}

int Gy_DeptAllot::module() const
{
    const int i = Combo1->currentIndex();
    // The index of the entry is the index into kAllotFlagColumns, so the list must keep the order
    // of that array. An empty list has index -1 and gives -1.
    return i >= 0 && i < int(kAllotFlagColumns.size()) ? i : -1;
}

void Gy_DeptAllot::Add_Tree()
{
    // Another module's tree, or the same one again: read whole before it shows.
    if (setUp_.whole())
        setUp_.run(objectName(), [this] { readTree(); }, [this] { leaveWithoutSetUp(); });
}

void Gy_DeptAllot::readTree()
{
    // Fetched before the tree is cleared, so a query that throws does not leave a tree built
    // halfway.
    const QVector<AllotDepartment> departments =
        module() < 0 ? QVector<AllotDepartment>{} : loadDeptAllotment(Session::current().DataConnect(), module());
    OwnCheckChanges own(settingChecks_);
    TreeView->clear();
    auto *root = new QTreeWidgetItem(TreeView, QStringList{QStringLiteral("部门")});
    root->setData(0, kKeyRole, QStringLiteral("T"));
    // The root stands for no department and is never saved. Without a module it stays alone in the
    // tree.
    root->setCheckState(0, Qt::Checked);
    root->setExpanded(true);
    if (module() < 0)
        return;
    // Keys are lower-cased on insert and on lookup, so codes differing only in case still meet. A
    // parent is found only if its row came earlier, which the order by DeptCode gives when codes
    // extend their parent's: "01" is entered as "t01" before "0102" with parent "01" looks it up.
    QHash<QString, QTreeWidgetItem *> byKey{{QStringLiteral("t"), root}};
    for (const AllotDepartment &d : departments) {
        const QString parentKey = d.parentCode.isEmpty() ? QStringLiteral("T") : QStringLiteral("T") + d.parentCode;
        // A department whose parent is missing stands under the root.
        QTreeWidgetItem *parent = byKey.value(parentKey.toLower(), root);
        auto *node = new QTreeWidgetItem(parent, QStringList{QStringLiteral("(%1)%2").arg(d.code, d.name)});
        node->setData(0, kKeyRole, QStringLiteral("T") + d.code);
        // Takes the key of the node it really hangs under, not d.parentCode. A department placed
        // under the root for want of its parent therefore climbs straight to "T" in nodeChanged.
        node->setData(0, kParentRole, parent->data(0, kKeyRole));
        node->setCheckState(0, d.allotted ? Qt::Checked : Qt::Unchecked);
        byKey.insert((QStringLiteral("T") + d.code).toLower(), node);
    }
    TreeView->expandAll();
}

QVector<QTreeWidgetItem *> Gy_DeptAllot::departmentNodes() const
{
    // Walks the tree breadth first from the root, which itself is left out. The pointers belong to
    // the tree and are valid only until it is next cleared.
    QVector<QTreeWidgetItem *> out;
    QVector<QTreeWidgetItem *> todo;
    if (QTreeWidgetItem *root = rootNode())
        todo << root;
    while (!todo.isEmpty()) {
        QTreeWidgetItem *n = todo.takeFirst();
        for (int i = 0; i < n->childCount(); ++i) {
            out << n->child(i);
            todo << n->child(i);
        }
    }
    // The walk yields level by level; sorting by key restores code order, so "01", "0101", "02"
    // come out in this order whatever their depth.
    std::sort(out.begin(), out.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return a->data(0, kKeyRole).toString() < b->data(0, kKeyRole).toString();
    });
    return out;
}

QTreeWidgetItem *Gy_DeptAllot::rootNode() const
{
    return checkTreeRoot(TreeView);
}

QTreeWidgetItem *Gy_DeptAllot::departmentNode(const QString &code) const
{
    const QString key = QStringLiteral("T") + code.trimmed();
    for (QTreeWidgetItem *n : departmentNodes())
        if (n->data(0, kKeyRole).toString().compare(key, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

void Gy_DeptAllot::nodeChanged(QTreeWidgetItem *item)
{
    if (settingChecks_ > 0 || !item)
        return;
    // The setCheckState calls below report changes too. Without this guard each would enter
    // nodeChanged again and spread further.
    OwnCheckChanges own(settingChecks_);
    QTreeWidgetItem *root = rootNode();
    if (item->checkState(0) == Qt::Checked) {
        // Checking a department checks its unchecked ancestors up to the first checked one.
        if (item == root)
            return;
        QString parentKey = item->data(0, kParentRole).toString();
        while (!parentKey.isEmpty()) {
            // With "01" checked and "0102" not, checking "010203" checks "0102", then finds "01"
            // checked and stops there. The key "T" alone means the root, after which parentKey
            // becomes empty and ends the loop.
            QTreeWidgetItem *parent = parentKey == u"T" ? root : departmentNode(parentKey.mid(1));
            if (!parent || parent->checkState(0) == Qt::Checked)
                break;
            parent->setCheckState(0, Qt::Checked);
            parentKey = parent == root ? QString() : parent->data(0, kParentRole).toString();
        }
        return;
    }
    // Unchecking one unchecks every department whose code begins with its code.
    const QString key = item == root ? QString() : item->data(0, kKeyRole).toString();
    for (QTreeWidgetItem *n : departmentNodes())
        if (key.isEmpty() || n->data(0, kKeyRole).toString().startsWith(key, Qt::CaseInsensitive))
            n->setCheckState(0, Qt::Unchecked);
}

void Gy_DeptAllot::Save()
{
    if (!setUp_.whole() || module() < 0)
        return;
    QVector<std::pair<QString, bool>> flags;
    // Every department is written, changed or not. mid(1) takes the "T" off again: "T0102" is
    // saved as "0102".
    for (QTreeWidgetItem *n : departmentNodes())
        flags.append({n->data(0, kKeyRole).toString().mid(1), n->checkState(0) == Qt::Checked});
    saveChecks([&] { saveDeptAllotment(Session::current().DataConnect(), module(), flags); });
}

} // namespace ly
