#include "sales/orders/SalesOrderTotals.h"

#include "core/OperatorRange.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "sales/orders/LineParts.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ly {

namespace {

void requireTransaction(const Connection &conn, const char *what)
{
    if (!conn.inTransaction())
        throw std::logic_error(std::string(what) + ": runs inside the caller's transaction");
}

// The decimals of the order lines' columns, looked up once for a document.
QVector<int> scalesOf(const Connection &conn, const QStringList &columns)
{
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    QVector<int> scales;
    scales.reserve(columns.size());
    for (const QString &column : columns) {
        const ColumnDef *c = t ? t->column(column) : nullptr;
        scales << (c ? c->scale : 6);
    }
    return scales;
}

// The order's lines (its header already locked), locked and read once, in
// key order, with the total `totalColumn` a posting may not take below zero.
LockedOrderLines readOrderLines(Connection &conn, const SalesOrderState &order, const QString &totalColumn)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillSubId, WareCode, %1 AS Total, Quantity, WholeMoney, "
                                             "capitalWholeMoney FROM XS_OrderBillSub WHERE OrderBillMainId = ? ORDER BY OrderBillSubId")
                                      .arg(totalColumn) +
                                  conn.dialect().forUpdate(),
                              {order.id});
    LockedOrderLines locked;
    locked.order = order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const OrderLineTotals t{rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"WareCode"), rs.dec(u"Total"),
                                rs.dec(u"Quantity"), rs.dec(u"WholeMoney"), rs.dec(u"capitalWholeMoney")};
        locked.indexOf.insert(t.subId, int(locked.lines.size()));
        // Rows come in key order: the first line with a material stays.
        if (!locked.firstOf.contains(t.wareCode.toCaseFolded()))
            locked.firstOf.insert(t.wareCode.toCaseFolded(), t.subId);
        locked.lines.append(t);
    }
    return locked;
}

// A posting's figures for one order line, in the order of the columns they
// go to (the first the total no posting may take below zero).
struct OrderLinePosting {
    long long orderSubId = 0;
    QString wareCode;
    QVector<Decimal> values;
    int line = 0;
};

// Adds the postings to the order's lines as `locked` read them: each
// posting is given the line it lands on (LockedOrderLines::lineFor; none
// when the order has no such line), and the sums per line move in one
// relative update per table, each value rounded to its column first. The
// first column's total may not end below zero where the postings lower it:
// the value it is judged by is the one read under the lock, so no other
// document's change can come between the check and the update.
long long addToOrderLines(Connection &conn, const LockedOrderLines &locked, const QVector<OrderLinePosting> &lines,
                          const QStringList &columns)
{
    const long long orderId = locked.order.id;
    QHash<long long, Decimal> totalOf;
    for (const OrderLineTotals &t : locked.lines)
        totalOf.insert(t.subId, t.total);
    const QVector<int> scales = scalesOf(conn, columns);
    std::map<long long, QVector<Decimal>> sums; // in key order
    std::map<long long, int> firstLowering;     // the document's first line lowering each
    for (const OrderLinePosting &l : lines) {
        const long long target = locked.lineFor(l.orderSubId, l.wareCode);
        if (target == 0)
            continue;
        QVector<Decimal> values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            values << l.values.value(i).rounded(scales[i]);
        if (values[0].sign() < 0)
            firstLowering.try_emplace(target, l.line);
        auto [it, fresh] = sums.try_emplace(target, values);
        if (!fresh)
            for (int i = 0; i < values.size(); ++i)
                it->second[i] += values[i];
    }
    // The earliest line of the document among the lines it would take below zero.
    std::optional<std::pair<int, long long>> shortest;
    for (const auto &[sub, values] : sums) {
        const Decimal after = (totalOf.value(sub) + values[0]).rounded(scales[0]);
        if (values[0].sign() < 0 && after.sign() < 0) {
            const std::pair<int, long long> at{firstLowering.at(sub), sub};
            if (!shortest || at < *shortest)
                shortest = at;
        }
    }
    if (shortest)
        throw OrderLineTotalShort(shortest->second, shortest->first);
    QVector<RowDelta> rows;
    rows.reserve(qsizetype(sums.size()));
    for (const auto &[sub, values] : sums)
        if (std::any_of(values.begin(), values.end(), [](const Decimal &v) { return !v.isZero(); }))
            rows.append({QVariant(sub), values});
    if (rows.isEmpty())
        return 0;
    return addToRows(conn, QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillSubId"), true, columns, rows,
                     QStringLiteral("XS_OrderBillSub.OrderBillMainId = ?"), {orderId});
}

