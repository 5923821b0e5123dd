#pragma once
#include "core/InputFilters.h"
#include "db/Decimal.h"

#include <QString>
#include <optional>

namespace ly {

// How many digits a figure an operator enters may have, judged once for
// every door: the key filter of a cell or field, a paste, a header field's
// check, a grid-edit window's cell and the store that writes it all ask
// these functions with the column's data type and own lengths and the
// account set's digit counts as the login loaded them (numberPrecisions()
// for the widgets, the document's context for a store). A store never
// rounds such a figure: one beyond its column's limit is refused in the
// words for it (outOfRangeMessage()), wherever it came from.

// A figure column as its layout row describes it.
struct FigureColumn {
    int dataType = 0;
    int ownIntLength = 0;
    int ownDeciLength = 0;
};

// The limit of a column: numberLimitForType (amounts, quantities and prices
// by the account set, the other types by their own lengths).
std::optional<NumberLimit> figureLimit(const FigureColumn &column, const NumberPrecisions &precisions);

// Whether a figure keeps within a limit as its text would: no more
// characters before the point than the limit's integer digits (a minus
// counts as one, as limitDecimalText counts it) and no more decimals than
// its decimals, trailing zeros aside. No limit, or limits below zero
// (digit counts not loaded), take every figure.
bool figureWithinLimit(const Decimal &value, const std::optional<NumberLimit> &limit);

// Whether a figure typed or pasted into a column is one the column takes as
// it stands: within the column's limit and not beyond what the database
// column holds (figureBeyondColumn). A text that is no number is left to
// the checks that tell it so (it is not judged here).
bool typedFigureTaken(QStringView text, const FigureColumn &column, const NumberPrecisions &precisions);
bool typedFigureTaken(const Decimal &value, const FigureColumn &column, const NumberPrecisions &precisions);

} // namespace ly
