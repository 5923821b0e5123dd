#pragma once
#include "templates/WindowSetUp.h"
#include "widgets/WindowRegistry.h"

#include <QDialog>

class QComboBox;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ly {

inline constexpr WindowKind<> Gy_DeptAllotKind{"Gy_DeptAllot"};

// 部门分配: the department tree with a check box per department, checked
// where the department serves the module chosen in "系统名称:"; saving writes
// that module's flag of every department in one transaction. The module
// list and the tree are its set-up, read at every showing and the tree at
// every refresh: one that cannot be read whole leaves the window blank, so
// that no module's checks are saved from a tree that is not its own.
class Gy_DeptAllot : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit Gy_DeptAllot(QWidget *parent = nullptr);
    bool setUpWhole() const override { return setUp_.whole(); }

    QToolBar *SzToolbar = nullptr; // "bc" 保存, "sx" 刷新, "bz" 帮助, "tc" 退出
    QComboBox *Combo1 = nullptr;   // the modules, in the order of their flags
    QTreeWidget *TreeView = nullptr;

    // What every showing does: the module list, its first entry, the tree.
    void loadWindow();
    // Rebuilds the tree for the chosen module; unsaved checks are dropped.
    void Add_Tree();
    void Save();

    QTreeWidgetItem *rootNode() const;
    QTreeWidgetItem *departmentNode(const QString &code) const;
    QAction *toolButton(const QString &key) const;
    // The module of the chosen entry (0 to 4); -1 when none is chosen.
    int module() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readModules();
    void readTree();
    void leaveWithoutSetUp();
    void nodeChanged(QTreeWidgetItem *item);
    QVector<QTreeWidgetItem *> departmentNodes() const;
    int settingChecks_ = 0;
    WindowSetUp setUp_{this, {QStringLiteral("bz"), QStringLiteral("tc")}};
};

} // namespace ly
