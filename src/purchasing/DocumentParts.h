#pragma once
// What the purchase documents' records do alike: a line's cells read and
// written by index, and a context filled from the session with whichever of
// the operator, the business date, the login year and the digits it keeps.
#include "core/Session.h"

#include <QString>

#include <array>
#include <cstddef>

namespace ly {

// The cell at `index` ("" for -1, what a cell code out of range gives).
template <std::size_t N>
QString cellAt(const std::array<QString, N> &cells, int index)
{
    return index < 0 ? QString() : cells[std::size_t(index)];
}

// Writes the cell at `index`; false (nothing written) for -1.
template <std::size_t N>
bool setCellAt(std::array<QString, N> &cells, int index, const QString &text)
{
    if (index < 0)
        return false;
    cells[std::size_t(index)] = text;
    return true;
}

template <class Context>
Context contextFromSession()
{
    const Session &s = Session::current();
    Context c;
    c.operatorCode = s.ctx.Str_OperatorCode;
    c.operatorName = s.ctx.Str_OperatorName;
    c.businessDate = s.ctx.Dat_BusinessDate;
    if constexpr (requires { c.accYear; })
        c.accYear = s.ctx.Int_AccYear;
    if constexpr (requires { c.amountDecimals; })
        c.amountDecimals = s.params.Int_AmountDecimals;
    if constexpr (requires { c.priceDecimals; })
        c.priceDecimals = s.params.Int_PriceDecimals;
    c.quantityDecimals = s.params.Int_QuantityDecimals;
    // The widths too, which bound a typed figure's integer digits as the
    // cells' limits bound them.
    if constexpr (requires { c.amountWidth; })
        c.amountWidth = s.params.Int_AmountWidth;
    if constexpr (requires { c.priceWidth; })
        c.priceWidth = s.params.Int_PriceWidth;
    c.quantityWidth = s.params.Int_QuantityWidth;
    return c;
}

} // namespace ly
