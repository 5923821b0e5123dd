#include "sales/deliveries/Delivery.h"

#include "core/Session.h"

namespace ly {

const QStringList &deliveryColumnCodes() { return billColumnCodes<24>(); }

DeliveryContext DeliveryContext::fromSession()
{
    const Session &s = Session::current();
    DeliveryContext ctx;
    ctx.operatorCode = s.ctx.Str_OperatorCode.trimmed();
    ctx.operatorName = s.ctx.Str_OperatorName;
    ctx.businessDate = s.ctx.Dat_BusinessDate;
    ctx.amountDecimals = s.params.Int_AmountDecimals;
    ctx.priceDecimals = s.params.Int_PriceDecimals;
    ctx.quantityDecimals = s.params.Int_QuantityDecimals;
    return ctx;
}

} // namespace ly
