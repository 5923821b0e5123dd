#include "sales/deliveries/Delivery.h"

#include "db/Dialect.h"

namespace ly {

const QStringList &deliveryColumnCodes() { return billColumnCodes<24>(); }

namespace {

QString invoicedAgainstReceived(const Dialect &d, const QString &line, QStringView op)
{
    const auto q = [&line](const char *column) {
        const QString c = QLatin1String(column);
        return QStringLiteral("ABS(COALESCE(%1, 0))").arg(line.isEmpty() ? c : line + u'.' + c);
    };
    return d.compare(q("InvQuantity"), op, q("Recquantity"), Dialect::kQuantityScale);
}

} // namespace

QString invoicedInFullCondition(const Dialect &d, const QString &line)
{
    return invoicedAgainstReceived(d, line, u">=");
}

QString leftToInvoiceCondition(const Dialect &d, const QString &line)
{
    return invoicedAgainstReceived(d, line, u"<");
}

DeliveryContext DeliveryContext::fromSession()
{
    DeliveryContext ctx{DocumentContext::fromSession()};
    ctx.operatorCode = ctx.operatorCode.trimmed();
    return ctx;
}

} // namespace ly
