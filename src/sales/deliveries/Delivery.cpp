#include "sales/deliveries/Delivery.h"

#include "db/Dialect.h"

namespace ly {

const QStringList &deliveryColumnCodes() { return billColumnCodes<24>(); }

QString invoicedInFullCondition(const Dialect &d, const QString &line)
{
    const auto q = [&line](const char *column) {
        return QStringLiteral("ABS(COALESCE(%1.%2, 0))").arg(line, QLatin1String(column));
    };
    return d.compare(q("InvQuantity"), u">=", q("Recquantity"), Dialect::kQuantityScale);
}

DeliveryContext DeliveryContext::fromSession()
{
    DeliveryContext ctx{DocumentContext::fromSession()};
    ctx.operatorCode = ctx.operatorCode.trimmed();
    return ctx;
}

} // namespace ly
