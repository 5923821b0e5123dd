/*
 * Builds invoice drafts, saves them through the real store and reads back what they booked on
 * purchase orders. A test makes a draft with invoice(), or with auditedOrder() and then
 * invoiceFromOrder(), and hands it to saveInvoice(). Failures are recorded with EXPECT, so a
 * helper goes on and still returns its value.
 */
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "purchasing/orders/PurchaseOrderActions.h"

void PurchaseInvoiceDbTest::SetUp()
{
    PurchaseOrderDbTest::SetUp();
    ly::registerPurchaseInvoiceProcedures();
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = 2024 AND Period = 1"));
}

ly::PurchaseInvoiceContext PurchaseInvoiceDbTest::invoiceContext(const QString &operatorCode) const
{
    ly::PurchaseInvoiceContext c;
    // Assigns only the order part of the context; the accounting year and period are the invoice's
    // own fields and are set below to match the draft's date in April 2024.
    static_cast<ly::PurchaseOrderContext &>(c) = context(operatorCode);
    c.accYear = 2024;
    c.accPeriod = 4;
    return c;
}

ly::PurchaseInvoiceDraft PurchaseInvoiceDbTest::invoice(int kind, const QStringList &materials) const
{
    ly::PurchaseInvoiceDraft d;
    d.InvoiceType = kind;
    ly::PurchaseInvoiceHeader &h = d.header;
    h.set(ly::IvFieldDate, QStringLiteral("2024-04-15"));
    h.set(ly::IvFieldSupplier, QStringLiteral("艾睿电子"), QStringLiteral("S001"));
    h.set(ly::IvFieldCurrency, QStringLiteral("人民币"), QStringLiteral("RMB"));
    h.set(ly::IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
    h.set(ly::IvFieldMaker, QStringLiteral("张经理"));
    // Column keys depend on the kind: quantity and price are 005 and 006 on ordinary invoices, but
    // 006 and 007 on VAT ones, where 005 is the rate.
    const ly::InvoiceLineKeys k = ly::invoiceLineKeys(kind);
    for (const QString &m : materials) {
        ly::PurchaseInvoiceLine l;
        l.setCell(u"001", m);
        if (ly::isVatInvoice(kind))
            l.setCell(k.rate, QStringLiteral("17"));
        l.setCell(k.quantity, QStringLiteral("4"));
        l.setCell(k.price, QStringLiteral("10.5"));
        // Computes the remaining figures as if the price had just been typed: 42.00, and for VAT
        // kinds also tax 7.14 and total 49.14.
        ly::checkPurchaseInvoiceNumberCell(l, kind, k.price, 4, 2);
        d.lines.append(l);
    }
    return d;
}

long long PurchaseInvoiceDbTest::saveInvoice(ly::PurchaseInvoiceDraft &d)
{
    // The draft is passed by reference and its id is read after the save.
    const ly::BillOutcome o = ly::PurchaseInvoiceStore(conn(), invoiceContext()).save(d, ly::SaveMode::New, {});
    EXPECT_TRUE(o) << o.message.toStdString();
    return d.id;
}

long long PurchaseInvoiceDbTest::auditedOrder()
{
    const long long id = saveNew();
    const ly::BillOutcome o = ly::PurchaseOrderActions(conn(), context()).audit(id);
    EXPECT_TRUE(o) << o.message.toStdString();
    return id;
}

ly::PurchaseInvoiceDraft PurchaseInvoiceDbTest::invoiceFromOrder(int kind, long long orderId)
{
    // Starts without lines, so the lines come from the order alone. The result is not saved yet.
    ly::PurchaseInvoiceDraft d = invoice(kind, {});
    d.header.set(ly::IvFieldOrder, QString(), QString::number(orderId));
    EXPECT_TRUE(ly::PurchaseInvoiceStore(conn(), invoiceContext()).fillFromOrder(d));
    return d;
}

ly::Decimal PurchaseInvoiceDbTest::invoicedQuantity(long long orderId)
{
    return ly::Decimal::fromVariant(
        value(QStringLiteral("SELECT SUM(AddupInvoiceQuan) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"), {orderId}));
}

ly::Decimal PurchaseInvoiceDbTest::invoicedMoney(long long orderId)
{
    return ly::Decimal::fromVariant(value(
        QStringLiteral("SELECT SUM(AddupInvoiceMoneyBb) FROM Cg_OrderFormSub WHERE OrderFormMainID = ?"), {orderId}));
}
