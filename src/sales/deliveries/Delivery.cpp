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

QString settledByCashCondition(const QString &line)
{
    // The flag alone may be a write-off's, settled on a part of the money
    // with the rest still owed; a cash audit that settled the line marks its
    // own link as well.
    return QStringLiteral("(%1.settleallflag = 1 AND EXISTS (SELECT 1 FROM Xs_Invoice_Consign k "
                          "WHERE k.ConsignBillMainID = %1.ConsignBillMainID AND k.ConsignBillSubID = %1.ConsignBillSubID "
                          "AND k.SettleSet = 1))")
        .arg(line);
}

DeliveryContext DeliveryContext::fromSession()
{
    DeliveryContext ctx{DocumentContext::fromSession()};
    ctx.operatorCode = ctx.operatorCode.trimmed();
    return ctx;
}

} // namespace ly
