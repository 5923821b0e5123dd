#pragma once
#include "db/Decimal.h"

namespace ly {

// What the documents on file take of a source line, summed: their quantity,
// signed as stored, their standard money, and their money in the line's
// currency, each part's own where it is in that currency, else its
// standard money converted alone. Parts in another currency never add up to
// the line's amount exactly, however each is rounded; so a line they take
// in full by quantity holds its amount where their standard money comes to
// the line's standard amount, or stays below it while their conversions
// would take the line beyond its amount: parts worth no more than the line
// hold no more than its amount, parts worth more hold what they are worth.
// The figure is judged from the whole set on file, so it is the same
// whatever order the documents were audited, unaudited, edited and deleted
// in: a part taken back leaves the others worth what they would be had it
// never been. Parts all in the line's own currency hold what they say.
struct LineParts {
    Decimal quantity;
    Decimal money;
    Decimal capital;
    bool converted = false; // a part in another currency than the line's

    LineParts &operator+=(const LineParts &other);
};

// The source line a set of parts is judged against (signed as stored: a
// return's negative): what documents may take of it, its amount in its
// currency and in the standard one, and the decimals standard money is
// compared at.
struct LineWhole {
    Decimal limit;
    Decimal whole;
    Decimal capitalWhole;
    int decimals = 2;
};

// What the line holds of `parts`.
Decimal heldMoney(const LineParts &parts, const LineWhole &line);

} // namespace ly
