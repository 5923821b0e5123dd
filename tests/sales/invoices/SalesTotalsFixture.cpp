/*
 * Builds the sales documents that totals tests post, and gives the running totals kept on order
 * and delivery lines as text rows from two sides: read back from the tables, and summed anew from
 * the documents. The builders chain by id: order() returns an order it has audited, delivery()
 * fills from that order, and salesReturn() and invoice() draw on the delivery. Those three only
 * save, so auditing is left to the caller. stored() and recomputed() share row layout and row
 * order, so their lists can be compared directly, and a column added to one has to be added to the
 * other at the same position.
 */
#include "sales/invoices/SalesTotalsFixture.h"

#include "sales/deliveries/DeliveryLineRules.h"
#include "sales/orders/SalesOrderActions.h"
#include "sales/returns/ReturnLineRules.h"
#include "sales/returns/ReturnSourceReader.h"
#include "sales/returns/ReturnStore.h"

#include <QMap>

using ly::Decimal;

namespace {

Decimal dec(const QString &t)
{
    return Decimal::fromString(t);
}

// ---------------------------------------------------------------- the recomputation

struct Currency {
    QString code;
    Decimal rate;
    QString flag; // "0": standard = amount x rate
};

bool same(const QString &a, const QString &b)
{
    // "usd " and "USD" count as one currency, so padding or case in a stored code never causes a
    // conversion.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A document's amount (its own `own` in `ownCode`, `standard` in the
// standard currency) as a line kept in `line` counts it, at 2 decimals.
Decimal counted(const Decimal &own, const Decimal &standard, const QString &ownCode, const Currency &line)
{
    // In one currency the document's own amount stands even when the two rates differ: 117 USD at
    // 6.5 stays 117 on a USD line at 7.
    if (same(ownCode, line.code))
        return own.rounded(2);
    if (line.code.trimmed().isEmpty())
        return standard.rounded(2);
    // Goes through the standard currency at the line's rate, not the document's. 117 RMB on a USD
    // line at 7 with flag "0" gives 117 / 7 = 16.71; with any other flag the rate works the other
    // way round, and 117 x 0.142857 gives 16.71 too.
    return (line.flag.trimmed() == u"0" ? standard / line.rate : standard * line.rate).rounded(2);
}

// Parts of a line summed, and what the line of `limit` (its amount `whole`,
// `capitalWhole` in the standard currency) shows of them: its amount when
// parts in other currencies take all of it by quantity and are worth it
// (their standard money its own, or less while what they count for goes
// beyond the amount); else what they count for.
struct Parts {
    // `money` adds up parts already rounded to 2 decimals by counted(), so it can drift from the
    // line's amount by a cent; `capital` adds the standard amounts as booked and is what shown()
    // judges by.
    Decimal quantity, money, capital;
    // Set once at least one part came in another currency, and never cleared by later parts.
    bool converted = false;
};

Decimal shown(const Parts &p, const Decimal &limit, const Decimal &whole, const Decimal &capitalWhole)
{
    // Quantities are compared with their sign, so a return line of -3 is complete at -3. Without a
    // converted part, or with a net quantity of zero, the plain sum is the answer.
    const Decimal q = p.quantity.rounded(6);
    if (!p.converted || q.isZero() || q != limit.rounded(6))
        return p.money;
    const Decimal c = p.capital.abs().rounded(2), w = capitalWhole.abs().rounded(2);
    // Two halves of 3.74 RMB on a line of 1.05 USD (7.48 RMB) at 7.1234 count 0.53 each, 1.06 in
    // all; their 7.48 equals the line's, so 1.05 is shown. Halves of 3.73 and 3.74 are worth 7.47,
    // less than the line, but 1.06 exceeds 1.05, so again 1.05. Halves of 3.74 and 3.60 make 1.04,
    // which is not beyond the amount and stays.
    return c == w || (c < w && p.money.abs() > whole.abs()) ? whole : p.money;
}

QString text(const QVector<Decimal> &values)
{
    // Both sides pass through the same rounding to 4 decimals, so rows differ only when the
    // figures do.
    QStringList out;
    for (const Decimal &v : values)
        out << v.rounded(4).toString();
    return out.join(u' ');
}

// The order here is the order of the figures recomputed() passes to text() for a line row; moving
// a name without moving its figure compares unlike totals.
const QStringList kLineColumns{QStringLiteral("InvQuantity"), QStringLiteral("invoiceMoney"),
                               QStringLiteral("CapInvoiceMoney"), QStringLiteral("ReturnMoney"),
                               QStringLiteral("CapReturnMoney")};
// Matched by position with the figures of the order rows at the end of recomputed().
const QStringList kOrderColumns{QStringLiteral("ConsignQuantity"), QStringLiteral("ConsignMoney"),
                                QStringLiteral("CapConsignMoney"), QStringLiteral("InvoiceQuantity"),
                                QStringLiteral("InvoiceMoney"),    QStringLiteral("CapInvoiceMoney"),
                                QStringLiteral("ReturnMoney"),     QStringLiteral("CapReturnMoney")};

} // namespace

void SalesTotalsDbTest::SetUp()
{
    // The base fixture goes first, because the HKD row is added to the account set it prepares.
    InvoiceDbTest::SetUp();
    conn().insertRow(QStringLiteral("Gy_ForeignCurrency"), {{QStringLiteral("ForeignCurrCode"), QStringLiteral("HKD")},
                                                            {QStringLiteral("ForeignCurrName"), QStringLiteral("港币")},
                                                            {QStringLiteral("AccRate"), QStringLiteral("0.9")},
                                                            {QStringLiteral("ConvertFlag"), 0},
                                                            {QStringLiteral("i_id"), 3}});
}


QStringList SalesTotalsDbTest::stored()
{
    QStringList out;
    // Sorted by main id, then line id, the same order in which recomputed() walks its maps.
    ly::RecordSet o = conn().query(QStringLiteral("SELECT * FROM XS_OrderBillSub ORDER BY OrderBillMainId, OrderBillSubId"));
    for (o.moveFirst(); !o.eof(); o.moveNext()) {
        QVector<Decimal> v;
        for (const QString &c : kOrderColumns)
            v << o.dec(c);
        out << QStringLiteral("order %1/%2: ").arg(o.toInt64(u"OrderBillMainId")).arg(o.toInt64(u"OrderBillSubId")) +
                   text(v);
    }
    ly::RecordSet d = conn().query(QStringLiteral("SELECT * FROM Xs_ConsignBillSub ORDER BY ConsignBillMainID, ConsignBillSubID"));
    for (d.moveFirst(); !d.eof(); d.moveNext()) {
        QVector<Decimal> v;
        for (const QString &c : kLineColumns)
            v << d.dec(c);
        out << QStringLiteral("line %1/%2: ").arg(d.toInt64(u"ConsignBillMainID")).arg(d.toInt64(u"ConsignBillSubID")) +
                   text(v);
    }
    return out;
}

// The same, worked out from the documents on file: the audited
// deliveries and returns, and the links of the audited invoices.
QStringList SalesTotalsDbTest::recomputed()
{
    // The first four members are filled by position from the order query below, so reordering them
    // would put amounts in the wrong place without a compile error. The rest start at zero and are
    // summed from deliveries and invoices.
    struct OrderLine {
        Currency currency;
        Decimal ordered, whole, capitalWhole;
        Parts delivered{}, invoiced{};
        Decimal received{}, capitalReceived{};
        bool credit = false;
    };
    struct Line {
        long long order = 0, orderLine = 0;
        Currency currency;
        Decimal received, whole, capitalWhole, quantity;
        bool audited = false;
        Parts invoiced{}; // in the line's currency
        // Only `money` and `converted` are filled here. Quantity and standard amount do not depend
        // on the order's currency and are taken from `invoiced`.
        Parts onOrder{};  // the same parts in the order's currency
        Decimal cash{}, cashOnOrder{}, capitalCash{};
        bool credit = false;
    };
    // Keyed by main id and line id, which sorts the output as the queries of stored() do.
    QMap<std::pair<long long, long long>, OrderLine> orders;
    ly::RecordSet o = conn().query(QStringLiteral("SELECT s.*, m.ForeignCurrCode AS cur, m.exchrate AS rate, "
                                                  "m.ConVertFlag AS flag FROM XS_OrderBillSub s JOIN XS_OrderBillMain m "
                                                  "ON m.OrderBillMainId = s.OrderBillMainId"));
    // Order lines are taken whether or not their order is audited, since stored() lists them all
    // as well.
    for (o.moveFirst(); !o.eof(); o.moveNext())
        orders.insert({o.toInt64(u"OrderBillMainId"), o.toInt64(u"OrderBillSubId")},
                      {{o.trimmed(u"cur"), o.dec(u"rate"), QString::number(o.toInt(u"flag"))},
                       o.dec(u"Quantity"), o.dec(u"WholeMoney"), o.dec(u"capitalWholeMoney")});
    QMap<std::pair<long long, long long>, Line> lines;
    // Return lines are noted here and resolved only after the whole query is read, because its
    // rows come in no set order and a return may precede the delivery line it points to.
    QMap<std::pair<long long, long long>, std::pair<long long, long long>> sourceOf;
    ly::RecordSet d = conn().query(QStringLiteral("SELECT s.*, m.Checker, m.OrderBillMainID AS oid, m.foreigncurrcode AS cur, "
                                                  "m.exchrate AS rate, m.ConVertFlag AS flag FROM Xs_ConsignBillSub s "
                                                  "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID"));
    for (d.moveFirst(); !d.eof(); d.moveNext()) {
        const std::pair<long long, long long> key{d.toInt64(u"ConsignBillMainID"), d.toInt64(u"ConsignBillSubID")};
        Line l;
        l.order = d.toInt64(u"oid");
        l.orderLine = d.toInt64(u"OrderBillSubId");
        l.currency = {d.trimmed(u"cur"), d.dec(u"rate"), QString::number(d.toInt(u"flag"))};
        l.received = d.dec(u"Recquantity");
        l.whole = d.dec(u"wholeMoney");
        l.capitalWhole = d.dec(u"capitalWhole");
        l.quantity = d.dec(u"quantity");
        // An unaudited document still gets its row; the flag only keeps its quantity and money out
        // of the order's delivered totals.
        l.audited = !d.trimmed(u"Checker").isEmpty();
        lines.insert(key, l);
        if (!d.isNull(u"SourceConsignMainID"))
            sourceOf.insert(key, {d.toInt64(u"SourceConsignMainID"), d.toInt64(u"SourceConsignSubID")});
    }
    // A return line lands where the delivery line it returns does.
    for (auto it = sourceOf.constBegin(); it != sourceOf.constEnd(); ++it)
        lines[it.key()].orderLine = lines.value(it.value()).orderLine;
    // Links of unaudited or voided invoices are left out, as those invoices must not weigh on a
    // total.
    ly::RecordSet k = conn().query(QStringLiteral("SELECT l.*, i.foreigncurrcode AS cur, i.InvoiceFlag FROM Xs_Invoice_Consign l "
                                                  "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = l.InvoiceBillMainID "
                                                  "WHERE i.Checker <> '' AND i.InvalideMaker = ''"));
    for (k.moveFirst(); !k.eof(); k.moveNext()) {
        // A link to a line not read above would create an empty entry here, and so an extra row
        // that stored() does not have.
        Line &l = lines[{k.toInt64(u"ConsignBillMainID"), k.toInt64(u"ConsignBillSubID")}];
        const QString cur = k.trimmed(u"cur");
        const Decimal q = k.dec(u"Quantity"), money = k.dec(u"Money"), capital = k.dec(u"CapMoney");
        const bool cash = k.toInt(u"InvoiceFlag") == 0;
        const Decimal onLine = counted(money, capital, cur, l.currency);
        l.invoiced.quantity += q;
        l.invoiced.money += onLine;
        l.invoiced.capital += capital;
        l.invoiced.converted = l.invoiced.converted || !same(cur, l.currency.code);
        const auto order = orders.constFind({l.order, l.orderLine});
        // A line without an order line counts zero towards an order; its own totals are still
        // summed.
        const Decimal onOrder = order == orders.constEnd() ? Decimal() : counted(money, capital, cur, order->currency);
        l.onOrder.money += onOrder;
        l.onOrder.converted = l.onOrder.converted || (order != orders.constEnd() && !same(cur, order->currency.code));
        // The cash parts are kept apart because a line with both cash and credit invoices has
        // received only the cash ones.
        if (cash) {
            l.cash += onLine;
            l.cashOnOrder += onOrder;
            l.capitalCash += capital;
        } else {
            l.credit = true;
        }
    }
    QStringList lineRows;
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        const Line &l = *it;
        const Decimal invoiced = shown(l.invoiced, l.received, l.whole, l.capitalWhole);
        // A line invoiced in cash alone has received exactly what it shows as invoiced, the
        // adjustment to its whole amount included. With a credit part, the cash counts at its own
        // conversion: a credit half and a cash half of the 1.05 USD line give 1.05 invoiced and
        // 0.53 received.
        const Decimal received = l.credit ? l.cash : invoiced;
        lineRows << QStringLiteral("line %1/%2: ").arg(it.key().first).arg(it.key().second) +
                        text({l.invoiced.quantity, invoiced, l.invoiced.capital, received, l.capitalCash});
        const auto order = orders.find({l.order, l.orderLine});
        // The line's own row is already written at this point, so only the order's sums are
        // skipped.
        if (order == orders.end())
            continue;
        OrderLine &ol = *order;
        if (l.audited) {
            // Return lines carry negative figures, so adding them takes the returned goods off the
            // delivered totals.
            ol.delivered.quantity += l.quantity;
            ol.delivered.money += counted(l.whole, l.capitalWhole, l.currency.code, ol.currency);
            ol.delivered.capital += l.capitalWhole;
            ol.delivered.converted = ol.delivered.converted || !same(l.currency.code, ol.currency.code);
        }
        // Invoiced figures come from audited invoice links and do not depend on the `audited` flag
        // of the line.
        ol.invoiced.quantity += l.invoiced.quantity;
        ol.invoiced.capital += l.invoiced.capital;
        ol.capitalReceived += l.capitalCash;
        ol.credit = ol.credit || l.credit;
        if (same(l.currency.code, ol.currency.code)) {
            // In one currency the order takes the figure the line shows, with its completion
            // already settled there.
            ol.invoiced.money += invoiced;
            ol.received += received;
        } else {
            // Across currencies the line's figure is no use to the order, so the parts' own
            // conversions are added and completion is judged on the order line. For two halves of
            // 3.74 RMB on a delivery in RMB, the line shows 7.48 while the order line gathers 1.06
            // USD and then shows 1.05.
            ol.invoiced.money += l.onOrder.money;
            ol.invoiced.converted = ol.invoiced.converted || l.onOrder.converted;
            ol.received += l.cashOnOrder;
        }
    }
    QStringList out;
    for (auto it = orders.constBegin(); it != orders.constEnd(); ++it) {
        const OrderLine &ol = *it;
        // Judged after all lines are added, since several deliveries and returns may share one
        // order line.
        const Decimal invoiced = shown(ol.invoiced, ol.ordered, ol.whole, ol.capitalWhole);
        out << QStringLiteral("order %1/%2: ").arg(it.key().first).arg(it.key().second) +
                   text({ol.delivered.quantity, shown(ol.delivered, ol.ordered, ol.whole, ol.capitalWhole),
                         ol.delivered.capital, ol.invoiced.quantity, invoiced, ol.invoiced.capital,
                         ol.credit ? ol.received : invoiced, ol.capitalReceived});
    }
    return out + lineRows;
}

