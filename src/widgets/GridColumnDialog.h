#pragma once
#include "widgets/GridLayout.h"
#include "widgets/WindowSetUp.h"

#include <QDialog>

class QPushButton;

namespace ly {

// The column choice dialog "表格显示项目设置": one row per column of a layout
// code with its titles and a tick "√" for the columns shown. OK stores the
// ticks as ColHidden of each column (at least one must be ticked); Cancel
// stores nothing. Each list row keeps its column's key, so the rows are
// written to their own columns whatever happens to the table meanwhile.
// Both layouts are its set-up, read as it is made for an opening: one that
// cannot be read whole leaves it blank, with only 取消, and stores nothing.
class XT_BgxsxmszFrm : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    // Lays out its list from the layout "Gy_Wgxsxm" and fills it with the
    // columns of gridCode, through the set-up step.
    explicit XT_BgxsxmszFrm(const QString &gridCode, QWidget *parent = nullptr);
    bool setUpWhole() const override { return setUp_.whole(); }

    Grid *XmxzGrid;
    QPushButton *QdCommand; // "确定(&O)"
    QPushButton *QxCommand; // "取消(&C)"

    const QString &gridCode() const { return gridCode_; }
    void FillColumnList();
    // Flips the tick of a list row (a double click, the space bar).
    void flipTick(int row);
    int tickedCount() const;
    // OK: stores the ticks and closes; false (and stays open) when nothing is
    // ticked or the write failed.
    bool confirm();

private:
    QString gridCode_;
    GridLayout layout_;
    int titleCol1_ = -1;
    int titleCol2_ = -1;
    int tickCol_ = -1;
    WindowSetUp setUp_{this, {QStringLiteral("QxCommand")}};
};

// Runs the column choice dialog for the layout code, then shows or hides the
// grid's columns as stored (also after Cancel).
void ShowGridColumnDialog(Grid &grid, const QString &gridCode, const GridLayout &layout);

} // namespace ly
