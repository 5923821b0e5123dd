#pragma once
#include "templates/PeriodCloseWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> Cg_accountKind{"Cg_account"};

// 月末结帐 of purchasing: closes the first open period of the login year and
// undoes the last closed one; the operator may move the selection, the
// actions find their period themselves.
class Cg_account : public PeriodCloseWindow {
    Q_OBJECT
public:
    explicit Cg_account(QWidget *parent = nullptr);
};

PeriodCloseDesign purchaseMonthCloseDesign();

void registerPurchaseMonthCloseWindows(WindowRegistry &registry);

} // namespace ly
