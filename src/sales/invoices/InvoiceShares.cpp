/*
 * Works out how much invoiced and received money each delivery line and order line holds, and how
 * far one invoice moves those figures. A link is first turned into its share in the line's and the
 * order's currency, and shares are summed per line into parts. The held figures are then computed
 * from those sums, never adjusted step by step. A change is the difference between two such
 * computations, with and without the invoice's own parts. Everything here is computed from the
 * arguments; no state is kept between calls.
 */
#include "sales/invoices/InvoiceShares.h"

#include "sales/orders/LineParts.h"

namespace ly {

namespace {

// False also for a line without an order, so callers that go on to use the order must test for it
// themselves.
bool orderInLineCurrency(const InvoicedLine &line)
{
    return line.order && line.order->sameAs(line.currency.code);
}

InvoicedHeld operator-(const InvoicedHeld &a, const InvoicedHeld &b)
{
    return {a.invoiced - b.invoiced, a.received - b.received};
}

} // namespace

InvoiceLinkShare invoiceLinkShare(const InvoiceLinkFigures &link, const InvoicedLine &line,
                                  const QString &invoiceCurrency, int decimals)
{
    InvoiceLinkShare s;
    s.onLine = amountForSource(link.money, link.capital, invoiceCurrency, line.currency, decimals);
    // When both currencies match, the line's figure is reused, so the two cannot differ by a
    // rounding. Without an order, onOrder keeps its default.
    if (line.order)
        s.onOrder = orderInLineCurrency(line)
                        ? s.onLine
                        : amountForSource(link.money, link.capital, invoiceCurrency, *line.order, decimals);
    return s;
}

void InvoicedParts::add(const Decimal &q, const Decimal &c, const InvoiceLinkShare &share,
                        const QString &invoiceCurrency, const InvoicedLine &line, bool cash)
{
    quantity += q;
    capital += c;
    onLine += share.onLine;
    onOrder += share.onOrder;
    if (cash) {
        cashOnLine += share.onLine;
        cashOnOrder += share.onOrder;
    } else {
        credit = true;
    }
    // The flags only ever turn on: one converted part marks the whole sum, whatever is added
    // later.
    convertedOnLine = convertedOnLine || !line.currency.sameAs(invoiceCurrency);
    convertedOnOrder = convertedOnOrder || (line.order && !line.order->sameAs(invoiceCurrency));
}

// Sums can be subtracted again but the OR-ed flags cannot, which is why invoicedChange builds a
// set with and a set without the invoice.
InvoicedParts &InvoicedParts::operator+=(const InvoicedParts &other)
{
    quantity += other.quantity;
    capital += other.capital;
    onLine += other.onLine;
    onOrder += other.onOrder;
    cashOnLine += other.cashOnLine;
    cashOnOrder += other.cashOnOrder;
    convertedOnLine = convertedOnLine || other.convertedOnLine;
    convertedOnOrder = convertedOnOrder || other.convertedOnOrder;
    credit = credit || other.credit;
    return *this;
}

InvoicedHeld heldOnLine(const InvoicedParts &parts, const InvoicedLine &line, int decimals)
{
    const Decimal invoiced = heldMoney({parts.quantity, parts.onLine, parts.capital, parts.convertedOnLine},
                                       {line.received, line.whole, line.capitalWhole, decimals});
    // Without credit parts, received copies invoiced, including any completion by heldMoney: if it
    // gives 100.00 for cash parts of 99.99, both are 100.00. With cash 40 and credit 60, received
    // is 40.
    return {invoiced, parts.credit ? parts.cashOnLine : invoiced};
}

QMap<InvoicedOrderLineKey, InvoicedHeld> heldOnOrderLines(const InvoicedPartsByLine &parts,
                                                          const QMap<InvoicedLineKey, InvoicedLine> &lines,
                                                          const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines,
                                                          int decimals)
{
    struct OnOrderLine {
        LineParts invoiced;
        Decimal received;
        bool credit = false;
    };
    QMap<InvoicedOrderLineKey, OnOrderLine> sums;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        const auto found = lines.constFind(it.key());
        // Skipping unknown order lines here also guarantees that the lookup in the second loop
        // finds its key.
        if (found == lines.constEnd() || !found->orderLine || !orderLines.contains(*found->orderLine))
            continue;
        const InvoicedParts &p = *it;
        // Several delivery lines may book on one order line; their parts gather in one entry,
        // created empty at first use.
        OnOrderLine &s = sums[*found->orderLine];
        s.invoiced.quantity += p.quantity;
        s.invoiced.capital += p.capital;
        s.credit = s.credit || p.credit;
        if (orderInLineCurrency(*found)) {
            // Takes the line's held figure rather than its raw parts, so a completed line passes
            // its completed amount on to the order line.
            const InvoicedHeld held = heldOnLine(p, *found, decimals);
            s.invoiced.money += held.invoiced;
            s.received += held.received;
        } else {
            s.invoiced.money += p.onOrder;
            s.invoiced.converted = s.invoiced.converted || p.convertedOnOrder;
            s.received += p.cashOnOrder;
        }
    }
    QMap<InvoicedOrderLineKey, InvoicedHeld> held;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        const InvoicedOrderLine &o = orderLines[it.key()];
        const Decimal invoiced = heldMoney(it->invoiced, {o.ordered, o.whole, o.capitalWhole, decimals});
        held.insert(it.key(), {invoiced, it->credit ? it->received : invoiced});
    }
    return held;
}

InvoicedChange invoicedChange(const InvoicedPartsByLine &others, const InvoicedPartsByLine &own, bool joining,
                              const QMap<InvoicedLineKey, InvoicedLine> &lines,
                              const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines, int decimals)
{
    InvoicedPartsByLine all = others;
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        all[it.key()] += *it;
    // With others at 60 and own at 40, joining gives 100 - 60 = 40 and leaving gives 60 - 100 =
    // -40.
    const InvoicedPartsByLine &before = joining ? others : all;
    const InvoicedPartsByLine &after = joining ? all : others;
    InvoicedChange change;
    const QMap<InvoicedOrderLineKey, InvoicedHeld> orderBefore = heldOnOrderLines(before, lines, orderLines, decimals);
    const QMap<InvoicedOrderLineKey, InvoicedHeld> orderAfter = heldOnOrderLines(after, lines, orderLines, decimals);
    for (auto it = own.constBegin(); it != own.constEnd(); ++it) {
        const auto line = lines.constFind(it.key());
        if (line == lines.constEnd())
            continue;
        // value() yields empty parts for a line no other invoice takes, so its change is measured
        // from nothing.
        change.onLines.insert(it.key(), heldOnLine(after.value(it.key()), *line, decimals) -
                                                   heldOnLine(before.value(it.key()), *line, decimals));
        // Two own lines on the same order line insert the same total difference twice under one
        // key, so it isn't counted double.
        if (line->orderLine && orderLines.contains(*line->orderLine))
            change.onOrderLines.insert(*line->orderLine,
                                       orderAfter.value(*line->orderLine) - orderBefore.value(*line->orderLine));
    }
    return change;
}

} // namespace ly