// An audited order of C001 in USD at `rate`, one line per material:
// (code, quantity, price with tax at 17 per cent).
long long SalesTotalsDbTest::order(const QVector<std::tuple<const char *, const char *, const char *>> &lines, const char *rate)
{
    QStringList materials;
    for (const auto &[code, q, p] : lines)
        materials << QString::fromLatin1(code);
    // The loop below relies on the draft holding one line per material, in the order given.
    ly::SalesOrderDraft d = draft(materials);
    d.header.ExchRate = QString::fromLatin1(rate);
    for (int i = 0; i < lines.size(); ++i) {
        ly::SalesOrderLine &l = d.lines[i];
        const auto &[code, q, p] = lines.at(i);
        const Decimal quantity = dec(QString::fromLatin1(q)), price = dec(QString::fromLatin1(p));
        const Decimal whole = (quantity * price).rounded(2);
        // Tax is the remainder of the total, not a rounding of its own, so net and tax always add
        // up to it: 3 at 0.35 is 1.05, net 0.90, tax 0.15. The quantity must not be zero, as the
        // unit price divides by it.
        const Decimal net = (whole / dec(QStringLiteral("1.17"))).rounded(2);
        l.Quantity = quantity.toString();
        l.TaxUnitPrice = price.toString();
        l.WholeMoney = whole.toString();
        l.OrderMoney = net.toString();
        l.TaxMoney = (whole - net).toString();
        l.UnitPrice = (net / quantity).rounded(2).toString();
        l.Cgje = (quantity * dec(l.Cgdj)).toString();
    }
    const long long id = saveNew(d);
    const ly::BillOutcome o = ly::SalesOrderActions(conn(), context()).audit(id);
    // A refused audit marks the test as failed but does not stop it; the id is returned all the
    // same.
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

namespace {

QString currencyName(const QString &code)
{
    // Every code other than USD and HKD gets the RMB name, so a further currency needs its own
    // branch here.
    return code == u"USD" ? QStringLiteral("美元") : code == u"HKD" ? QStringLiteral("港币") : QStringLiteral("人民币");
}

} // namespace

// A delivery filled from the order (each line what is left of it) in
// `code` at `rate`, each line then shaped by `shape` (false leaves it
// out); saved, not audited. 0 when refused.
long long SalesTotalsDbTest::delivery(long long orderId, const QString &code, const QString &rate,
                                      const std::function<bool(ly::DeliveryLine &)> &shape)
{
    ly::DeliveryDraft d;
    d.header.setField(ly::DlvDate, QStringLiteral("2024-04-15"));
    d.header.setField(ly::DlvMaker, QStringLiteral("张经理"));
    if (!store().fillFromOrder(orderCode(orderId), d))
        return 0;
    // Set after the fill, as an operator would change them on a filled delivery. The "0" beside
    // the rate means standard = amount x rate.
    d.header.setField(ly::DlvCurrency, currencyName(code), code);
    d.header.setField(ly::DlvRate, rate, QStringLiteral("0"));
    QVector<ly::DeliveryLine> kept;
    // `shape` works on the draft's line by reference, so the copy kept includes its changes.
    for (ly::DeliveryLine &l : d.lines)
        if (shape(l))
            kept << l;
    d.lines = kept;
    if (d.lines.isEmpty())
        return 0;
    return store().save(d, ly::DeliverySaveMode::New, {}) ? d.id : 0;
}
// A line of `quantity` delivered and received at `price` with tax (none:
// as filled), or at the total `whole`.
bool SalesTotalsDbTest::shaped(ly::DeliveryLine &l, const QString &quantity, const QString &price, const QString &whole)
{
    if (!quantity.isEmpty()) {
        // Delivered and received quantity are set together, so the line has no shortfall on
        // receipt.
        l.setCell(u"005", quantity);
        l.setCell(u"007", quantity);
    }
    if (!whole.isEmpty()) {
        // A given total takes precedence, and `price` is then ignored.
        l.setCell(u"010", whole);
        ly::recalcDeliveryLine(l, u"010", 2, 2);
        return true;
    }
    if (!price.isEmpty())
        l.setCell(u"008", price);
    // Runs even when no price is given, so that a changed quantity reaches the amounts.
    ly::recalcDeliveryLine(l, u"008", 2, 2);
    return true;
}

// A return of the delivery, `quantities` of its lines (in line order;
// "0" leaves a line out), in its currency or `code` at `rate`; saved,
// not audited. 0 when refused.
long long SalesTotalsDbTest::salesReturn(long long deliveryId, const QStringList &quantities, const QString &code,
                                         const QString &rate)
{
    // The reader finds a delivery by its code, so the id is first turned into one.
    const ly::ReturnFill fill = ly::ReturnSourceReader(conn(), deliveryContext())
                                    .read(value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain "
                                                               "WHERE ConsignBillMainID = ?"),
                                                {deliveryId})
                                              .toString());
    if (!fill.outcome)
        return 0;
    ly::ReturnDraft r;
    r.header.setField(ly::RetDate, QStringLiteral("2024-04-15"));
    r.header.setField(ly::RetMaker, QStringLiteral("张经理"));
    ly::applyReturnFill(r, fill);
    if (!code.isEmpty()) {
        r.header.setField(ly::RetCurrency, currencyName(code), code);
        r.header.setField(ly::RetRate, rate, QStringLiteral("0"));
    }
    // Comes after the currency change because the cell check is handed the header too.
    if (!setReturned(r, quantities))
        return 0;
    return ly::ReturnStore(conn(), deliveryContext()).save(r, ly::ReturnSaveMode::New, {}) ? r.id : 0;
}
bool SalesTotalsDbTest::setReturned(ly::ReturnDraft &r, const QStringList &quantities)
{
    QVector<ly::ReturnLine> kept;
    for (int i = 0; i < r.lines.size(); ++i)
        if (dec(quantities.value(i, QStringLiteral("0"))).sign() > 0)
            kept << r.lines.at(i);
    // Keeps the positive quantities in step with the kept lines: "2", "0", "1" on three lines
    // keeps the first and third, with "2" and "1" left. A line without an entry counts as "0" and
    // is dropped.
    QStringList left;
    for (const QString &q : quantities)
        if (dec(q).sign() > 0)
            left << q;
    r.lines = kept;
    if (r.lines.isEmpty())
        return false;
    for (int i = 0; i < r.lines.size(); ++i) {
        r.lines[i].setCell(u"006", left.at(i));
        // Lines are checked one after another, so a refusal leaves the draft with the earlier
        // lines already changed; the caller gives it up.
        if (!ly::ReturnLineRules(conn(), deliveryContext()).checkCell(r.lines, i, u"006", r.header, r.id))
            return false;
    }
    return true;
}

