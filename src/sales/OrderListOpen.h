#pragma once
#include "common/DocumentOpen.h"
#include "common/WindowRegistry.h"

namespace ly {

// What the order list hands the order window for an operator of purchasing:
// the order opened from the list, and the reply flag CgHdbz (the order is
// opened for a buyer's answer). The order window takes it besides
// DocumentOpen; the list falls back to DocumentOpen alone while it does not.
struct SalesOrderOpen {
    DocumentOpen open{};
    bool CgHdbz = false;
};

inline constexpr WindowKind<SalesOrderOpen, DocumentResult> Xs_O_OrderBillReplyKind{"Xs_O_OrderBill"};

} // namespace ly
