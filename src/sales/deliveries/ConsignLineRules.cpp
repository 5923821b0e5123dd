/*
 * Chooses the refusal for a negative price or amount and tests a typed number in a fixed order,
 * stopping at the first refusal.
 */
#include "sales/deliveries/ConsignLineRules.h"

namespace ly {

QString negativePriceMessage(const LinePriceColumns &c, QStringView code)
{
    const auto is = [code](const char *k) { return code == QLatin1String(k); };
    if (is(c.taxPrice))
        return QStringLiteral("含税单价必须大于等于0!");
    if (is(c.whole))
        return QStringLiteral("总金额必须大于等于0!");
    if (is(c.net))
        return QStringLiteral("无税金额必须大于等于0!");
    if (is(c.netPrice))
        return QStringLiteral("不含税单价必须大于等于0!");
    return {};
}

BillOutcome checkNumberCell(const QString &text, const QString &negative,
                            const std::function<BillOutcome(const Decimal &)> &bound)
{
    if (text.isEmpty())
        return BillOutcome::done();
    const Decimal value = leadingDecimal(text);
    if (value.sign() < 0)
        return BillOutcome::refused(negative);
    if (bound)
        if (BillOutcome o = bound(value); !o)
            return o;
    // The strict parse comes last, so text that leadingDecimal takes a value from but
    // Decimal::parse rejects is first judged by its sign and bound.
    if (!Decimal::parse(text))
        return BillOutcome::refused(kConsignLineBadNumber);
    return BillOutcome::done();
}

} // namespace ly
