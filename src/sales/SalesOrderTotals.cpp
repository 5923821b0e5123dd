/*
 * Keeps the delivered, invoiced and returned totals on a sales order's lines, and locks the order
 * for those who change its state. The posting functions need the caller's transaction and lock the
 * order's header row before touching its lines, so postings to one order wait for each other and
 * for other holders of that lock. Amounts are added inside the UPDATE instead of being read,
 * summed and written back. A posting aims at a given order line, or else at the first line of its
 * material, and the functions return how many line updates took effect.
 */
#include "sales/SalesOrderTotals.h"

#include "db/Catalog.h"
#include "db/Connection.h"

#include <stdexcept>

namespace ly {

namespace {

void requireTransaction(const Connection &conn, const char *what)
{
    // A row lock lasts only as long as its transaction; without one, the order could change
    // between the lock and the update that relies on it.
    if (!conn.inTransaction())
        throw std::logic_error(std::string(what) + ": runs inside the caller's transaction");
}

// "col = ROUND(col + ?, scale)" with the column's own scale.
QString add(const Connection &conn, const QString &column)
{
    // A table or column the catalog does not know falls back to 6 decimals. The text holds one
    // placeholder, to be filled by bound for the same column.
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return conn.dialect().relativeUpdate(column, c ? c->scale : 6);
}

QVariant bound(const Decimal &d, const Connection &conn, const QString &column)
{
    // Looks up the scale exactly as add does, so the bound value has no more decimals than the
    // column: at scale 2, 1.239 is bound as 1.24.
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return d.rounded(c ? c->scale : 6).toVariant();
}

} // namespace

std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId)
{
    requireTransaction(conn, "lockSalesOrder");
    // The dialect supplies the locking clause. Locking again within the same transaction is
    // harmless, so the posting functions do it even when their caller already has.
    RecordSet rs = conn.query(QStringLiteral("SELECT OrderBillMainId, Checker, Closer FROM XS_OrderBillMain "
                                             "WHERE OrderBillMainId = ?") +
                                  conn.dialect().forUpdate(),
                              {orderId});
    if (rs.recordCount() == 0)
        return std::nullopt;
    SalesOrderState s;
    s.id = orderId;
    s.checker = rs.trimmed(u"Checker");
    s.closer = rs.trimmed(u"Closer");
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
    // Zero stands for an empty list, a missing order and lines that matched nothing alike. With an
    // empty list no lock is taken.
    if (lines.isEmpty() || !lockSalesOrder(conn, orderId))
        return 0;
    const QString q = QStringLiteral("ConsignQuantity"), m = QStringLiteral("ConsignMoney"),
                  c = QStringLiteral("CapConsignMoney");
    const QString set = QStringLiteral("UPDATE XS_OrderBillSub SET %1, %2, %3 ").arg(add(conn, q), add(conn, m), add(conn, c));
    const QString bySource = set + QStringLiteral("WHERE OrderBillMainId = ? AND OrderBillSubId = ? AND WareCode = ?");
    const QString byMaterial = set + QStringLiteral("WHERE OrderBillMainId = ? AND OrderBillSubId = "
                                                    "(SELECT MIN(OrderBillSubId) FROM XS_OrderBillSub "
                                                    "WHERE OrderBillMainId = ? AND WareCode = ?)");
    long long changed = 0;
    for (const DeliveredPosting &l : lines) {
        const QVariantList values{bound(l.quantity, conn, q), bound(l.money, conn, m), bound(l.capitalMoney, conn, c)};
        const QString ware = l.wareCode.trimmed();
        long long n = 0;
        if (l.orderSubId != 0)
            n = conn.execute(bySource, values + QVariantList{orderId, l.orderSubId, ware});
        // Reached when the posting names no order line, and also when the named line is gone or
        // now holds another material. If the material is not on the order either, the posting adds
        // nothing to the count and raises no error; a caller can tell by comparing the result with
        // the number of postings.
        if (n == 0)
            n = conn.execute(byMaterial, values + QVariantList{orderId, orderId, ware});
        changed += n;
    }
    return changed;
}

