#pragma once
#include "templates/WindowSetUp.h"
#include "widgets/GridLayout.h"
#include "warehouse/settings/StockOptionsStore.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ly {

class Grid;
class WindowRegistry;

// "系统帐套参数设置": the eight warehouse options over StockOptionsStore.
// Editable until the warehouse initialisation is complete, then shown only.
// A box whose row the account set lacks stays unticked and disabled. The
// options are its set-up, read at every showing: options that cannot be read
// leave every box and 确定 off, with only 取消.
class KF_FrmAccInfo : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit KF_FrmAccInfo(QWidget *parent = nullptr);
    bool setUpWhole() const override { return setUp_.whole(); }

    void LoadAccOptions();
    // Saves, tells the operator, reloads the running program's options and
    // closes; a refusal or a failure is told and the dialog stays open.
    void SaveAccOptions();
    // The dependency rule, run after every change of a box.
    void ChkArea_Click(int index);

    std::array<QCheckBox *, kStockOptionBoxes> ChkArea{};
    std::array<QPushButton *, 2> cmdOK{};

protected:
    void showEvent(QShowEvent *event) override;

private:
    StockOptionFlags ticked() const;
    void showStates(const StockOptionFlags &ticked);

    StockOptionsView view_;
    bool applying_ = false;
    WindowSetUp setUp_{this, {QStringLiteral("cmdOK_1")}};
};

// "会计日历表": the periods of the login year with their first and last day
// and a mark on those the warehouse month-end close has closed.
// The calendar is the window's set-up, read at every showing: one that
// cannot be read whole leaves the grid empty, with only 关闭.
class KF_FrmKjrlb : public QDialog, public SetUpWindow {
    Q_OBJECT
public:
    explicit KF_FrmKjrlb(QWidget *parent = nullptr);
    void FillKjrlbGrid();
    bool setUpWhole() const override { return setUp_.whole(); }

    QLabel *Lbl_labTitle = nullptr;
    QLabel *Lbl_labText = nullptr;
    Grid *vsFlx_Grid = nullptr;
    QPushButton *Com_Qx = nullptr;
    GridLayout layout;

protected:
    void showEvent(QShowEvent *event) override;

private:
    WindowSetUp setUp_{this, {QStringLiteral("Com_Qx")}};
};

// "整理现存量": asks for confirmation, then rebuilds the stock on hand.
class KF_FrmModiNowQuan : public QDialog {
    Q_OBJECT
public:
    explicit KF_FrmModiNowQuan(QWidget *parent = nullptr);
    // One transaction around KF_SP_ModiNowQuan, then "现存量整理完毕!"; a
    // failure rolls back and is shown, and the window stays open.
    bool RunModiNowQuan();
    void QdCommand_Click(int index);

    QLabel *Label1 = nullptr;
    std::array<QPushButton *, 2> QdCommand{};
};

void registerStockPeriodWindows(WindowRegistry &registry);

} // namespace ly
