#pragma once
#include "settlement/AutoSettlement.h"
#include "templates/ActionDialog.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// "自动结算": the conditions of an automatic settlement run (date range,
// supplier, material class, material) and the run itself behind the progress
// face; the window stays open for a further run with the same conditions.
class Balance_KF_Autobalance : public ActionDialog {
    Q_OBJECT
public:
    explicit Balance_KF_Autobalance(QWidget *parent = nullptr);
    static QueryDialogDesign autobalanceDesign();
    // The run's conditions as the fields hold them now.
    AutoSettlementConditions conditions();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Balance_KF_AutobalanceKind{"Balance_KF_Autobalance"};

void registerSettlementWindows(WindowRegistry &registry);

} // namespace ly
