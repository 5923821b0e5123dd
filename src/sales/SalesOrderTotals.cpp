#include "sales/SalesOrderTotals.h"

#include "db/Catalog.h"
#include "db/Connection.h"

#include <stdexcept>

namespace ly {

namespace {

void requireTransaction(const Connection &conn, const char *what)
{
    if (!conn.inTransaction())
        throw std::logic_error(std::string(what) + ": runs inside the caller's transaction");
}

// "col = ROUND(col + ?, scale)" with the column's own scale.
QString add(const Connection &conn, const QString &column)
{
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return conn.dialect().relativeUpdate(column, c ? c->scale : 6);
}

QVariant bound(const Decimal &d, const Connection &conn, const QString &column)
{
    const TableDef *t = conn.catalog().table(u"XS_OrderBillSub");
    const ColumnDef *c = t ? t->column(column) : nullptr;
    return d.rounded(c ? c->scale : 6).toVariant();
}

} // namespace

std::optional<SalesOrderState> lockSalesOrder(Connection &conn, long long orderId)
{
    requireTransaction(conn, "lockSalesOrder");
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
        if (n == 0)
            n = conn.execute(byMaterial, values + QVariantList{orderId, orderId, ware});
        changed += n;
    }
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
    const QString q = QStringLiteral("InvoiceQuantity"), m = QStringLiteral("InvoiceMoney"),
                  c = QStringLiteral("CapInvoiceMoney"), rm = QStringLiteral("ReturnMoney"),
                  rc = QStringLiteral("CapReturnMoney");
    QString sets = QStringLiteral("%1, %2, %3").arg(add(conn, q), add(conn, m), add(conn, c));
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
        if (n == 0)
            n = conn.execute(byMaterial, values + QVariantList{orderId, orderId, ware});
        changed += n;
    }
    return changed;
}

} // namespace ly
