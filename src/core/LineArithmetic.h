#pragma once
#include "db/Decimal.h"

#include <QString>

namespace ly {

// The arithmetic of a document line that the sales and the purchase
// documents share: prices and amounts as the grids show them, and the
// conversion of the document's currency into the standard currency.

// A computed price or amount as the grid shows it: rounded half away from
// zero to `decimals`, no grouping, at least one digit before the point and
// exactly `decimals` after it; with 0 decimals the text ends in the point
// ("117.").
QString fixedText(const Decimal &value, int decimals);

// "1" when a conversion flag reads as true ("1", "True", a non-zero number), else "0".
QString normalizedConvertFlag(const QString &flag);
// An amount of the order's currency in the standard currency: divided by the
// rate when the flag is "1", multiplied otherwise, rounded to `decimals`.
// The rate must not be zero.
Decimal toStandardCurrency(const Decimal &value, const Decimal &rate, const QString &flag, int decimals);

} // namespace ly
