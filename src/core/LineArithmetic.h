#pragma once
#include "core/BillOutcome.h"
#include "db/Decimal.h"

#include <QString>
#include <optional>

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

// Whether the quantity times the price is beyond an amount's column (or the
// decimal itself): then the line's amount can be none its arithmetic made
// of them, but a figure its cell refused that the save met.
bool lineProductBeyondAmount(const Decimal &quantity, const Decimal &price);
// What a store tells of such a line (from 1), its amount standing in cell
// `amountCell`: "单据中第  n 条分录录入数据超出允许范围!" at that cell; nothing
// for any other line.
std::optional<BillOutcome> lineAmountBeyondColumn(int line, const Decimal &quantity, const Decimal &price,
                                                  const QString &amountCell);

} // namespace ly
