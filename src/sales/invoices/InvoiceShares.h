#pragma once
#include "core/LineArithmetic.h"
#include "db/Decimal.h"

#include <QMap>
#include <QString>
#include <optional>
#include <utility>

namespace ly {

// What the invoices on file book on the delivery (or return) lines they
// invoice and on those lines' order lines. Each link stands for its money
// in the line's currency and in the order's: its own where the invoice is
// in that currency, else its standard money converted alone
// (amountForSource). A line holds what the parts of every audited invoice
// on file stand for, or its whole amount once they take all it may be
// invoiced for, one of them in another currency, and they are worth it
// (LineParts): parts in another currency never add up to a whole exactly,
// however each is rounded. An order line holds, of each of its lines in the
// order's currency, what that line holds, of a line in another currency
// what its parts stand for in the order's, completed the same way once all
// that was ordered is invoiced. Money received by cash invoices is what
// their parts stand for, and all the line holds where cash invoices alone
// take it. Judged from the whole set, a figure is the same whatever order
// the invoices were audited, unaudited and voided in; each posting moves a
// line by the change of what it holds.

using InvoicedLineKey = std::pair<long long, long long>; // the delivery (or return), its line
using InvoicedOrderLineKey = std::pair<long long, long long>; // the order, its line

// A delivery (or return) line as the rule reads it, signed as stored (a
// return's negative).
struct InvoicedLine {
    Decimal received;     // Recquantity: all its invoices may take
    Decimal whole;        // wholeMoney, in the line's currency
    Decimal capitalWhole; // in the standard currency
    HeaderCurrency currency;             // the delivery's (return's)
    std::optional<HeaderCurrency> order; // its order's; none without one
    // The order line it books on (none: no order, or no line of it holds
    // the material).
    std::optional<InvoicedOrderLineKey> orderLine = std::nullopt;
};

// An order line, in the order's currency.
struct InvoicedOrderLine {
    Decimal ordered;      // Quantity
    Decimal whole;        // WholeMoney
    Decimal capitalWhole; // capitalWholeMoney
};

// One link of an invoice, signed as stored.
struct InvoiceLinkFigures {
    Decimal quantity;
    Decimal money;   // in the invoice's currency
    Decimal capital; // in the standard currency
};

// What a link stands for on its line, in the line's currency, and on that
// line's order line, in the order's currency (0 without an order); kept
// with the link at its audit, for its reversal.
struct InvoiceLinkShare {
    Decimal onLine;
    Decimal onOrder;
};

// What a link of an invoice in `invoiceCurrency` stands for on `line`, each
// figure rounded to `decimals`.
InvoiceLinkShare invoiceLinkShare(const InvoiceLinkFigures &link, const InvoicedLine &line,
                                  const QString &invoiceCurrency, int decimals);

// The parts invoices take of one line, summed.
struct InvoicedParts {
    Decimal quantity;
    Decimal capital;                 // their standard money
    Decimal onLine, onOrder;         // what they stand for
    Decimal cashOnLine, cashOnOrder; // of those, the cash invoices'
    bool convertedOnLine = false;    // one in another currency than the line's
    bool convertedOnOrder = false;   // one in another currency than the order's
    bool credit = false;             // one of a credit invoice

    // Adds the part of `quantity` and standard money `capital` standing for
    // `share` of an invoice in `invoiceCurrency` on `line`.
    void add(const Decimal &quantity, const Decimal &capital, const InvoiceLinkShare &share,
             const QString &invoiceCurrency, const InvoicedLine &line, bool cash);
    InvoicedParts &operator+=(const InvoicedParts &other);
};

using InvoicedPartsByLine = QMap<InvoicedLineKey, InvoicedParts>;

// What a line (or an order line) holds of the parts on file: the money
// invoiced and the money cash invoices received, in its currency.
struct InvoicedHeld {
    Decimal invoiced;
    Decimal received;
};

// Standard money is compared at `decimals`, those of the links' shares.
InvoicedHeld heldOnLine(const InvoicedParts &parts, const InvoicedLine &line, int decimals);

// What each order line holds of the parts on its lines; `lines` holds every
// line of `parts`, `orderLines` every order line they book on.
QMap<InvoicedOrderLineKey, InvoicedHeld> heldOnOrderLines(const InvoicedPartsByLine &parts,
                                                          const QMap<InvoicedLineKey, InvoicedLine> &lines,
                                                          const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines,
                                                          int decimals);

// What an invoice whose links take `own` of their lines moves on those lines
// and their order lines, the other invoices on file taking `others`: the
// change of what each holds when `own` joins them (its audit) or leaves
// them (its unaudit or void). `lines` holds every line of both, `orderLines`
// every order line they book on.
struct InvoicedChange {
    QMap<InvoicedLineKey, InvoicedHeld> onLines;
    QMap<InvoicedOrderLineKey, InvoicedHeld> onOrderLines;
};
InvoicedChange invoicedChange(const InvoicedPartsByLine &others, const InvoicedPartsByLine &own, bool joining,
                              const QMap<InvoicedLineKey, InvoicedLine> &lines,
                              const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines, int decimals);

} // namespace ly
