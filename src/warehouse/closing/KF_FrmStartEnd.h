#pragma once
#include "warehouse/closing/CloseTabsWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> KF_FrmStartEndKind{"KF_FrmStartEnd"};

// 期初结帐: closes the opening of the chosen warehouses (tab 0, the
// operator's open warehouses) or undoes their close (tab 1, the closed ones),
// all of one run in one transaction, through KF_SP_StartCheck.
class KF_FrmStartEnd : public CloseTabsWindow {
    Q_OBJECT
public:
    explicit KF_FrmStartEnd(QWidget *parent = nullptr);
    static WarehouseBatchActionDesign description();
};

// Registers the opening close and the initialisation-complete window.
void registerOpeningCloseWindows(WindowRegistry &registry);

} // namespace ly
