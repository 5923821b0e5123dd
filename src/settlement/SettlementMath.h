#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QVector>
#include <optional>

namespace ly {

// The arithmetic of settlement, free of the database so that it is exact
// and testable: matching keys, conversions between purchase and stock units,
// the spreading of one amount over lines and the prices of settled lines.

// Digits the account set rounds its stored values to.
struct SettlementDigits {
    int amount = 2;
    int quantity = 4;
    int price = 4;
    // The widths of a typed quantity and price (decimal point included), as
    // the login loaded them; 0: none but the columns'.
    int quantityWidth = 0;
    int priceWidth = 0;
    int amountWidth = 0;
};

// The quantity in stock units of `quantity` purchase units of a material
// whose factor is con1 / con2; none when con2 is 0 (a factor that cannot be
// used stops the settlement of that line rather than dividing by zero).
std::optional<Decimal> toStockUnits(const Decimal &quantity, const Decimal &con1, const Decimal &con2);
// The reverse: stock units back to purchase units (wastes are typed in stock
// units and kept on the invoice line in purchase units); none when con1 is 0.
std::optional<Decimal> toPurchaseUnits(const Decimal &stockQuantity, const Decimal &con1, const Decimal &con2);

// The key automatic settlement pairs lines by: trimmed supplier code, "#",
// trimmed material code, "$", the stock quantity rounded to 6 decimals and
// written with all six ("12.500000"). Codes compare without regard to case,
// as the database compares them, so the key is folded to lower case.
QString settlementMatchKey(const QString &supplier, const QString &material, const Decimal &stockQuantity);

// Where the rounding remainder of a spread amount goes.
enum class RemainderOn { First, Last };

// Spreads `total` over lines in proportion to `weights`: each share rounded
// to `decimals`, and what rounding left over (total minus the sum of the
// shares) added to the first or the last line, so that the shares always add
// up to `total` exactly. Weights that add up to 0 give every line 0 and the
// whole total to the remainder line. No lines: an empty result.
QVector<Decimal> spreadByWeights(const Decimal &total, const QVector<Decimal> &weights, int decimals,
                                 RemainderOn remainder);

// Unit price of a settled line: money over quantity, rounded; over 1 when the
// quantity is 0 (a charge settled alone carries no quantity).
Decimal settledPrice(const Decimal &money, const Decimal &quantity, int priceDecimals);

// A value as a cell shows it: a zero is an empty cell.
QString blankZeroText(const Decimal &value);

// One costing receipt line as the operator types it, cell texts by column:
// quantity "005", plan price "006", unit price "007", plan money "008",
// money "009".
struct CostingLineCells {
    QString quantity, planPrice, price, planMoney, money;
};

// What a change of one of the line's cells recomputes: the quantity gives
// money (quantity × price) and plan money (quantity × plan price); the unit
// price gives money; the money gives the unit price (money ÷ quantity),
// left as it was when the quantity or the quotient is 0. Amounts are written
// with the amount digits, the price with the price digits; a zero amount is
// an empty cell. Other columns change nothing.
void recalcCostingLine(CostingLineCells &line, QStringView changedColumn, const SettlementDigits &digits);

} // namespace ly