const QStringList kDeliveredColumns{QStringLiteral("ConsignQuantity"), QStringLiteral("ConsignMoney"),
                                    QStringLiteral("CapConsignMoney")};
const QStringList kInvoicedColumns{QStringLiteral("InvoiceQuantity"), QStringLiteral("InvoiceMoney"),
                                   QStringLiteral("CapInvoiceMoney"), QStringLiteral("ReturnMoney"),
                                   QStringLiteral("CapReturnMoney")};

// A delivery's or a return's line as a part of its order line's delivered
// money: in the order's currency, converted alone.
LineParts deliveredPart(const DeliveredPosting &l, const QString &currency, const SalesOrderState &order, int decimals)
{
    const HeaderCurrency own = order.currency();
    return {l.quantity, amountForSource(l.money, l.capitalMoney, currency, own, decimals), l.capitalMoney,
            !own.sameAs(currency)};
}

// What every audited delivery and return of the order but document
// `documentId` takes of each of its lines, read in one statement after the
// order's lock, which every change of their delivered totals takes first: a
// delivery's line on the order line it was filled from, a return's on that
// of the delivery line it returns (as addReturnLinesDelivered posts them).
QHash<long long, LineParts> deliveredOnFile(Connection &conn, const LockedOrderLines &locked, long long documentId,
                                            int decimals)
{
    RecordSet rs = conn.query(
        QStringLiteral("SELECT m.foreigncurrcode, s.wareCode, s.quantity, s.wholeMoney, s.capitalWhole, "
                       "CASE WHEN m.BillType = 1 THEN COALESCE(d.OrderBillSubId, 0) "
                       "ELSE COALESCE(s.OrderBillSubId, 0) END AS OrderBillSubId "
                       "FROM Xs_ConsignBillMain m JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = m.ConsignBillMainID "
                       "LEFT JOIN Xs_ConsignBillSub d ON d.ConsignBillMainID = s.SourceConsignMainID "
                       "AND d.ConsignBillSubID = s.SourceConsignSubID "
                       "WHERE m.OrderBillMainID = ? AND m.Checker <> '' AND m.ConsignBillMainID <> ?"),
        {locked.order.id, documentId});
    QHash<long long, LineParts> parts;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const DeliveredPosting l{rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"wareCode"), rs.dec(u"quantity"),
                                 rs.dec(u"wholeMoney"), rs.dec(u"capitalWhole")};
        if (const long long target = locked.lineFor(l.orderSubId, l.wareCode); target != 0)
            parts[target] += deliveredPart(l, rs.trimmed(u"foreigncurrcode"), locked.order, decimals);
    }
    return parts;
}

// moveSalesOrderDelivered on the order's lines as `locked` read them.
long long moveDelivered(Connection &conn, const LockedOrderLines &locked, const DeliveredChange &change)
{
    // Converted at the account's amount decimals, at most what the column keeps.
    const int decimals = std::min(scalesOf(conn, {kDeliveredColumns[1]}).at(0), change.currency.decimals);
    const QHash<long long, LineParts> others = deliveredOnFile(conn, locked, change.documentId, decimals);
    QHash<long long, LineParts> before, after;
    // The document's lines by their line, each with its order line, and
    // what each stood and stands at.
    std::map<int, std::pair<DeliveredPosting, DeliveredPosting>> byLine;
    std::map<int, long long> targetOf;
    const auto gather = [&](const QVector<DeliveredPosting> &lines, QHash<long long, LineParts> &parts, bool isAfter) {
        for (int i = 0; i < lines.size(); ++i) {
            const DeliveredPosting &l = lines.at(i);
            const long long target = locked.lineFor(l.orderSubId, l.wareCode);
            if (target == 0)
                continue;
            const int key = l.line != 0 ? l.line : i + 1;
            parts[target] += deliveredPart(l, change.currency.code, locked.order, decimals);
            auto &[was, is] = byLine[key];
            (isAfter ? is : was) = l;
            targetOf[key] = target;
        }
    };
    gather(change.before, before, false);
    gather(change.after, after, true);
    // Each line moves the quantity and standard money by its change; the
    // change of what an order line holds goes with the last of its lines.
    QVector<OrderLinePosting> postings;
    QHash<long long, int> lastOf;
    for (const auto &[key, figures] : byLine) {
        const auto &[was, is] = figures;
        lastOf.insert(targetOf.at(key), int(postings.size()));
        postings.append({targetOf.at(key), is.wareCode.isEmpty() ? was.wareCode : is.wareCode,
                         {is.quantity - was.quantity, Decimal(), is.capitalMoney - was.capitalMoney}, key});
    }
    for (auto it = lastOf.constBegin(); it != lastOf.constEnd(); ++it) {
        const OrderLineTotals &line = locked.lines.at(locked.indexOf.value(it.key()));
        LineParts was = others.value(it.key()), is = was;
        was += before.value(it.key());
        is += after.value(it.key());
        const LineWhole whole{line.ordered, line.whole, line.capitalWhole, decimals};
        postings[it.value()].values[1] = heldMoney(is, whole) - heldMoney(was, whole);
    }
    return addToOrderLines(conn, locked, postings, kDeliveredColumns);
}

