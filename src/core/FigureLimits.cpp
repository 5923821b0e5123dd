#include "core/FigureLimits.h"

#include "core/FieldChecks.h"

namespace ly {

std::optional<NumberLimit> figureLimit(const FigureColumn &column, const NumberPrecisions &precisions)
{
    return numberLimitForType(column.dataType, column.ownIntLength, column.ownDeciLength, precisions);
}

bool figureWithinLimit(const Decimal &value, const std::optional<NumberLimit> &limit)
{
    if (!limit || limit->intDigits < 0 || limit->decimals < 0)
        return true;
    if (value.rounded(limit->decimals) != value)
        return false;
    // The characters before the point as the shortest text of the figure
    // has them ("-12" of -12.5, "0" of 0.5).
    const QString text = value.toString();
    const qsizetype point = text.indexOf(u'.');
    return (point < 0 ? text.size() : point) <= limit->intDigits;
}

bool typedFigureTaken(QStringView text, const FigureColumn &column, const NumberPrecisions &precisions)
{
    // A text that is no number ("1.2.3", "12abc") has no digits to count:
    // what it starts with is judged against the database column alone.
    if (const std::optional<Decimal> value = storedNumber(text))
        return typedFigureTaken(*value, column, precisions) &&
               withinNumberLimit(text.toString(), figureLimit(column, precisions));
    return !figureBeyondColumn(text, column.dataType, column.ownIntLength);
}

bool typedFigureTaken(const Decimal &value, const FigureColumn &column, const NumberPrecisions &precisions)
{
    return figureWithinLimit(value, figureLimit(column, precisions)) &&
           !figureBeyondColumn(value.toString(), column.dataType, column.ownIntLength);
}

} // namespace ly
