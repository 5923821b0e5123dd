/*
 * Sums what documents take of a source line and judges from the finished sum whether they hold the
 * line's amount or their own money.
 */
#include "sales/orders/LineParts.h"

namespace ly {

namespace {

constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

} // namespace

LineParts &LineParts::operator+=(const LineParts &other)
{
    quantity += other.quantity;
    money += other.money;
    capital += other.capital;
    converted = converted || other.converted;
    return *this;
}

Decimal heldMoney(const LineParts &parts, const LineWhole &line)
{
    const Decimal taken = parts.quantity.rounded(kQuantityScale);
    if (!parts.converted || taken.isZero() || taken != line.limit.rounded(kQuantityScale))
        return parts.money;
    const Decimal capital = parts.capital.abs().rounded(line.decimals);
    const Decimal capitalWhole = line.capitalWhole.abs().rounded(line.decimals);
    // With whole 100 and capitalWhole 700, converted parts of money 100.01 and capital 700 hold
    // 100; money 99 with capital 690 stays 99.
    if (capital == capitalWhole || (capital < capitalWhole && parts.money.abs() > line.whole.abs()))
        return line.whole;
    return parts.money;
}

} // namespace ly
