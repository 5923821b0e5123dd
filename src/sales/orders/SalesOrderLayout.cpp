/*
 * Puts the header field rules and grid column rules together, in that order.
 */
#include "sales/orders/SalesOrderLayout.h"

#include "widgets/LayoutSaveRules.h"

namespace ly {

SalesOrderSaveRules salesOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid)
{
    return {headerFieldRules(fields), lineColumnRules(grid)};
}

} // namespace ly
