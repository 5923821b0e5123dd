#include "sales/invoices/InvoiceShares.h"

namespace ly {

namespace {

constexpr int kQuantityScale = 6; // quantity columns: decimal(19,6)

} // namespace

QVector<InvoiceLinkShare> invoiceLinkShares(const QVector<InvoiceLinkFigures> &links,
                                            const QMap<InvoicedLineKey, InvoicedLine> &lines,
                                            const QString &invoiceCurrency, int decimals, bool completing)
{
    QVector<InvoiceLinkShare> shares(links.size());
    // What the invoice takes of each line, and its last link there.
    QMap<InvoicedLineKey, Decimal> taken, takenCapital;
    QMap<InvoicedLineKey, int> lastLink;
    for (int i = 0; i < links.size(); ++i) {
        taken[links.at(i).line] += links.at(i).quantity;
        takenCapital[links.at(i).line] += links.at(i).capital;
        lastLink[links.at(i).line] = i;
    }
    QMap<InvoicedLineKey, Decimal> booked; // by the links before, on each line
    for (int i = 0; i < links.size(); ++i) {
        const InvoiceLinkFigures &l = links.at(i);
        const auto found = lines.constFind(l.line);
        if (found == lines.constEnd())
            continue;
        const InvoicedLine &line = *found;
        const bool converted = !line.currency.sameAs(invoiceCurrency);
        Decimal onLine = amountForSource(l.money, l.capital, invoiceCurrency, line.currency, decimals);
        if (completing && converted && lastLink.value(l.line) == i) {
            const Decimal q = taken.value(l.line);
            const Decimal after = (line.invoiced + q).abs().rounded(kQuantityScale);
            const Decimal capitalAfter = (line.capitalInvoiced + takenCapital.value(l.line)).abs().rounded(decimals);
            const Decimal capitalWhole = line.capitalWhole.abs().rounded(decimals);
            const Decimal rest = line.whole - line.invoicedMoney - booked.value(l.line);
            // At the line's standard amount it takes the rest; short of it,
            // never more than the rest: parts worth no more than the line
            // book no more than its amount, however each rounded.
            if (!q.isZero() && after == line.received.abs().rounded(kQuantityScale) &&
                (capitalAfter == capitalWhole ||
                 (capitalAfter < capitalWhole && (line.whole - rest + onLine).abs() > line.whole.abs())))
                onLine = rest;
        }
        booked[l.line] += onLine;
        InvoiceLinkShare &s = shares[i];
        s.onLine = onLine;
        if (line.order)
            s.onOrder = line.order->sameAs(line.currency.code)
                            ? onLine
                            : amountForSource(l.money, l.capital, invoiceCurrency, *line.order, decimals);
    }
    return shares;
}

} // namespace ly
