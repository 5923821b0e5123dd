#pragma once
#include "widgets/WindowRegistry.h"

namespace ly {

// Which purchase-plan execution list the shared condition dialog serves:
// 1 the summary list (Cg_PurPlanExecThingSum), 2 the detail list
// (Cg_PurPlanExecThing). Each list gives it again before it shows the dialog.
struct PlanExecQueryParams {
    int Int_PlanExecList = 1;
};

inline constexpr WindowKind<PlanExecQueryParams> Cg_PlanExecThingQueryKind{"Cg_PlanExecThingQuery"};

} // namespace ly
