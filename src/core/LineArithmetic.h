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
// The other way: an amount of the standard currency in the currency of
// that rate and flag, rounded to `decimals`. The rate must not be zero.
Decimal fromStandardCurrency(const Decimal &standard, const Decimal &rate, const QString &flag, int decimals);

// A document's currency as its header keeps it: the code (empty: the
// standard currency itself), the rate and its conversion flag.
struct HeaderCurrency {
    QString code;
    Decimal rate;
    QString flag;
    // Whether `other` names the same currency, whatever its rate.
    bool sameAs(const QString &other) const;
};

// What a document's amount stands for on a line of its source, kept in the
// source's currency: the document's own amount where both name one
// currency (whatever their rates), else its standard-currency amount in the
// source's currency at the source's rate (the standard amount itself where
// the source has no currency); rounded once to `decimals`. Every posting of
// a document's money onto its source's line asks this, so that a figure
// taken back later is the figure posted.
Decimal amountForSource(const Decimal &own, const Decimal &standard, const QString &ownCurrency,
                        const HeaderCurrency &source, int decimals);

// A line's money as every document shows and stores it: the amount with tax
// and the amount without it each rounded once to `decimals`, and the tax
// their difference, so that net + tax is the amount exactly whatever the
// arithmetic that made them left in their last digits.
struct LineMoney {
    Decimal whole, net, tax;
};
LineMoney lineMoney(const Decimal &whole, const Decimal &net, int decimals);
// The same line in the standard currency: the two amounts converted
// (toStandardCurrency), the tax again their difference, so that the standard
// parts add up as the document's own do.
LineMoney standardLineMoney(const LineMoney &own, const Decimal &rate, const QString &flag, int decimals);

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
