#pragma once
#include "sales/deliveries/ConsignLineRules.h"
#include "sales/returns/SalesReturn.h"

#include <QStringView>

namespace ly {

// The price, tax and amount cells of a return line (quantity "006", price with
// tax "007", ... price without tax "013"), for the line's sums and the
// messages of its checks.
const LinePriceColumns &returnPriceColumns();

// Recomputes prices, tax and amounts of a return line after the cell of
// `code` changed: "006" the quantity gives the amounts at the line's prices;
// "007" the price with tax and "013" the price without tax give the amounts;
// "009" the amount with tax and "010" the amount without tax work back to
// the prices (nothing without a quantity). Each step reads the text the step
// before it wrote; amounts are written with `amountDecimals`, prices with
// `priceDecimals`. A tax rate of -1 or below gives no price without tax from
// a price with tax (the cell keeps what it held) instead of dividing by zero
// or by a negative factor.
void recalcReturnLine(ReturnLine &line, QStringView code, int priceDecimals, int amountDecimals);

} // namespace ly
