/*
 * Recalculates a return line's prices through the shared line-price routine, giving it one fixed
 * column map built on first use.
 */
#include "sales/returns/ReturnLinePrices.h"

namespace ly {

const LinePriceColumns &returnPriceColumns()
{
    static const LinePriceColumns columns{"006", "006", "007", "008", "009", "010", "012", "013", false};
    return columns;
}

void recalcReturnLine(ReturnLine &l, QStringView code, int priceDecimals, int amountDecimals)
{
    recalcLinePrices(l, returnPriceColumns(), code, priceDecimals, amountDecimals);
}

} // namespace ly
