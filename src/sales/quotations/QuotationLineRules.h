#pragma once
#include "db/Decimal.h"
#include "sales/quotations/Quotation.h"

#include <optional>

namespace ly {

class Connection;

// Recomputes quantity, prices, tax and amounts of a quotation line after the
// cell `code` was edited ("005" quantity and "006" price with tax, "009" the
// amount with tax, "010" the price and "011" the amount without tax), each
// step reading the rounded text the step before it wrote; a line without
// quantity is left as it is. The arithmetic is the sales order's.
void recalcQuotationLine(QuotationLine &line, QStringView code, int priceDecimals, int amountDecimals);

// A standard-currency price in the quotation's currency, as a price text:
// multiplied by the rate when the conversion flag is "1", divided otherwise.
// Nothing when the quotation has no currency; refused with
// kQuotationRateMessage when the rate is 0 or less.
BillOutcome quotationCurrencyPrice(const Decimal &standardPrice, const QuotationHeader &header, int priceDecimals,
                                   std::optional<QString> &price);

// What the customer's price list proposes for a material.
struct PriceListProposal {
    QString quantity;       // as stored, trimmed ("" for none)
    Decimal capitalTaxPrice; // with tax, standard currency
};

// The line rules of the quotation's entry grid without the grid: the window
// calls checkCell for a cell the operator has changed and, on a refusal,
// shows the message (stop icon) and opens the cell's editor again.
class QuotationLineRules {
public:
    QuotationLineRules(Connection &conn, SalesOrderContext ctx);

    // Checks the cell `code` of `line` and fills what follows from it:
    //  001 the material, found by code or name among the saleable ones, not
    //      on another line (`otherCodes`: the material codes of the other
    //      lines); names, reference price in the quotation's currency, tax
    //      rate, and quantity and price from the customer's price list (else
    //      1 at the reference price); an emptied cell empties the names;
    //  005, 006, 009, 010, 011 the line's arithmetic;
    //  012 the pre-delivery date: empty, or a date not before the quotation
    //      date, rewritten yyyy-mm-dd.
    BillOutcome checkCell(QuotationLine &line, QStringView code, const QuotationHeader &header,
                          const QStringList &otherCodes = {});

    // Line 1 of a new quotation opened for a material (code or name, saleable
    // or not): names, brand and description, and the reference price when the
    // quotation has a currency. Nothing when no material has the text.
    std::optional<QuotationLine> prefilledLine(const QString &materialText, const QuotationHeader &header);

    // The customer's price-list row of a material.
    std::optional<PriceListProposal> priceList(const QString &cusCode, const QString &wareCode);

private:
    BillOutcome checkMaterial(QuotationLine &line, const QuotationHeader &header, const QStringList &otherCodes);

    Connection &conn_;
    SalesOrderContext ctx_;
};

} // namespace ly
