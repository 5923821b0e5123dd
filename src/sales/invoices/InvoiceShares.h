#pragma once
#include "core/LineArithmetic.h"
#include "db/Decimal.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <optional>
#include <utility>

namespace ly {

// What an invoice's links book on the lines they invoice: the money of each
// link in the currency of its delivery (or return) line and in that of the
// line's order. Where the invoice is in the line's own currency it books its
// own money. Where it is in another, each link books its money converted
// (amountForSource), except that the invoice whose links bring the line's
// invoiced quantity to all it may invoice takes exactly what the line's
// amount still lacks, on its last link there, where their standard money
// invoiced comes to the line's standard amount (as a write-off completing a
// line does) or stays below it and its conversion would take the line
// beyond its amount: parts of a line invoiced at its value in another
// currency add up to its whole, however each rounded, and none worth less
// ever books more, while an invoice worth more books what it is worth. What
// a link booked is kept with it, and its reversal takes back exactly that.

using InvoicedLineKey = std::pair<long long, long long>; // the delivery (or return), its line
using InvoicedOrderLineKey = std::pair<long long, long long>; // the order, its line

// An order line as the audit finds it under its lock, in the order's
// currency: what was ordered and what the invoices took of it so far.
struct InvoicedOrderLine {
    Decimal ordered;         // Quantity
    Decimal invoiced;        // InvoiceQuantity
    Decimal whole;           // WholeMoney
    Decimal invoicedMoney;   // InvoiceMoney
    Decimal capitalWhole;    // capitalWholeMoney
    Decimal capitalInvoiced; // CapInvoiceMoney
};

// A delivery (or return) line as the audit finds it under its lock, signed
// as stored (a return's negative): what it may be invoiced for, what the
// invoices took of it so far, and the currencies its money and its order's
// are kept in.
struct InvoicedLine {
    Decimal received;      // Recquantity: the most invoices may take
    Decimal invoiced;      // InvQuantity
    Decimal whole;         // wholeMoney, in the line's currency
    Decimal invoicedMoney; // invoiceMoney, in the line's currency
    Decimal capitalWhole;    // capitalWhole, in the standard currency
    Decimal capitalInvoiced; // CapInvoiceMoney
    HeaderCurrency currency;             // the delivery's (return's)
    std::optional<HeaderCurrency> order; // its order's; none without one
    // The order line it books on (none: no order, or no line of it holds
    // the material).
    std::optional<InvoicedOrderLineKey> orderLine = std::nullopt;
};

// One link of the invoice, signed as stored.
struct InvoiceLinkFigures {
    InvoicedLineKey line;
    Decimal quantity;
    Decimal money;   // in the invoice's currency
    Decimal capital; // in the standard currency
};

// What a link books: on its line, in the line's currency, and on the order
// line that line came from, in the order's currency (0 without an order).
struct InvoiceLinkShare {
    Decimal onLine;
    Decimal onOrder;
};

// The shares the links of an invoice in `invoiceCurrency` book at its
// audit, in link order, rounded to `decimals` (the standard money compared
// at those too); `lines` holds every line they
// name (a link whose line is missing books nothing). With `completing`
// false no link takes the rest: each books its own conversion, as a link
// audited before its share was kept did. An order in another currency than
// its delivery is completed the same way on the order lines in
// `orderLines` (the line of each delivery line, InvoicedLine::orderLine):
// the invoice whose links bring the order line's invoiced quantity to what
// was ordered takes what its amount still lacks, on its last link there.
QVector<InvoiceLinkShare> invoiceLinkShares(const QVector<InvoiceLinkFigures> &links,
                                            const QMap<InvoicedLineKey, InvoicedLine> &lines,
                                            const QString &invoiceCurrency, int decimals, bool completing = true,
                                            const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines = {});

} // namespace ly