long long addReturnLinesDelivered(Connection &conn, long long orderId, long long returnId, int sign)
{
    // Works in two passes that share one test, whether the order line behind the return's delivery
    // line still holds the returned material. Lines that meet it are posted by one statement, the
    // others by material, so no return line is posted twice.
    requireTransaction(conn, "addReturnLinesDelivered");
    if (!lockSalesOrder(conn, orderId))
        return 0;
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const auto scale = [t](const QString &column) {
        const ColumnDef *c = t ? t->column(column) : nullptr;
        return c ? c->scale : 6;
    };
    // The return's lines summed by the order line their delivery line was
    // filled from, each sum added to that line while it holds their material.
    QStringList sets;
    // Placeholders are filled in the order of the text: three signs for the SET part, then the
    // return's id inside the subquery, then the order's id.
    QVariantList args;
    for (const auto &[total, sum] : {std::pair{"ConsignQuantity", "x.q"}, std::pair{"ConsignMoney", "x.m"},
                                     std::pair{"CapConsignMoney", "x.cm"}}) {
        const QString column = QString::fromLatin1(total);
        // The sign decides the direction: a stored 10 with a sum of 3 and sign -1 becomes 7, and
        // the same call with sign 1 brings it back to 10.
        sets << column + QStringLiteral(" = ") +
                    conn.dialect().round(column + QStringLiteral(" + ") + conn.dialect().castDecimal(QStringLiteral("?")) +
                                             QStringLiteral(" * ") + QString::fromLatin1(sum),
                                         scale(column));
        args << sign;
    }
    // Summing first is essential, because an UPDATE joined to several rows applies just one of
    // them: returns of 2 and 3 against one order line have to arrive as a single 5. They then
    // count as one changed line.
    long long changed = conn.execute(
        QStringLiteral("UPDATE XS_OrderBillSub SET ") + sets.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM (SELECT d.OrderBillSubId AS sub, r.wareCode AS ware, SUM(r.quantity) AS q, "
                           "SUM(r.wholeMoney) AS m, SUM(r.capitalWhole) AS cm "
                           "FROM Xs_ConsignBillSub r JOIN Xs_ConsignBillSub d "
                           "ON d.ConsignBillMainID = r.SourceConsignMainID AND d.ConsignBillSubID = r.SourceConsignSubID "
                           "WHERE r.ConsignBillMainID = ? GROUP BY d.OrderBillSubId, r.wareCode) x "
                           "WHERE XS_OrderBillSub.OrderBillMainId = ? AND XS_OrderBillSub.OrderBillSubId = x.sub "
                           "AND XS_OrderBillSub.WareCode = x.ware"),
        args + QVariantList{returnId, orderId});
    // The rest, line by line, on the first order line of the material.
    RecordSet rest = conn.query(QStringLiteral("SELECT r.wareCode, r.quantity, r.wholeMoney, r.capitalWhole "
                                               "FROM Xs_ConsignBillSub r LEFT JOIN Xs_ConsignBillSub d "
                                               "ON d.ConsignBillMainID = r.SourceConsignMainID "
                                               "AND d.ConsignBillSubID = r.SourceConsignSubID "
                                               "WHERE r.ConsignBillMainID = ? AND NOT EXISTS (SELECT 1 FROM XS_OrderBillSub o "
                                               "WHERE o.OrderBillMainId = ? AND o.OrderBillSubId = d.OrderBillSubId "
                                               "AND o.WareCode = r.wareCode) ORDER BY r.ConsignBillSubID"),
                                {returnId, orderId});
    const Decimal s(sign);
    QVector<DeliveredPosting> lines;
    // The 0 in place of an order line id sends each posting straight to the material's first line.
    // The update above does not alter what this query tests, so running it afterwards still finds
    // exactly the lines left over.
    for (rest.moveFirst(); !rest.eof(); rest.moveNext())
        lines.append({0, rest.trimmed(u"wareCode"), s * rest.dec(u"quantity"), s * rest.dec(u"wholeMoney"),
                      s * rest.dec(u"capitalWhole")});
    if (!lines.isEmpty())
        changed += addSalesOrderLinesDelivered(conn, orderId, lines);
    return changed;
}

long long addSalesOrderInvoiced(Connection &conn, long long orderId, const QString &wareCode, const Decimal &quantity,
                                const Decimal &money, const Decimal &capitalMoney, bool cashSale)
{
    // Without an order line id, the amount goes to the first line of the material.
    return addSalesOrderLinesInvoiced(conn, orderId, {{0, wareCode, quantity, money, capitalMoney}}, cashSale);
}

long long addSalesOrderLinesInvoiced(Connection &conn, long long orderId, const QVector<DeliveredPosting> &lines,
                                     bool cashSale)
{
    requireTransaction(conn, "addSalesOrderLinesInvoiced");
    if (lines.isEmpty() || !lockSalesOrder(conn, orderId))
        return 0;
    const QString q = QStringLiteral("InvoiceQuantity"), m = QStringLiteral("InvoiceMoney"),
                  c = QStringLiteral("CapInvoiceMoney"), rm = QStringLiteral("ReturnMoney"),
                  rc = QStringLiteral("CapReturnMoney");
    QString sets = QStringLiteral("%1, %2, %3").arg(add(conn, q), add(conn, m), add(conn, c));
    // A cash sale counts as paid at once, so the same money goes to the return columns as well: an
    // invoice of 113 raises InvoiceMoney and ReturnMoney by 113 each. The values in the loop are
    // appended under the same condition and in the same order, and the two must stay in step.
    if (cashSale)
        sets += QStringLiteral(", %1, %2").arg(add(conn, rm), add(conn, rc));
    const QString set = QStringLiteral("UPDATE XS_OrderBillSub SET %1 ").arg(sets);
    const QString bySource = set + QStringLiteral("WHERE OrderBillMainId = ? AND OrderBillSubId = ? AND WareCode = ?");
    const QString byMaterial = set + QStringLiteral("WHERE OrderBillMainId = ? AND OrderBillSubId = "
                                                    "(SELECT MIN(OrderBillSubId) FROM XS_OrderBillSub "
                                                    "WHERE OrderBillMainId = ? AND WareCode = ?)");
    long long changed = 0;
    for (const DeliveredPosting &l : lines) {
        QVariantList values{bound(l.quantity, conn, q), bound(l.money, conn, m), bound(l.capitalMoney, conn, c)};
        if (cashSale)
            values << bound(l.money, conn, rm) << bound(l.capitalMoney, conn, rc);
        const QString ware = l.wareCode.trimmed();
        long long n = 0;
        if (l.orderSubId != 0)
            n = conn.execute(bySource, values + QVariantList{orderId, l.orderSubId, ware});
        // Falls back to the material just as deliveries do, so an invoiced amount still reaches
        // the order after its source line was replaced.
        if (n == 0)
            n = conn.execute(byMaterial, values + QVariantList{orderId, orderId, ware});
        changed += n;
    }
    return changed;
}

} // namespace ly
