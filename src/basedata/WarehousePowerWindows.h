#pragma once
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ly {

// The warehouse whose operators the rights window shows: the warehouse
// file's current row.
struct WarehousePowerParams {
    QString whCode{};
    QString whName{};
};

inline constexpr WindowKind<WarehousePowerParams> Gy_WarehousePowerKind{"Gy_WarehousePower"};
inline constexpr WindowKind<> Gy_WarehousePersonPowerKind{"Gy_WarehousePersonPower"};

// 仓库操作员权限: the operators who may use one warehouse (right list) beside
// every operator (left list). Each move button writes at once. Every list
// item keeps its operator's code, so two operators of one name stay apart.
class Gy_WarehousePower : public QDialog, public ParameterizedWindow<WarehousePowerParams> {
    Q_OBJECT
public:
    explicit Gy_WarehousePower(QWidget *parent = nullptr);

    // Reads the warehouse's operators and every operator afresh.
    void setWindowParams(const WarehousePowerParams &params) override;

    QLabel *Label1 = nullptr;  // "仓库：" and the warehouse's name
    QLabel *Label2 = nullptr;  // the warehouse code (hidden)
    QListWidget *List1 = nullptr; // "仓库操作员"
    QListWidget *List2 = nullptr; // "系统操作员"
    std::array<QPushButton *, 2> CmdAdd{}; // ">" and ">>"
    std::array<QPushButton *, 2> CmdDel{}; // "<" and "<<"
    QPushButton *Command1 = nullptr;       // "退出(&E)"

    void Tcsj();
    void LoadOperatorList();
    void AddOperator();
    void AddAllOperators();
    void RemoveOperator();
    void RemoveAllOperators();

    // The operator code an item stands for.
    static QString operatorCodeOf(const QListWidgetItem *item);

    static QString failureMessage() { return QStringLiteral("存盘过程中出现错误,请退出后重新进入!"); }

private:
    QString whCode_;
    QString whName_;
};

// 操作员仓库权限: every warehouse with a check box under one root, checked
// where the chosen operator holds a right; saving makes his rights exactly
// the checked warehouses.
class Gy_WarehousePersonPower : public QDialog {
    Q_OBJECT
public:
    explicit Gy_WarehousePersonPower(QWidget *parent = nullptr);
    ~Gy_WarehousePersonPower() override;

    QToolBar *SzToolbar = nullptr; // "bc" 保存, "sx" 刷新, "bz" 帮助, "tc" 退出
    QComboBox *Cmb_Person = nullptr;
    QTreeWidget *TreeView = nullptr;

    // Fills the operator box and the tree and loads the first operator's
    // rights: what every showing of the window does.
    void loadWindow();
    void FillOperatorCombo();
    void BuildWarehouseTree();
    bool FindOperator();
    void LoadOperatorRights();
    void SaveOperatorRights();
    // The operator code the box names now (the text before its first "-").
    QString operatorCode() const;

    QTreeWidgetItem *rootNode() const;
    QTreeWidgetItem *warehouseNode(const QString &whCode) const;
    QAction *toolButton(const QString &key) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nodeChanged(QTreeWidgetItem *item);
    int settingChecks_ = 0;
    QString loadedOperator_; // whose rights the tree shows as read; empty while nobody's are
};

} // namespace ly
