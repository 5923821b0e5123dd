#pragma once
#include "core/Conversions.h"
#include "db/Decimal.h"

#include <QVector>
#include <functional>

namespace ly {

// A source line kept in a unit of its own (a receipt notice's line in the
// purchase unit, a delivery's in the sales unit) is taken by documents kept
// in the stock unit. Its running total in its own unit (factreceiptquan,
// EmergeQuantity) is only ever a sum of rounded shares, and shares rounded
// one by one never add up to the whole (three thirds of a reel are 0.999999
// of it): so what is open, what goes beyond and what completes the line are
// judged in the stock unit, on what the documents took there, and the part
// that brings the line to its whole takes exactly what the running total
// still lacks. Every figure is signed like the source (negative on a return
// notice or a sales return).

// The line's own quantity converted by `convert` (the material's purchase
// or sales factor, ConvertPurchaseQty / ConvertSalesQty): throws
// ConversionError for a factor that cannot convert.
using SourceUnitConversion = std::function<Decimal(const Decimal &quantity, UnitDirection direction)>;

// The whole of a source line of `quantity` in stock units, at the quantity
// decimals the documents are entered with (`decimals`, -1: the stored 6).
Decimal sourceWholeInStock(const Decimal &quantity, const SourceUnitConversion &convert, int decimals);

// What the line still holds for a document in stock units: its whole less
// what the other documents took (`taken`), at `decimals` and never more than
// that; 0 when nothing is left.
Decimal sourceOpenInStock(const Decimal &quantity, const Decimal &taken, const SourceUnitConversion &convert,
                          int decimals);

// One source line as a save finds it under its locks.
struct SourceLineTaken {
    Decimal quantity; // the line's quantity, in its unit
    Decimal kept;     // its running total in its unit, without what the saved document's stored lines keep there
    Decimal byOthers; // what the other documents took of it, in stock units
    Decimal before;   // what every document took before the save (the stored lines included), in stock units
};

// What a document's lines take of one source line.
struct SourceShares {
    // The lines take more than the line's whole, and more than the
    // documents held before (a save never makes a line beyond its whole
    // worse, and may lower one that already is).
    bool beyond = false;
    // Each line's share in the source's unit, in the order given: its stock
    // quantity converted and rounded once to the stored 6 decimals, except
    // that where the lines bring the line to its whole the last of them
    // takes exactly what the running total lacks, and where they do not no
    // share lets the running total reach the whole.
    QVector<Decimal> shares;
};

// The shares of the lines `stock` (each in stock units) of source line `line`.
SourceShares sourceSharesOf(const SourceLineTaken &line, const QVector<Decimal> &stock,
                            const SourceUnitConversion &convert, int decimals);

} // namespace ly