// Postings in the order's currency already, one value a column.
QVector<OrderLinePosting> asPostings(const QVector<DeliveredPosting> &lines, bool cashSale)
{
    QVector<OrderLinePosting> out;
    out.reserve(lines.size());
    for (const DeliveredPosting &l : lines) {
        const Decimal received = cashSale ? l.money : Decimal(), capitalReceived = cashSale ? l.capitalMoney : Decimal();
        out.append({l.orderSubId, l.wareCode, {l.quantity, l.money, l.capitalMoney, received, capitalReceived}, l.line});
    }
    return out;
}

} // namespace

// A posting takes the order's header, then its lines, after its own header
// and its sources' headers and lines (the one lock order of the sales
// postings, written where the invoices take theirs: InvoicePosting.cpp).
std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId,
                                              const std::optional<QString> &rangeOf)
{
    requireTransaction(conn, "lockSalesOrder");
    const QueryCondition range = operatorCustomerFlag(QStringLiteral("CusCode"), rangeOf);
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillMainId, Checker, Closer, OrderDate, CusCode, "
                                             "ForeignCurrCode, exchrate, ConVertFlag, QuotationCode, "
                                             "QuotationMainID, ConTractMainID, %1 AS InRange, ")
                                      .arg(range.sql) +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM XS_OrderBillMain WHERE OrderBillMainId = ?") +
                                  conn.dialect().forUpdate(),
                              range.args + QVariantList{orderId});
    if (rs.recordCount() == 0)
        return std::nullopt;
    SalesOrderState s;
    s.id = orderId;
    s.checker = rs.trimmed(u"Checker");
    s.closer = rs.trimmed(u"Closer");
    s.booked = StoredSalesPeriod::of(rs, u"OrderDate");
    s.customer = rs.trimmed(u"CusCode");
    s.quotation = rs.trimmed(u"QuotationCode");
    s.quotationId = rs.toInt64(u"QuotationMainID");
    s.contractId = rs.toInt64(u"ConTractMainID");
    s.currencyCode = rs.trimmed(u"ForeignCurrCode");
    s.rate = rs.dec(u"exchrate");
    s.convertFlag = QString::number(rs.toInt(u"ConVertFlag"));
    s.inCustomerRange = rs.toInt(u"InRange") != 0;
    return s;
}

long long addSalesOrderLineDelivered(Connection &conn, long long orderId, long long orderSubId,
                                     const QString &wareCode, const Decimal &quantity, const Decimal &money,
                                     const Decimal &capitalMoney)
{
    return addSalesOrderLinesDelivered(conn, orderId, {{orderSubId, wareCode, quantity, money, capitalMoney}});
}

long long addSalesOrderLinesDelivered(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines)
{
    requireTransaction(conn, "addSalesOrderLinesDelivered");
    if (lines.isEmpty())
        return 0;
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return 0;
    return addToOrderLines(conn, readOrderLines(conn, *order, kDeliveredColumns[0]), asPostings(lines, false),
                           kDeliveredColumns);
}

