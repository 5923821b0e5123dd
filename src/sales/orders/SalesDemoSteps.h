#pragma once
#include "core/BillOutcome.h"
#include "sales/orders/SalesOrder.h"

namespace ly {

// What every demo step of the sales documents uses, whichever step runs it.

// The context of another document kind a demo step works in: who works and
// the digits of `c`, the rest as the kind's defaults.
template <class Context>
Context demoContextOf(const SalesOrderContext &c)
{
    Context d;
    d.operatorCode = c.operatorCode;
    d.operatorName = c.operatorName;
    d.businessDate = c.businessDate;
    d.amountDecimals = c.amountDecimals;
    d.priceDecimals = c.priceDecimals;
    d.quantityDecimals = c.quantityDecimals;
    return d;
}

} // namespace ly
