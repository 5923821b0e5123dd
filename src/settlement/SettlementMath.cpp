/*
 * Computes the figures a settlement stores, compares or shows, from its arguments alone and
 * without shared state. The two unit conversions mirror each other and give back nothing when
 * their divisor is zero, while the price function divides by one instead. The repricing of receipt
 * lines uses the spreading and the price together: the first gives each line its money, the second
 * turns that money into a unit price.
 */
#include "settlement/SettlementMath.h"

#include "core/FieldChecks.h"

namespace ly {

std::optional<Decimal> toStockUnits(const Decimal &quantity, const Decimal &con1, const Decimal &con2)
{
    if (con2.isZero())
        return std::nullopt;
    return quantity * con1 / con2;
}

std::optional<Decimal> toPurchaseUnits(const Decimal &stockQuantity, const Decimal &con1, const Decimal &con2)
{
    if (con1.isZero())
        return std::nullopt;
    return stockQuantity * con2 / con1;
}

QString settlementMatchKey(const QString &supplier, const QString &material, const Decimal &stockQuantity)
{
    return supplier.trimmed().toLower() + u'#' + material.trimmed().toLower() + u'$' + stockQuantity.toString(6);
}

// For example, 100 over the weights 1, 1, 1 with 2 decimals gives 33.33 three times, 99.99 in all,
// and the 0.01 left over makes the last share 33.34.
QVector<Decimal> spreadByWeights(const Decimal &total, const QVector<Decimal> &weights, int decimals,
                                 RemainderOn remainder)
{
    QVector<Decimal> shares(weights.size());
    if (weights.isEmpty())
        return shares;
    Decimal sum;
    for (const Decimal &w : weights)
        sum += w;
    Decimal given;
    if (!sum.isZero()) {
        for (qsizetype i = 0; i < weights.size(); ++i) {
            shares[i] = (total * weights[i] / sum).rounded(decimals);
            given += shares[i];
        }
    }
    const qsizetype at = remainder == RemainderOn::First ? 0 : weights.size() - 1;
    // The total is not rounded here, so digits beyond `decimals` end up on the remainder line
    // unless the caller rounds first, as repriceBill does.
    shares[at] += total - given;
    return shares;
}

Decimal settledPrice(const Decimal &money, const Decimal &quantity, int priceDecimals)
{
    if (quantity.isZero())
        return money.rounded(priceDecimals);
    return (money / quantity).rounded(priceDecimals);
}

QString blankZeroText(const Decimal &value) { return value.isZero() ? QString() : value.toString(); }

void recalcCostingLine(CostingLineCells &line, QStringView changedColumn, const SettlementDigits &digits)
{
    const Decimal q = leadingDecimal(line.quantity);
    const Decimal p = leadingDecimal(line.price);
    const auto amount = [&](const Decimal &v) { return v.isZero() ? QString() : v.toString(digits.amount); };
    if (changedColumn == u"005") {
        line.money = amount(q * p);
        line.planMoney = amount(q * leadingDecimal(line.planPrice));
    } else if (changedColumn == u"007") {
        line.money = amount(q * p);
    } else if (changedColumn == u"009") {
        const Decimal m = leadingDecimal(line.money);
        if (!q.isZero() && !(m / q).isZero())
            line.price = (m / q).toString(digits.price);
    }
}

} // namespace ly
