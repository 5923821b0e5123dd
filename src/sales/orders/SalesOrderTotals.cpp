#include "sales/orders/SalesOrderTotals.h"

#include "core/OperatorRange.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QHash>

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

// What a posting moves on the order line's money column: its own money
// where it is in the order's currency already (no `currency`), else the
// change of what its line stands for in the order's currency.
Decimal moneyInOrderCurrency(const DeliveredPosting &l, const SalesOrderState &order,
                             const std::optional<PostingCurrency> &currency)
{
    if (!currency)
        return l.money;
    const HeaderCurrency source = order.currency();
    const auto at = [&](const Decimal &own, const Decimal &standard) {
        return amountForSource(own, standard, currency->code, source, currency->decimals);
    };
    return at(l.moneyFrom + l.money, l.capitalFrom + l.capitalMoney) - at(l.moneyFrom, l.capitalFrom);
}

// The order's lines (its header already locked), locked and read once, in
// key order, with the total `totalColumn` a posting may not take below zero.
LockedOrderLines readOrderLines(Connection &conn, const SalesOrderState &order, const QString &totalColumn)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillSubId, WareCode, %1 AS Total, Quantity, WholeMoney, "
                                             "capitalWholeMoney, InvoiceQuantity, InvoiceMoney, CapInvoiceMoney "
                                             "FROM XS_OrderBillSub WHERE OrderBillMainId = ? ORDER BY OrderBillSubId")
                                      .arg(totalColumn) +
                                  conn.dialect().forUpdate(),
                              {order.id});
    LockedOrderLines locked;
    locked.order = order;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const OrderLineTotals t{rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"WareCode"), rs.dec(u"Total"),
                                rs.dec(u"Quantity"), rs.dec(u"WholeMoney"), rs.dec(u"capitalWholeMoney"),
                                rs.dec(u"InvoiceQuantity"), rs.dec(u"InvoiceMoney"), rs.dec(u"CapInvoiceMoney")};
        locked.indexOf.insert(t.subId, int(locked.lines.size()));
        // Rows come in key order: the first line with a material stays.
        if (!locked.firstOf.contains(t.wareCode.toCaseFolded()))
            locked.firstOf.insert(t.wareCode.toCaseFolded(), t.subId);
        locked.lines.append(t);
    }
    return locked;
}

