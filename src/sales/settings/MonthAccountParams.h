#pragma once
#include "widgets/WindowRegistry.h"

namespace ly {

// The sales month-end window closes the month or reopens it.
struct MonthAccountParams {
    bool BlTemp = true; // true: close the month; false: reopen it
};

inline constexpr WindowKind<MonthAccountParams> Xs_Z_MonthAccountKind{"Xs_Z_MonthAccount"};

} // namespace ly
