#pragma once
#include "sales/orders/SalesOrderStore.h"

namespace ly {

class TextInputLayout;
class GridLayout;

// The order window's layouts (design "1401": field group and grid
// "Xs_O_OrderBill") as the rules read them.

// Grid positions (ColId order) of the buyer's reply columns: a buyer edits
// nothing left of them, any other operator none of them. What the platform
// masks for an operator (supplierVisibilityOf) the order does not show him:
// the supplier at 20 with the purchase price and amount at 21 and 22.
inline constexpr int kOrderReplyFirstCol = 20;
inline constexpr int kOrderReplyLastCol = 26;
inline constexpr int kOrderSupplierCol = 20;
inline constexpr int kOrderPurchasePriceCol = 21;
inline constexpr int kOrderPurchaseAmountCol = 22;

// What the save requires, from the loaded layouts: every header field with a
// required rule (by its caption), and the grid's columns from its first data
// column to its last, in grid order, with their rules and messages.
SalesOrderSaveRules salesOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid);

} // namespace ly
