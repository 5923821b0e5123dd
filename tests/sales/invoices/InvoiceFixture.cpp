/*
 * Builds what the invoice tests start from: audited deliveries, invoice drafts filled in memory,
 * and text snapshots of the stored totals. A draft made here reaches the database through
 * saveInvoice and moves the delivery and order totals once it is audited; invoiceInFull runs that
 * whole path for one delivery. The helpers check with EXPECT rather than ASSERT, so they carry on
 * after a failure and still return an id where one is due.
 */
#include "sales/invoices/InvoiceFixture.h"

using ly::Decimal;

long long InvoiceDbTest::auditedDelivery(const QStringList &materials, long long *orderId)
{
    const long long order = auditedOrder(materials);
    if (orderId)
        *orderId = order;
    ly::DeliveryDraft d = filled(order);
    const long long id = saveDelivery(d);
    const ly::BillOutcome o = store().audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

ly::InvoiceDraft InvoiceDbTest::picked(const QVector<Pick> &picks, bool merged)
{
    ly::InvoiceDraft d;
    ly::InvoiceHeader &h = d.header;
    h.date = QDate(2024, 4, 15);
    h.customerCode = QStringLiteral("C001");
    h.sellTypeCode = QStringLiteral("01");
    h.currencyCode = QStringLiteral("USD");
    h.rate = Decimal(7);
    h.maker = QStringLiteral("张经理");
    for (const Pick &p : picks) {
        const QString code = value(QStringLiteral("SELECT ConsignCode FROM Xs_ConsignBillMain WHERE ConsignBillMainID = ?"),
                                   {p.delivery})
                                 .toString();
        const QString ware = value(QStringLiteral("SELECT wareCode FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                  "AND ConsignBillSubID = ?"),
                                   {p.delivery, p.line})
                                 .toString();
        const Decimal q = Decimal::fromString(QString::fromLatin1(p.quantity));
        // Without merging each pick opens a line; with merging only the first does and later picks
        // land on it, so the ware code is that of the first pick and merged picks should share one
        // ware.
        if (!merged || d.lines.isEmpty()) {
            ly::InvoiceLine l;
            l.wareCode = ware;
            l.taxUnitPrice = Decimal::fromString(u"11.70");
            l.taxRate = Decimal::fromString(u"0.17");
            d.lines.append(l);
        }
        ly::InvoiceLine &l = d.lines.last();
        l.sources.append({p.delivery, p.line, code, ware, q});
        l.quantity += q;
        // Run after every pick, because the amounts must follow the quantity gathered so far:
        // merged picks of 4 and 6 are first worked out for 4, then overwritten with those for 10,
        // where the total with tax is 10 x 11.70 = 117.
        ly::InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
        ly::recalcInvoiceLine(n, ly::InvoiceColumn::TaxPrice, 2, 2);
        l.wholeMoney = n.wholeMoney;
        l.taxMoney = n.taxMoney;
        l.invoiceMoney = n.invoiceMoney;
        l.unitPrice = n.unitPrice;
    }
    return d;
}

void InvoiceDbTest::invoiceInFull(long long delivery)
{
    ly::RecordSet rs = conn().query(QStringLiteral("SELECT ConsignBillSubID, RecQuantity FROM Xs_ConsignBillSub "
                                                   "WHERE ConsignBillMainID = ? ORDER BY ConsignBillSubID"),
                                    {delivery});
    QVector<Pick> picks;
    QList<QByteArray> quantities; // kept alive for the picks
    // A pick holds just a pointer to its quantity text. All texts are collected first, and the
    // second pass points into the finished list, with i keeping step with the rows; the list must
    // outlive the call to picked.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        quantities.append(rs.dec(u"RecQuantity").toString().toLatin1());
    rs.moveFirst();
    for (int i = 0; !rs.eof(); rs.moveNext(), ++i)
        picks.append({delivery, rs.toInt(u"ConsignBillSubID"), quantities.at(i).constData()});
    ly::InvoiceDraft d = picked(picks);
    const long long id = saveInvoice(d);
    const ly::BillOutcome o = posting().audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
}

// The draft is taken by reference because save puts the id into it; after a failed save the
// returned id is whatever the draft holds.
long long InvoiceDbTest::saveInvoice(ly::InvoiceDraft &d)
{
    const ly::BillOutcome o = invoices().save(d);
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

ly::InvoiceLine InvoiceDbTest::typedLine(const char *discount)
{
    // The figures are entered, not calculated, and agree with each other: 5 x 23.4 = 117, 117 /
    // 1.17 = 100, and 100 / 5 = 20.
    ly::InvoiceLine l;
    l.wareCode = QStringLiteral("M001");
    l.quantity = Decimal(5);
    l.taxUnitPrice = Decimal::fromString(u"23.4");
    l.wholeMoney = Decimal(117);
    l.taxMoney = Decimal(17);
    l.invoiceMoney = Decimal(100);
    l.unitPrice = Decimal(20);
    l.taxRate = Decimal::fromString(u"0.17");
    l.discountMoney = Decimal::fromString(QString::fromLatin1(discount));
    return l;
}

ly::InvoiceDraft InvoiceDbTest::typedInvoice(const QString &vatNumber, const char *discount)
{
    ly::InvoiceDraft d;
    ly::InvoiceHeader &h = d.header;
    h.date = QDate(2024, 4, 15);
    h.customerCode = QStringLiteral("C001");
    h.sellTypeCode = QStringLiteral("01");
    h.currencyCode = QStringLiteral("USD");
    h.rate = Decimal(7);
    h.convertFlag = QStringLiteral("0");
    h.maker = QStringLiteral("张经理");
    h.specialNumber = vatNumber;
    d.lines = {typedLine(discount)};
    return d;
}

// The column name is put into the SQL text since a placeholder can bind only a value. Going
// through Decimal gives the plain number text the tests compare with, such as -10.
QString InvoiceDbTest::deliveryLine(long long delivery, int n, const char *column)
{
    return Decimal::fromVariant(value(QStringLiteral("SELECT %1 FROM Xs_ConsignBillSub WHERE ConsignBillMainID = ? "
                                                     "AND ConsignBillSubID = ?")
                                          .arg(QString::fromLatin1(column)),
                                      {delivery, n}))
        .toString();
}

// Covers whole tables in id order, so two snapshots match only if nothing in between added a
// delivery or order or moved a listed column. Receipts and write-offs enter as row counts alone.
QStringList InvoiceDbTest::totals()
{
    QStringList out;
    const auto rows = [&](const QString &sql, const QStringList &columns) {
        ly::RecordSet rs = conn().query(sql);
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (const QString &c : columns)
                row << rs.dec(c).toString();
            out << row.join(u' ');
        }
    };
    rows(QStringLiteral("SELECT * FROM Xs_ConsignBillSub ORDER BY ConsignBillMainID, ConsignBillSubID"),
         {"ConsignBillMainID", "ConsignBillSubID", "InvQuantity", "invoiceMoney", "CapInvoiceMoney", "ReturnMoney",
          "CapReturnMoney", "settleallflag"});
    rows(QStringLiteral("SELECT * FROM Xs_ConsignBillMain ORDER BY ConsignBillMainID"),
         {"ConsignBillMainID", "returnmoneyflag"});
    rows(QStringLiteral("SELECT * FROM XS_OrderBillSub ORDER BY OrderBillMainId, OrderBillSubId"),
         {"OrderBillMainId", "OrderBillSubId", "ConsignQuantity", "InvoiceQuantity", "InvoiceMoney", "CapInvoiceMoney",
          "ReturnMoney", "CapReturnMoney"});
    out << QString::number(count(QStringLiteral("Xs_ReturnMoney"))) << QString::number(count(QStringLiteral("Xs_MoneyWare")));
    return out;
}
