#pragma once
#include "core/DocumentOpen.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// The purchase invoice window: a document window that also takes its
// invoice kind (1 to 6).
struct InvoiceBillParams {
    DocumentOpen open{};
    int InvoiceType = 1;
};

// The query dialog shared by the purchase invoice lists.
struct InvoiceQueryParams {
    int InvoiceType = 1;
};

inline constexpr WindowKind<InvoiceBillParams, DocumentResult> Cg_InvoiceBillKind{"Cg_InvoiceBill"};
inline constexpr WindowKind<InvoiceQueryParams> Cg_InvoiceQueryKind{"Cg_InvoiceQuery"};

} // namespace ly
