#include "sales/orders/SalesOrderTotals.h"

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

Decimal bound(const Decimal &d, const Connection &conn, const QString &column)
{
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return d.rounded(c ? c->scale : 6);
}

// Adds the postings to the lines of the order (its header already locked):
// the order's lines are locked and read once, in key order, each posting is
// given the line it lands on (its source line while that still holds the
// material, else the first line of the order with the material; none when
// the order has no such line), and the sums per line move in one relative
// update per table. `columns` take quantity, money and money in the standard
// currency; with `cashSale` two more columns take the money again. The
// quantity of a line may not end below zero where the postings lower it: the
// value it is judged by is the one read under the lock, so no other
// document's change can come between the check and the update.
long long addToOrderLines(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                          const QStringList &columns, bool cashSale)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillSubId, WareCode, %1 AS Total FROM XS_OrderBillSub "
                                             "WHERE OrderBillMainId = ? ORDER BY OrderBillSubId")
                                      .arg(columns[0]) +
                                  conn.dialect().forUpdate(),
                              {orderId});
    QHash<long long, QString> materialOf;
    QHash<long long, Decimal> totalOf;
    QHash<QString, long long> firstOf; // by the material's folded code
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const long long sub = rs.toInt64(u"OrderBillSubId");
        const QString ware = rs.trimmed(u"WareCode");
        materialOf.insert(sub, ware);
        totalOf.insert(sub, rs.dec(u"Total"));
        if (!firstOf.contains(ware.toCaseFolded())) // rows come in key order: the first stays
            firstOf.insert(ware.toCaseFolded(), sub);
    }
    std::map<long long, QVector<Decimal>> sums; // in key order
    std::map<long long, int> firstLowering;     // the document's first line lowering each
    for (const DeliveredPosting &l : lines) {
        const QString ware = l.wareCode.trimmed();
        long long target = 0;
        if (l.orderSubId != 0) {
            const auto found = materialOf.constFind(l.orderSubId);
            if (found != materialOf.constEnd() && found->compare(ware, Qt::CaseInsensitive) == 0)
                target = l.orderSubId;
        }
        if (target == 0)
            target = firstOf.value(ware.toCaseFolded(), 0);
        if (target == 0)
            continue;
        QVector<Decimal> values{bound(l.quantity, conn, columns[0]), bound(l.money, conn, columns[1]),
                                bound(l.capitalMoney, conn, columns[2])};
        if (cashSale)
            values << bound(l.money, conn, columns[3]) << bound(l.capitalMoney, conn, columns[4]);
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
        const Decimal after = bound(totalOf.value(sub) + values[0], conn, columns[0]);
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

} // namespace

// A posting takes the order's header, then its lines, after its own header
// and its sources' headers and lines (the one lock order of the sales
// postings, written where the invoices take theirs: InvoicePosting.cpp).
std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId)
{
    requireTransaction(conn, "lockSalesOrder");
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillMainId, Checker, Closer, OrderDate, CusCode, exchrate, "
                                             "ConVertFlag, QuotationCode, QuotationMainID, ConTractMainID, ") +
                                  kStoredPeriodColumns +
                                  QStringLiteral(" FROM XS_OrderBillMain WHERE OrderBillMainId = ?") +
                                  conn.dialect().forUpdate(),
                              {orderId});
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
    s.rate = rs.dec(u"exchrate");
    s.convertFlag = QString::number(rs.toInt(u"ConVertFlag"));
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
    if (lines.isEmpty() || !lockSalesOrder(conn, orderId))
        return 0;
    return addToOrderLines(conn, orderId, lines, kDeliveredColumns, false);
}

