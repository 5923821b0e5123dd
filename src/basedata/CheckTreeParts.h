#pragma once
// What the two check-tree windows share, 部门分配 (Gy_DeptAllot) and 操作员仓库
// 权限 (Gy_WarehousePersonPower): SzToolbar with 保存 "bc", 刷新 "sx", 帮助 "bz"
// and 退出 "tc" over a row with a caption and a box, over a tree with a check
// box on every node; saving writes every check at once.
#include <QString>
#include <functional>

class QComboBox;
class QDialog;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ly {

// SzToolbar: 保存 runs `save`, 刷新 `refresh` (each under the action guard),
// 帮助 the help, 退出 accepts the window.
QToolBar *makeSaveRefreshToolbar(QDialog *window, std::function<void()> save, std::function<void()> refresh);
// TreeView: no header; a changed check runs `changed` under the action guard.
QTreeWidget *makeCheckTree(QDialog *window, std::function<void(QTreeWidgetItem *)> changed);
// The toolbar over "<caption>" and the box, over the tree.
void layOutCheckTreeWindow(QDialog *window, QToolBar *toolbar, const QString &caption, QComboBox *box,
                           QTreeWidget *tree);
// The tree's root node; nullptr while the tree is empty.
QTreeWidgetItem *checkTreeRoot(const QTreeWidget *tree);

// Runs the write; "保存完毕!" when it went through, else "存盘过程中出现错误,程序自动
// 恢复保存前状态!" (the write rolled itself back).
void saveChecks(const std::function<void()> &write);

// Counts a window's own check changes, so that its change handler leaves them alone.
class OwnCheckChanges {
public:
    explicit OwnCheckChanges(int &counter) : n_(counter) { ++n_; }
    ~OwnCheckChanges() { --n_; }
    OwnCheckChanges(const OwnCheckChanges &) = delete;
    OwnCheckChanges &operator=(const OwnCheckChanges &) = delete;

private:
    int &n_;
};

} // namespace ly
