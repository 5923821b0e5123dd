#pragma once
#include "widgets/WindowRegistry.h"

#include <QString>

namespace ly {

// Which plan editor the salesperson, goods and customer plan selector opens.
struct PlanSelectorParams {
    QString Str_PlanKind{}; // "Xs_P_PersonPlan", "Xs_P_WarePlan" or "Xs_P_CusPlan"
};

inline constexpr WindowKind<PlanSelectorParams> Xs_P_PersonPlanQueryKind{"Xs_P_PersonPlanQuery"};

} // namespace ly
