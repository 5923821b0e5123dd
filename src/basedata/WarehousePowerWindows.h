#pragma once
#include "templates/WindowSetUp.h"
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
// Both lists are its set-up, read at every showing: lists that cannot be
// read whole leave the window blank, with only 退出.
class Gy_WarehousePower : public QDialog, public ParameterizedWindow<WarehousePowerParams>, public SetUpWindow {
    Q_OBJECT
public:
    explicit Gy_WarehousePower(QWidget *parent = nullptr);

    // Takes the warehouse; its operators and every operator are read afresh
    // as the window shows (at once when it shows already).
    void setWindowParams(const WarehousePowerParams &params) override;
    bool setUpWhole() const override { return setUp_.whole(); }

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openLists();

    QString whCode_;
    QString whName_;
    WindowSetUp setUp_{this, {QStringLiteral("Command1")}};
};

// 操作员仓库权限: every warehouse with a check box under one root, checked
// where the chosen operator holds a right; saving makes his rights exactly
// the checked warehouses. The operators, the tree and the first operator's
// rights are its set-up, read at every showing.
class Gy_WarehousePersonPower : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit Gy_WarehousePersonPower(QWidget *parent = nullptr);
    ~Gy_WarehousePersonPower() override;
    bool setUpWhole() const override { return setUp_.whole(); }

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
    // The operator the box names, found, and his rights ticked; false (told)
    // for one who is not on file. Read failures are thrown.
    bool readOperatorRights();
    void nodeChanged(QTreeWidgetItem *item);
    int settingChecks_ = 0;
    QString loadedOperator_; // whose rights the tree shows as read; empty while nobody's are
    WindowSetUp setUp_{this, {QStringLiteral("bz"), QStringLiteral("tc")}};
};

} // namespace ly
