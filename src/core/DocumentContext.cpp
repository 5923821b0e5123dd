/*
 * Copies the current session's operator, business date and digit settings into a value of its own.
 * The result keeps no reference to the session, so a later change there does not reach a context
 * already taken.
 */
#include "core/DocumentContext.h"

#include "core/Session.h"

namespace ly {

DocumentContext DocumentContext::fromSession()
{
    const Session &s = Session::current();
    DocumentContext c;
    c.operatorCode = s.ctx.Str_OperatorCode;
    c.operatorName = s.ctx.Str_OperatorName;
    c.businessDate = s.ctx.Dat_BusinessDate;
    c.amountDecimals = s.params.Int_AmountDecimals;
    c.priceDecimals = s.params.Int_PriceDecimals;
    c.quantityDecimals = s.params.Int_QuantityDecimals;
    c.amountWidth = s.params.Int_AmountWidth;
    c.priceWidth = s.params.Int_PriceWidth;
    c.quantityWidth = s.params.Int_QuantityWidth;
    return c;
}

} // namespace ly
