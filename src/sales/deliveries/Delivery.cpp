#include "sales/deliveries/Delivery.h"


namespace ly {

const QStringList &deliveryColumnCodes() { return billColumnCodes<24>(); }

DeliveryContext DeliveryContext::fromSession()
{
    DeliveryContext ctx{DocumentContext::fromSession()};
    ctx.operatorCode = ctx.operatorCode.trimmed();
    return ctx;
}

} // namespace ly
