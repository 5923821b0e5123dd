/*
 * Works out a document line's money in its own, the standard and its source's currency, and tells
 * when a line's product is too large to store. The conversions all read the flag through one
 * normalization, so both directions agree on when to divide. Amounts are rounded as the last step
 * of a conversion, and tax is then taken from the rounded amounts.
 */
#include "core/LineArithmetic.h"

#include "core/FieldChecks.h"
#include "core/InputFilters.h"


namespace ly {

namespace {

bool readsTrue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    return !leadingDecimal(t).isZero();
}

} // namespace

QString fixedText(const Decimal &value, int decimals)
{
    const QString text = value.rounded(decimals).toString(decimals);
    return decimals == 0 ? text + u'.' : text;
}

QString normalizedConvertFlag(const QString &flag)
{
    return readsTrue(flag) ? QStringLiteral("1") : QStringLiteral("0");
}

Decimal toStandardCurrency(const Decimal &value, const Decimal &rate, const QString &flag, int decimals)
{
    // With rate 8, an amount of 100 becomes 12.5 under flag "1" and 800 otherwise.
    const Decimal v = normalizedConvertFlag(flag) == u"1" ? value / rate : value * rate;
    return v.rounded(decimals);
}

Decimal fromStandardCurrency(const Decimal &standard, const Decimal &rate, const QString &flag, int decimals)
{
    const Decimal v = normalizedConvertFlag(flag) == u"1" ? standard * rate : standard / rate;
    return v.rounded(decimals);
}

bool HeaderCurrency::sameAs(const QString &other) const
{
    return code.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
}

Decimal amountForSource(const Decimal &own, const Decimal &standard, const QString &ownCurrency,
                        const HeaderCurrency &source, int decimals)
{
    // Tested first so that an amount in the source's own currency never goes through a rate, which
    // could change its last digits.
    if (source.sameAs(ownCurrency))
        return own.rounded(decimals);
    // Must come before the conversion, which would divide or multiply by the rate of a source that
    // names no currency.
    if (source.code.trimmed().isEmpty())
        return standard.rounded(decimals);
    return fromStandardCurrency(standard, source.rate, source.flag, decimals);
}

LineMoney lineMoney(const Decimal &whole, const Decimal &net, int decimals)
{
    LineMoney m{whole.rounded(decimals), net.rounded(decimals), {}};
    // Taken from the rounded parts: 10.005 and 8.854 at 2 decimals give 10.01 - 8.85 = 1.16, where
    // rounding the raw difference would give 1.15.
    m.tax = m.whole - m.net;
    return m;
}

LineMoney standardLineMoney(const LineMoney &own, const Decimal &rate, const QString &flag, int decimals)
{
    LineMoney m{toStandardCurrency(own.whole, rate, flag, decimals), toStandardCurrency(own.net, rate, flag, decimals), {}};
    // The own tax is not converted, as its separate rounding could break the sum.
    m.tax = m.whole - m.net;
    return m;
}

} // namespace ly

namespace ly {

bool lineProductBeyondAmount(const Decimal &quantity, const Decimal &price)
{
    try {
        // The product is judged unrounded, and its text is made inside the try so that a failure
        // there also counts as beyond.
        return workedOutFigureBeyondColumn((quantity * price).toString(), TypeSignedAmount, 0);
    } catch (const std::exception &) {
        return true; // beyond the decimal itself
    }
}

std::optional<BillOutcome> lineAmountBeyondColumn(int line, const Decimal &quantity, const Decimal &price,
                                                  const QString &amountCell)
{
    if (!lineProductBeyondAmount(quantity, price))
        return std::nullopt;
    return lineOutOfRangeRefusal(line).atCell(line, amountCell);
}

} // namespace ly
