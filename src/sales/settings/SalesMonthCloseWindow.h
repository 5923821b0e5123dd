#pragma once
#include "sales/settings/MonthAccountParams.h"
#include "templates/PeriodCloseWindow.h"

namespace ly {

// 月末结帐 / 恢复结帐 of sales: the opener's BlTemp chooses the mode; the grid
// is disabled and the action works on the row chosen when the window loaded.
class Xs_Z_MonthAccount : public PeriodCloseWindow, public ParameterizedWindow<MonthAccountParams> {
    Q_OBJECT
public:
    explicit Xs_Z_MonthAccount(QWidget *parent = nullptr);
    void setWindowParams(const MonthAccountParams &params) override;
    bool BlTemp() const { return blTemp_; }

private:
    bool blTemp_ = true;
};

PeriodCloseDesign salesMonthCloseDesign(bool closeMode);

void registerSalesMonthCloseWindows(WindowRegistry &registry);

} // namespace ly
