#include "sales/invoices/InvoiceShares.h"

namespace ly {

namespace {

constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

// A line's totals as the completing rule reads them, in the currency its
// money is kept in, signed as stored.
struct CompletedTotals {
    Decimal limit; // the most its invoices may take
    Decimal invoiced;
    Decimal whole;
    Decimal invoicedMoney;
    Decimal capitalWhole;
    Decimal capitalInvoiced;
};

// What the links of one invoice taken together take of one line, and what
// the links before the current one booked there.
struct Taken {
    Decimal quantity, capital, booked;
    int lastLink = -1;
};

// What the last link of an invoice on a line books there, its conversion
// being `converted`: at the line's standard amount it takes the rest of
// the line's amount; short of it, never more than the rest: parts worth no
// more than the line book no more than its amount, however each rounded.
Decimal completingShare(const CompletedTotals &line, const Taken &taken, const Decimal &converted, int decimals)
{
    const Decimal after = (line.invoiced + taken.quantity).abs().rounded(kQuantityScale);
    const Decimal capitalAfter = (line.capitalInvoiced + taken.capital).abs().rounded(decimals);
    const Decimal capitalWhole = line.capitalWhole.abs().rounded(decimals);
    const Decimal rest = line.whole - line.invoicedMoney - taken.booked;
    if (!taken.quantity.isZero() && after == line.limit.abs().rounded(kQuantityScale) &&
        (capitalAfter == capitalWhole ||
         (capitalAfter < capitalWhole && (line.whole - rest + converted).abs() > line.whole.abs())))
        return rest;
    return converted;
}

} // namespace

QVector<InvoiceLinkShare> invoiceLinkShares(const QVector<InvoiceLinkFigures> &links,
                                            const QMap<InvoicedLineKey, InvoicedLine> &lines,
                                            const QString &invoiceCurrency, int decimals, bool completing,
                                            const QMap<InvoicedOrderLineKey, InvoicedOrderLine> &orderLines)
{
    QVector<InvoiceLinkShare> shares(links.size());
    // What the invoice takes of each line and of each order line.
    QMap<InvoicedLineKey, Taken> onLines;
    QMap<InvoicedOrderLineKey, Taken> onOrderLines;
    for (int i = 0; i < links.size(); ++i) {
        const InvoiceLinkFigures &l = links.at(i);
        Taken &t = onLines[l.line];
        t.quantity += l.quantity;
        t.capital += l.capital;
        t.lastLink = i;
        const auto found = lines.constFind(l.line);
        if (found != lines.constEnd() && found->orderLine) {
            Taken &o = onOrderLines[*found->orderLine];
            o.quantity += l.quantity;
            o.capital += l.capital;
            o.lastLink = i;
        }
    }
    for (int i = 0; i < links.size(); ++i) {
        const InvoiceLinkFigures &l = links.at(i);
        const auto found = lines.constFind(l.line);
        if (found == lines.constEnd())
            continue;
        const InvoicedLine &line = *found;
        Taken &taken = onLines[l.line];
        Decimal onLine = amountForSource(l.money, l.capital, invoiceCurrency, line.currency, decimals);
        if (completing && !line.currency.sameAs(invoiceCurrency) && taken.lastLink == i)
            onLine = completingShare({line.received, line.invoiced, line.whole, line.invoicedMoney, line.capitalWhole,
                                      line.capitalInvoiced},
                                     taken, onLine, decimals);
        taken.booked += onLine;
        InvoiceLinkShare &s = shares[i];
        s.onLine = onLine;
        if (!line.order)
            continue;
        if (line.order->sameAs(line.currency.code)) {
            s.onOrder = onLine;
            continue;
        }
        s.onOrder = amountForSource(l.money, l.capital, invoiceCurrency, *line.order, decimals);
        if (!line.orderLine)
            continue;
        Taken &onOrder = onOrderLines[*line.orderLine];
        const auto order = orderLines.constFind(*line.orderLine);
        // Only what the invoice adds to an order line can complete it: a red
        // invoice takes back what the order line's invoices raised.
        if (completing && order != orderLines.constEnd() && !line.order->sameAs(invoiceCurrency) &&
            onOrder.lastLink == i && onOrder.quantity.sign() == order->ordered.sign())
            s.onOrder = completingShare({order->ordered, order->invoiced, order->whole, order->invoicedMoney,
                                         order->capitalWhole, order->capitalInvoiced},
                                        onOrder, s.onOrder, decimals);
        onOrder.booked += s.onOrder;
    }
    return shares;
}

} // namespace ly
