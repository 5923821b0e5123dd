#pragma once
#include "warehouse/closing/CloseTabsWindow.h"
#include "warehouse/closing/MonthEndClose.h"
#include "widgets/WindowRegistry.h"

#include <memory>

class QLabel;

namespace ly {

inline constexpr WindowKind<> KF_FrmCheckKind{"KF_FrmCheck"};

// 月末结帐: closes the first open stock period for the chosen warehouses
// (tab 0) or undoes such a close (tab 1), every warehouse of a run in one
// transaction, through the month-end procedures. Each tab shows the period
// it works on; the period is read again whenever a tab is listed.
class KF_FrmCheck : public CloseTabsWindow {
    Q_OBJECT
public:
    explicit KF_FrmCheck(QWidget *parent = nullptr);

    // The period shown on the visible tab (Int_CheckYear, Int_CheckPeriod):
    // kept when a tab finds none, as the last one found.
    StockPeriod checkPeriod() const;

    QLabel *lblCheckYear = nullptr;
    QLabel *lblUnYear = nullptr;

    struct State;

private:
    KF_FrmCheck(std::shared_ptr<State> state, QWidget *parent);
    void closeClicked();
    void undoClicked();

    std::shared_ptr<State> state_;
};

void registerMonthEndCloseWindows(WindowRegistry &registry);

} // namespace ly
