/*
 * Builds one grouped SELECT over the invoice links, joined to their invoices, delivery lines and
 * deliveries, and turns each row into a record. The id lists shape both the SQL text and the bound
 * values, so the two must grow in step. A line that no counted invoice takes yields no record, not
 * one of zeros.
 */
#include "sales/invoices/InvoicedOnFile.h"

#include "db/Connection.h"

namespace ly {

QVector<InvoicedOnFile> readInvoicedOnFile(Connection &conn, long long invoiceId, const QList<long long> &deliveries,
                                           const QList<long long> &orders)
{
    QVector<InvoicedOnFile> out;
    // With both lists empty the condition below would be an empty pair of brackets, which is no
    // valid SQL.
    if (deliveries.isEmpty() && orders.isEmpty())
        return out;
    // Values bind by position: the invoice id comes first because its placeholder stands before
    // the lists, then deliveries, then orders.
    QVariantList args{invoiceId};
    QStringList of;
    if (!deliveries.isEmpty()) {
        of << QStringLiteral("m.ConsignBillMainID IN ") + Dialect::inList(int(deliveries.size()));
        for (long long id : deliveries)
            args << id;
    }
    if (!orders.isEmpty()) {
        of << QStringLiteral("m.OrderBillMainID IN ") + Dialect::inList(int(orders.size()));
        for (long long id : orders)
            args << id;
    }
    const Dialect &d = conn.dialect();
    // Must name every selected column that is not summed. The invoice's currency and flag split a
    // line: links of 3 in cash and of 2 and 4 on credit, in one currency, give two rows, 3 and 6.
    const QString line = QStringLiteral("s.ConsignBillMainID, s.ConsignBillSubID, s.Recquantity, s.wholeMoney, "
                                        "s.capitalWhole, s.wareCode, s.OrderBillSubId, m.foreigncurrcode, m.exchrate, m.ConVertFlag, "
                                        "m.OrderBillMainID, i.foreigncurrcode, i.InvoiceFlag");
    // The conditions are joined by OR in one statement, so a line matched by both its delivery and
    // its order is summed once. The two currency columns share a name and are told apart by their
    // aliases.
    RecordSet rs = conn.query(
        QStringLiteral("SELECT s.ConsignBillMainID, s.ConsignBillSubID, s.Recquantity, s.wholeMoney, s.capitalWhole, s.wareCode, "
                       "s.OrderBillSubId, m.foreigncurrcode AS LineCurrency, m.exchrate, m.ConVertFlag, "
                       "m.OrderBillMainID, i.foreigncurrcode AS InvoiceCurrency, i.InvoiceFlag, "
                       "%1 AS Quantity, %2 AS Capital, %3 AS OnLine, %4 AS OnOrder "
                       "FROM Xs_Invoice_Consign l "
                       "JOIN Xs_InvoiceBillMain i ON i.InvoiceBillMainID = l.InvoiceBillMainID "
                       "JOIN Xs_ConsignBillSub s ON s.ConsignBillMainID = l.ConsignBillMainID "
                       "AND s.ConsignBillSubID = l.ConsignBillSubID "
                       "JOIN Xs_ConsignBillMain m ON m.ConsignBillMainID = s.ConsignBillMainID "
                       "WHERE i.Checker <> '' AND i.InvalideMaker = '' AND l.InvoiceBillMainID <> ? AND (%5) "
                       "GROUP BY %6")
            .arg(d.sum(QStringLiteral("l.Quantity"), Dialect::kQuantityScale),
                 d.sum(QStringLiteral("l.CapMoney"), Dialect::kAmountScale),
                 d.sum(QStringLiteral("l.SourceMoney"), Dialect::kAmountScale),
                 d.sum(QStringLiteral("l.OrderMoney"), Dialect::kAmountScale), of.join(QStringLiteral(" OR ")), line),
        args);
    out.reserve(rs.recordCount());
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        InvoicedOnFile f;
        f.line = {rs.toInt64(u"ConsignBillMainID"), rs.toInt64(u"ConsignBillSubID")};
        f.received = rs.dec(u"Recquantity");
        f.whole = rs.dec(u"wholeMoney");
        f.capitalWhole = rs.dec(u"capitalWhole");
        f.wareCode = rs.trimmed(u"wareCode");
        f.orderId = rs.toInt64(u"OrderBillMainID");
        f.orderSubId = rs.toInt64(u"OrderBillSubId");
        f.currency = {rs.trimmed(u"LineCurrency"), rs.dec(u"exchrate"), QString::number(rs.toInt(u"ConVertFlag"))};
        f.invoiceCurrency = rs.trimmed(u"InvoiceCurrency");
        f.cash = rs.toInt(u"InvoiceFlag") == 0;
        f.quantity = rs.dec(u"Quantity");
        f.capital = rs.dec(u"Capital");
        f.share = {rs.dec(u"OnLine"), rs.dec(u"OnOrder")};
        out.append(f);
    }
    return out;
}

} // namespace ly
