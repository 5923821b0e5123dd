#include "warehouse/posting/SourceShares.h"

namespace ly {

namespace {

// The decimals running totals and document lines are stored with.
constexpr int kStoredScale = 6;

int scaleOf(int decimals)
{
    return decimals >= 0 && decimals < kStoredScale ? decimals : kStoredScale;
}

Decimal signOf(const Decimal &quantity)
{
    return Decimal(quantity.sign() < 0 ? -1 : 1);
}

} // namespace

Decimal sourceWholeInStock(const Decimal &quantity, const SourceUnitConversion &convert, int decimals)
{
    return convert(quantity, UnitDirection::ToStockUnits).rounded(scaleOf(decimals));
}

Decimal sourceOpenInStock(const Decimal &quantity, const Decimal &taken, const SourceUnitConversion &convert,
                          int decimals)
{
    const Decimal open = (sourceWholeInStock(quantity, convert, decimals) - taken).truncated(scaleOf(decimals));
    return signOf(quantity) * open > Decimal() ? open : Decimal();
}

SourceShares sourceSharesOf(const SourceLineTaken &line, const QVector<Decimal> &stock,
                            const SourceUnitConversion &convert, int decimals)
{
    SourceShares out;
    const Decimal s = signOf(line.quantity);
    const Decimal whole = sourceWholeInStock(line.quantity, convert, decimals);
    Decimal after = line.byOthers;
    Decimal sum;
    for (const Decimal &q : stock) {
        after += q;
        out.shares.append(convert(q, UnitDirection::FromStockUnits).rounded(kStoredScale));
        sum += out.shares.last();
    }
    out.beyond = s * after > s * whole && s * after > s * line.before;
    if (out.shares.isEmpty())
        return out;
    Decimal &last = out.shares.last();
    if (s * after >= s * whole) {
        last += line.quantity - line.kept - sum;
        return out;
    }
    // Short of the whole, the running total stays short of it too: a line
    // shown received or issued in full is one whose goods all came.
    const Decimal ceiling = line.quantity - s * Decimal(1) / Decimal(1000000);
    const Decimal total = line.kept + sum;
    if (s * total > s * ceiling) {
        last -= total - ceiling;
        if (s * last < Decimal())
            last = Decimal();
    }
    return out;
}

} // namespace ly
