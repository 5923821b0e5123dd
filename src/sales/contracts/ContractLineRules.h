#pragma once
#include "db/Decimal.h"
#include "sales/contracts/Contract.h"

#include <optional>

namespace ly {

class Connection;

// Recomputes prices, tax and amounts of a contract line after the cell
// `code` was edited ("005" quantity and "006" price with tax, "009" the amount
// with tax, "010" the price and "011" the amount without tax), each step
// reading the rounded text the step before it wrote; a line without quantity
// is left as it is. The arithmetic is the sales order's.
void recalcContractLine(ContractLine &line, QStringView code, int priceDecimals, int amountDecimals);

// The exchange rate of the header as a number the contract can divide by:
// refused when a currency is chosen and the rate is not a number above zero,
// or when no currency is chosen at all (the amounts in the standard currency
// would have no rate). `rate` holds it on success.
BillOutcome contractRate(const ContractHeader &header, Decimal &rate);

// A standard-currency price in the contract's currency, as a price text:
// multiplied by the rate when the conversion flag is "1", divided otherwise.
// Nothing when the contract has no currency; refused with
// kContractRateMessage when the rate is not above zero.
BillOutcome contractCurrencyPrice(const Decimal &standardPrice, const ContractHeader &header, int priceDecimals,
                                  std::optional<QString> &price);

// The line rules of the contract's entry grid without the grid: the window
// calls checkCell for a cell the operator has changed and, on a refusal,
// shows the message (stop icon) and opens the cell's editor again.
class ContractLineRules {
public:
    ContractLineRules(Connection &conn, SalesOrderContext ctx);

    // Checks the cell `code` of `line` and fills what follows from it:
    //  001 the material, found among the saleable ones by exact code, then by
    //      name; refused when another line (`otherCodes`: the material codes
    //      of the other lines) holds the same resolved code; names, the
    //      reference price in the contract's currency (when it has one), the
    //      tax rate, quantity 1 and the line recomputed; an emptied cell
    //      empties the names;
    //  005, 006, 009, 010, 011 the line's arithmetic;
    //  008 a tax rate of -100% is refused;
    //  012 the planned delivery date: empty, or a date not before the
    //      contract date, rewritten yyyy-mm-dd.
    BillOutcome checkCell(ContractLine &line, QStringView code, const ContractHeader &header,
                          const QStringList &otherCodes = {});

private:
    BillOutcome checkMaterial(ContractLine &line, const ContractHeader &header, const QStringList &otherCodes);

    Connection &conn_;
    SalesOrderContext ctx_;
};

} // namespace ly
