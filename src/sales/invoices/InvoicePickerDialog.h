#pragma once
#include "sales/deliveries/DeliveryPicker.h"
#include "templates/WindowSetUp.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolBar;

namespace ly {

class EntryField;
class EntryGrid;
class FieldGroup;
class Grid;
class TextInputLayout;

// The line picker window of the invoices ("选择发货单", or "选择退货单" for
// red kinds): the customer and date fields, the settlement pair that runs the
// query again, the merge box, the grouped lines with their subtotal rows and
// the quantity column, select all, clear all, OK and cancel. The lines and
// their rules are DeliveryPicker's; the window shows them and hands back a
// typed result, writing nothing into its caller. Its field group and grid
// layout are its set-up, read as it is made for an opening: one that cannot
// be read whole leaves it blank, with only 取消.
class Xs_I_ChoiceConsign final : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit Xs_I_ChoiceConsign(const InvoiceKind &kind, QWidget *parent = nullptr);
    ~Xs_I_ChoiceConsign() override;
    bool setUpWhole() const override { return setUp_.whole(); }

    EntryField *LrText(int index) const;
    QRadioButton *Option1 = nullptr; // 现结
    QRadioButton *Option2 = nullptr; // 赊销
    QCheckBox *ChkTotal = nullptr;   // 合并
    QPushButton *Command1 = nullptr; // 确定
    QPushButton *Command2 = nullptr; // 取消
    QPushButton *Command3 = nullptr; // 全选
    QPushButton *Command4 = nullptr; // 全清
    Grid *WglrGrid = nullptr;
    EntryGrid *entry = nullptr;
    QToolBar *GsToolbar = nullptr;   // 保存格式, 默认列宽, 显示项目 of the line grid

    const DeliveryPicker &picker() const { return picker_; }
    // What OK handed back; nothing after cancel or a close.
    const std::optional<PickResult> &result() const { return result_; }

    // The query for the fields and the settlement shown.
    void LoadDeliveryLines();
    // The grid row of a picker row and back (-1: none).
    int gridRow(int pickerRow) const;
    int pickerRow(int gridRow) const;

private:
    void createHeaderFields(const TextInputLayout &layout);
    void createSettlementChoice();
    void createLineGrid();
    void createButtons();
    void showRows();
    void showLine(int index, int row = -1);
    void showSubtotals();
    void showSelection();
    void accept() override;
    void resizeEvent(QResizeEvent *event) override;
    void toggleCurrent();

    DeliveryPicker picker_;
    FieldGroup *header_ = nullptr;
    std::optional<PickResult> result_;
    std::vector<int> gridRows_; // the grid row of each picker row
    WindowSetUp setUp_{this, {QStringLiteral("Command2")}};
};

} // namespace ly
