/*
 * Keeps one optional snapshot per list kind: activating fills an empty slot with defaults,
 * confirming overwrites it and forgetting empties it.
 */
#include "purchasing/invoices/InvoiceQueryMemory.h"

namespace ly {

std::optional<InvoiceQuerySnapshot> InvoiceQueryMemory::activate(int kind)
{
    if (kind == shown_)
        return std::nullopt;
    // Set before the range check, so a second call for an unserved kind such as 7 returns nullopt,
    // not the defaults again.
    shown_ = kind;
    // A kind no list serves shows the defaults and remembers nothing.
    if (!valid(kind))
        return InvoiceQuerySnapshot::defaults(businessDate_);
    if (!kept_[size_t(kind)])
        kept_[size_t(kind)] = InvoiceQuerySnapshot::defaults(businessDate_);
    return kept_[size_t(kind)];
}

void InvoiceQueryMemory::confirm(int kind, const InvoiceQuerySnapshot &s)
{
    shown_ = kind;
    if (valid(kind))
        kept_[size_t(kind)] = s;
}

void InvoiceQueryMemory::forget(int kind)
{
    if (valid(kind))
        kept_[size_t(kind)].reset();
}

std::optional<InvoiceQuerySnapshot> InvoiceQueryMemory::remembered(int kind) const
{
    return valid(kind) ? kept_[size_t(kind)] : std::nullopt;
}

} // namespace ly