long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign)
{
    requireTransaction(conn, "addReturnLinesDelivered");
    if (!lockSalesOrder(conn, orderId))
        return 0;
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const auto scale = [t](const QString &column) {
        const ColumnDef *c = t ? t->column(column) : nullptr;
        return c ? c->scale : 6;
    };
    const Dialect &d = conn.dialect();
    // The return's lines summed by the order line their delivery line was
    // filled from, with the first of them. Read after the order's lock, which
    // every change of its lines' totals takes first: a return is edited only
    // while it is not audited, under its own header's lock, which its audit
    // and unaudit hold.
    const QString linked =
        QStringLiteral("(SELECT d.OrderBillSubId AS sub, r.wareCode AS ware, %1 AS q, %2 AS m, "
                       "%3 AS cm, MIN(r.ConsignBillSubID) AS line "
                       "FROM Xs_ConsignBillSub r JOIN Xs_ConsignBillSub d "
                       "ON d.ConsignBillMainID = r.SourceConsignMainID AND d.ConsignBillSubID = r.SourceConsignSubID "
                       "WHERE r.ConsignBillMainID = ? GROUP BY d.OrderBillSubId, r.wareCode) x")
            .arg(d.sum(QStringLiteral("r.quantity"), Dialect::kQuantityScale),
                 d.sum(QStringLiteral("r.wholeMoney"), Dialect::kAmountScale),
                 d.sum(QStringLiteral("r.capitalWhole"), Dialect::kAmountScale));
    const QString quantity = QStringLiteral("ConsignQuantity");
    // A line the return would take below zero refuses it whole, named by
    // the return's first line on it.
    const RecordSet shortOf = conn.query(
        QStringLiteral("SELECT x.sub, x.line FROM XS_OrderBillSub o JOIN ") + linked +
            QStringLiteral(" ON o.OrderBillSubId = x.sub AND o.WareCode = x.ware WHERE o.OrderBillMainId = ? "
                           "AND x.q * ? < 0 AND ") +
            d.round(QStringLiteral("o.ConsignQuantity + ") + d.castDecimal(QStringLiteral("?")) + QStringLiteral(" * x.q"),
                    scale(quantity)) +
            QStringLiteral(" < 0 ORDER BY x.line") + Dialect::limit(1),
        {returnId, orderId, sign, sign});
    if (!shortOf.eof())
        throw OrderLineTotalShort(shortOf.toInt64(u"sub"), shortOf.toInt(u"line"));
    QStringList sets;
    QVariantList args;
    for (const auto &[total, sum] : {std::pair{"ConsignQuantity", "x.q"}, std::pair{"ConsignMoney", "x.m"},
                                     std::pair{"CapConsignMoney", "x.cm"}}) {
        const QString column = QString::fromLatin1(total);
        sets << column + QStringLiteral(" = ") +
                    d.round(column + QStringLiteral(" + ") + d.castDecimal(QStringLiteral("?")) + QStringLiteral(" * ") +
                                QString::fromLatin1(sum),
                            scale(column));
        args << sign;
    }
    long long changed = conn.execute(QStringLiteral("UPDATE XS_OrderBillSub SET ") + sets.join(QStringLiteral(", ")) +
                                         QStringLiteral(" FROM ") + linked +
                                         QStringLiteral(" WHERE XS_OrderBillSub.OrderBillMainId = ? "
                                                        "AND XS_OrderBillSub.OrderBillSubId = x.sub "
                                                        "AND XS_OrderBillSub.WareCode = x.ware"),
                                     args + QVariantList{returnId, orderId});
    // The rest (typed by hand, or filled from a line no longer of its
    // material), line by line, on the first order line of the material.
    RecordSet rest = conn.query(QStringLiteral("SELECT r.ConsignBillSubID, r.wareCode, r.quantity, r.wholeMoney, "
                                               "r.capitalWhole FROM Xs_ConsignBillSub r LEFT JOIN Xs_ConsignBillSub d "
                                               "ON d.ConsignBillMainID = r.SourceConsignMainID "
                                               "AND d.ConsignBillSubID = r.SourceConsignSubID "
                                               "WHERE r.ConsignBillMainID = ? AND NOT EXISTS (SELECT 1 FROM XS_OrderBillSub o "
                                               "WHERE o.OrderBillMainId = ? AND o.OrderBillSubId = d.OrderBillSubId "
                                               "AND o.WareCode = r.wareCode) ORDER BY r.ConsignBillSubID"),
                                {returnId, orderId});
    const Decimal s(sign);
    QVector<DeliveredPosting> lines;
    for (rest.moveFirst(); !rest.eof(); rest.moveNext())
        lines.append({0, rest.trimmed(u"wareCode"), s * rest.dec(u"quantity"), s * rest.dec(u"wholeMoney"),
                      s * rest.dec(u"capitalWhole"), rest.toInt(u"ConsignBillSubID")});
    if (!lines.isEmpty())
        changed += addToOrderLines(conn, orderId, lines, kDeliveredColumns, false);
    return changed;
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
    if (lines.isEmpty() || !lockSalesOrder(conn, orderId))
        return 0;
    QStringList columns{QStringLiteral("InvoiceQuantity"), QStringLiteral("InvoiceMoney"),
                        QStringLiteral("CapInvoiceMoney")};
    if (cashSale)
        columns << QStringLiteral("ReturnMoney") << QStringLiteral("CapReturnMoney");
    // A red invoice credits only what the order line's invoices raised, and
    // a blue invoice is taken back only while no red one rests on it.
    return addToOrderLines(conn, orderId, lines, columns, cashSale);
}

} // namespace ly