long long moveSalesOrderDelivered(Connection &conn, long long orderId, const DeliveredChange &change)
{
    requireTransaction(conn, "moveSalesOrderDelivered");
    if (change.before.isEmpty() && change.after.isEmpty())
        return 0;
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return 0;
    return moveDelivered(conn, readOrderLines(conn, *order, kDeliveredColumns[0]), change);
}

long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign,
                                  const PostingCurrency &currency)
{
    requireTransaction(conn, "addReturnLinesDelivered");
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return 0;
    // The return's lines, each with the order line its delivery line was
    // filled from (0: typed by hand), read after the order's lock, which
    // every change of its lines' totals takes first: a return is edited only
    // while it is not audited, under its own header's lock, which its audit
    // and unaudit hold.
    RecordSet rs = conn.query(QStringLiteral("SELECT r.ConsignBillSubID, r.wareCode, r.quantity, r.wholeMoney, "
                                             "r.capitalWhole, COALESCE(d.OrderBillSubId, 0) AS OrderBillSubId "
                                             "FROM Xs_ConsignBillSub r LEFT JOIN Xs_ConsignBillSub d "
                                             "ON d.ConsignBillMainID = r.SourceConsignMainID "
                                             "AND d.ConsignBillSubID = r.SourceConsignSubID "
                                             "WHERE r.ConsignBillMainID = ? ORDER BY r.ConsignBillSubID"),
                              {returnId});
    DeliveredChange change{returnId, currency, {}, {}};
    QVector<DeliveredPosting> &lines = sign > 0 ? change.after : change.before;
    lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        lines.append({rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"wareCode"), rs.dec(u"quantity"),
                      rs.dec(u"wholeMoney"), rs.dec(u"capitalWhole"), rs.toInt(u"ConsignBillSubID")});
    if (lines.isEmpty())
        return 0;
    return moveDelivered(conn, readOrderLines(conn, *order, kDeliveredColumns[0]), change);
}

long long addSalesOrderInvoiced(Connection &conn, long long orderId, const QString &wareCode, const Decimal &quantity,
                                const Decimal &money, const Decimal &capitalMoney, bool cashSale)
{
    return addSalesOrderLinesInvoiced(conn, orderId, {{0, wareCode, quantity, money, capitalMoney}}, cashSale);
}

long long addSalesOrderLinesInvoiced(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                     bool cashSale)
{
    requireTransaction(conn, "addSalesOrderLinesInvoiced");
    if (lines.isEmpty())
        return 0;
    const std::optional<LockedOrderLines> locked = lockSalesOrderLinesInvoiced(conn, orderId);
    if (!locked)
        return 0;
    // A red invoice credits only what the order line's invoices raised, and
    // a blue invoice is taken back only while no red one rests on it.
    return addToOrderLines(conn, *locked, asPostings(lines, cashSale), kInvoicedColumns);
}

std::optional<LockedOrderLines> lockSalesOrderLinesInvoiced(Connection &conn, long long orderId)
{
    requireTransaction(conn, "lockSalesOrderLinesInvoiced");
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return std::nullopt;
    return readOrderLines(conn, *order, kInvoicedColumns[0]);
}

long long addLockedOrderLinesInvoiced(Connection &conn, const LockedOrderLines &locked,
                                      const QVector<InvoicedPosting> &lines)
{
    requireTransaction(conn, "addLockedOrderLinesInvoiced");
    QVector<OrderLinePosting> postings;
    postings.reserve(lines.size());
    for (const InvoicedPosting &l : lines)
        postings.append({l.orderSubId, l.wareCode,
                         {l.quantity, l.money, l.capitalMoney, l.received, l.capitalReceived}, l.line});
    return addToOrderLines(conn, locked, postings, kInvoicedColumns);
}

long long LockedOrderLines::lineFor(long long orderSubId, const QString &wareCode) const
{
    const QString ware = wareCode.trimmed();
    if (const auto at = indexOf.constFind(orderSubId); orderSubId != 0 && at != indexOf.constEnd() &&
                                                       lines.at(*at).wareCode.compare(ware, Qt::CaseInsensitive) == 0)
        return orderSubId;
    return firstOf.value(ware.toCaseFolded(), 0);
}

} // namespace ly