// An invoice of `kind` of `quantity` of line `line` of the delivery (or
// return) at `price` with tax, or with `whole` at that total, in `code`
// at `rate`, credit or cash; saved, not audited. 0 when refused.
long long SalesTotalsDbTest::invoice(const ly::InvoiceKind &kind, long long source, int line, const QString &quantity,
                                     const QString &priceText, const QString &code, const QString &rate, bool credit,
                                     const QString &whole)
{
    const QByteArray q = quantity.toLatin1();
    // `line` counts from 1, and a single line is picked, which is why only the first is priced
    // below.
    ly::InvoiceDraft d = picked({{source, line, q.constData()}});
    d.header.currencyCode = code;
    d.header.rate = dec(rate);
    d.header.credit = credit;
    price(d.lines[0], priceText, whole);
    return ly::InvoiceStore(conn(), kind, deliveryContext()).save(d) ? d.id : 0;
}
void SalesTotalsDbTest::price(ly::InvoiceLine &l, const QString &price, const QString &whole)
{
    ly::InvoiceLineNumbers n{l.quantity, dec(price), dec(whole), {}, {}, l.taxRate, {}};
    // The column named is the figure the others are worked out from: the total when one is given,
    // else the price with tax.
    ly::recalcInvoiceLine(n, whole.isEmpty() ? ly::InvoiceColumn::TaxPrice : ly::InvoiceColumn::Whole, 2, 2);
    l.taxUnitPrice = n.taxUnitPrice;
    l.wholeMoney = n.wholeMoney;
    l.taxMoney = n.taxMoney;
    l.invoiceMoney = n.invoiceMoney;
    l.unitPrice = n.unitPrice;
}

QString SalesTotalsDbTest::column(const char *table, const char *key, long long id, const char *column)
{
    // Table and column names are spliced into the text, as a placeholder can bind only values;
    // they are meant to be literals in the tests, while the id is bound.
    return Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                          .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                                      {id}))
        .toString();
}
