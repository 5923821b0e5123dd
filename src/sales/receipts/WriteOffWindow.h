#pragma once
#include "sales/receipts/WriteOff.h"
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "widgets/WindowRegistry.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolBar;

namespace ly {

class Grid;
class WindowRegistry;

// What the receipt list hands the write-off window: the customer of the
// receipt chosen for write-off.
struct WriteOffOpen {
    QString customer;
};

// 回款核销管理: one customer's open delivery and return lines (CxbbGrid) beside
// its open audited receipts (CxbbGrid1), each closed by its totals row. The
// rows and their rules are WriteOffSide's, the posting WriteOffPosting's; the
// grids show them. Its set-up, read as it is shown: both grid layouts, the
// customer's name and both sides' open rows.
class Xs_M_Return : public QWidget, public ParameterizedWindow<WriteOffOpen>, public SetUpWindow {
    Q_OBJECT
public:
    explicit Xs_M_Return(QWidget *parent = nullptr);

    void setWindowParams(const WriteOffOpen &params) override;
    bool setUpWhole() const override { return setUp_.whole(); }

    QToolBar *SzToolbar = nullptr; // "qbxz" "qbqx" "hx" "bz" "fh"
    QLabel *Custom = nullptr;      // the customer's name; its code is customerCode()
    Grid *CxbbGrid = nullptr;      // goods
    Grid *CxbbGrid1 = nullptr;     // receipts
    QLineEdit *Ydtext = nullptr;   // the amount editor
    QAction *action(const QString &key) const;

    const QString &customerCode() const { return customer_; }
    WriteOffSide &goods() { return goods_; }
    WriteOffSide &receipts() { return receipts_; }
    const GridLayout &goodsLayout() const { return goodsLayout_; }
    const GridLayout &receiptLayout() const { return receiptLayout_; }

    void FillGoodsGrid();
    void FillReceiptGrid();
    void SelectAllRows();
    void ClearAllRows();
    void PostWriteOff();
    // The double click on a data row of a grid, in the column `key`.
    void chooseRow(bool goodsGrid, int row, const QString &key);
    // Opens the amount editor on a data row; ends with endAmountEdit.
    void startAmountEdit(bool goodsGrid, int row);
    void endAmountEdit();
    // The back colour of an amount cell whose edit is open.
    QColor editingColour() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readSetUp();
    void leaveWithoutSetUp();
    void runAction(const QString &key);
    void showSide(bool goodsGrid);
    void doubleClicked(bool goodsGrid);
    Grid *gridOf(bool goodsGrid) const { return goodsGrid ? CxbbGrid : CxbbGrid1; }
    int amountColumn(bool goodsGrid) const;

    QString customer_;
    WriteOffSide goods_{true}, receipts_{false};
    GridLayout goodsLayout_, receiptLayout_;
    bool editGoods_ = true;
    int editRow_ = -1;
    bool loaded_ = false;
    // Clear-all writes "False" into the totals rows' mark cells; a refill
    // leaves them empty again. [0] goods, [1] receipts.
    bool totalsMarked_[2] = {false, false};
    WindowSetUp setUp_{this};
};

inline constexpr WindowKind<WriteOffOpen> Xs_M_ReturnKind{"Xs_M_Return"};

void registerWriteOffWindow(WindowRegistry &registry);

} // namespace ly