// Adds the postings to the order's lines as `locked` read them: each
// posting is given the line it lands on (LockedOrderLines::lineFor; none
// when the order has no such line), and the sums per line move in one
// relative update per table. `columns` take quantity, money and money in
// the standard currency; with `cashSale` two more columns take the money
// again. The quantity of a line may not end below zero where the postings
// lower it: the value it is judged by is the one read under the lock, so no
// other document's change can come between the check and the update.
long long addToOrderLines(Connection &conn, const LockedOrderLines &locked, const QVector<DeliveredPosting> &lines,
                          const QStringList &columns, bool cashSale, const std::optional<PostingCurrency> &currency)
{
    const long long orderId = locked.order.id;
    QHash<long long, Decimal> totalOf;
    for (const OrderLineTotals &t : locked.lines)
        totalOf.insert(t.subId, t.total);
    const QVector<int> scales = scalesOf(conn, columns);
    std::map<long long, QVector<Decimal>> sums; // in key order
    std::map<long long, int> firstLowering;     // the document's first line lowering each
    for (const DeliveredPosting &l : lines) {
        const long long target = locked.lineFor(l.orderSubId, l.wareCode);
        if (target == 0)
            continue;
        const Decimal money = moneyInOrderCurrency(l, locked.order, currency);
        QVector<Decimal> values{l.quantity.rounded(scales[0]), money.rounded(scales[1]),
                                l.capitalMoney.rounded(scales[2])};
        if (cashSale)
            values << money.rounded(scales[3]) << l.capitalMoney.rounded(scales[4]);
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
        rows.append({QVariant(sub), values});
    if (rows.isEmpty())
        return 0;
    return addToRows(conn, QStringLiteral("XS_OrderBillSub"), QStringLiteral("OrderBillSubId"), true, columns, rows,
                     QStringLiteral("XS_OrderBillSub.OrderBillMainId = ?"), {orderId});
}

const QStringList kDeliveredColumns{QStringLiteral("ConsignQuantity"), QStringLiteral("ConsignMoney"),
                                    QStringLiteral("CapConsignMoney")};
const QStringList kInvoicedColumns{QStringLiteral("InvoiceQuantity"), QStringLiteral("InvoiceMoney"),
                                   QStringLiteral("CapInvoiceMoney")};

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

long long addSalesOrderLinesDelivered(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                      const std::optional<PostingCurrency> &currency)
{
    requireTransaction(conn, "addSalesOrderLinesDelivered");
    if (lines.isEmpty())
        return 0;
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return 0;
    return addToOrderLines(conn, readOrderLines(conn, *order, kDeliveredColumns[0]), lines, kDeliveredColumns, false,
                           currency);
}

long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign,
                                  const std::optional<PostingCurrency> &currency)
{
    requireTransaction(conn, "addReturnLinesDelivered");
    const std::optional<SalesOrderState> order = lockSalesOrder(conn, orderId);
    if (!order)
        return 0;
    // The return's lines, each with the order line its delivery line was
    // filled from (0: typed by hand), read after the order's lock, which
    // every change of its lines' totals takes first: a return is edited only
    // while it is not audited, under its own header's lock, which its audit
    // and unaudit hold. Each posts as a line of its own, so that the unaudit
    // takes back line by line what the audit booked.
    RecordSet rs = conn.query(QStringLiteral("SELECT r.ConsignBillSubID, r.wareCode, r.quantity, r.wholeMoney, "
                                             "r.capitalWhole, COALESCE(d.OrderBillSubId, 0) AS OrderBillSubId "
                                             "FROM Xs_ConsignBillSub r LEFT JOIN Xs_ConsignBillSub d "
                                             "ON d.ConsignBillMainID = r.SourceConsignMainID "
                                             "AND d.ConsignBillSubID = r.SourceConsignSubID "
                                             "WHERE r.ConsignBillMainID = ? ORDER BY r.ConsignBillSubID"),
                              {returnId});
    const Decimal s(sign);
    QVector<DeliveredPosting> lines;
    lines.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        lines.append({rs.toInt64(u"OrderBillSubId"), rs.trimmed(u"wareCode"), s * rs.dec(u"quantity"),
                      s * rs.dec(u"wholeMoney"), s * rs.dec(u"capitalWhole"), rs.toInt(u"ConsignBillSubID")});
    if (lines.isEmpty())
        return 0;
    return addToOrderLines(conn, readOrderLines(conn, *order, kDeliveredColumns[0]), lines, kDeliveredColumns, false,
                           currency);
}

long long addSalesOrderInvoiced(Connection &conn, long long orderId, const QString &wareCode, const Decimal &quantity,
                                const Decimal &money, const Decimal &capitalMoney, bool cashSale)
{
    return addSalesOrderLinesInvoiced(conn, orderId, {{0, wareCode, quantity, money, capitalMoney}}, cashSale);
}

long long addSalesOrderLinesInvoiced(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                     bool cashSale, const std::optional<PostingCurrency> &currency)
{
    requireTransaction(conn, "addSalesOrderLinesInvoiced");
    if (lines.isEmpty())
        return 0;
    const std::optional<LockedOrderLines> locked = lockSalesOrderLinesInvoiced(conn, orderId);
    if (!locked)
        return 0;
    return addLockedOrderLinesInvoiced(conn, *locked, lines, cashSale, currency);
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
                                      const QVector<DeliveredPosting> &lines, bool cashSale,
                                      const std::optional<PostingCurrency> &currency)
{
    requireTransaction(conn, "addLockedOrderLinesInvoiced");
    if (lines.isEmpty())
        return 0;
    QStringList columns = kInvoicedColumns;
    if (cashSale)
        columns << QStringLiteral("ReturnMoney") << QStringLiteral("CapReturnMoney");
    // A red invoice credits only what the order line's invoices raised, and
    // a blue invoice is taken back only while no red one rests on it.
    return addToOrderLines(conn, locked, lines, columns, cashSale, currency);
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
