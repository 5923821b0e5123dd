#pragma once
#include "sales/deliveries/DeliveryFixture.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"

// The deliveries' account set with audited deliveries to invoice: orders of
// quantity 10 at 11.70 in USD at 7, delivered and received in full.
class InvoiceDbTest : public DeliveryDbTest {
protected:
    ly::InvoiceStore invoices(ly::Connection &c) const
    {
        return ly::InvoiceStore(c, ly::ordinaryInvoice(), deliveryContext());
    }
    ly::InvoicePosting posting(ly::Connection &c) const
    {
        return ly::InvoicePosting(c, ly::ordinaryInvoice(), deliveryContext());
    }
    ly::InvoiceStore invoices() { return invoices(conn()); }
    ly::InvoicePosting posting() { return posting(conn()); }

    // An audited delivery of an audited order with these materials; `orderId`
    // receives the order's id.
    long long auditedDelivery(const QStringList &materials, long long *orderId = nullptr);

    // A credit invoice of C001 in USD at 7 dated 2024-04-15, one line per
    // pick (delivery line number, quantity) at 11.70; merged: one line of
    // all picks.
    struct Pick {
        long long delivery;
        int line;
        const char *quantity;
    };
    ly::InvoiceDraft picked(const QVector<Pick> &picks, bool merged = false);
    // Every line of the delivery invoiced in full by an audited credit
    // invoice: what a red invoice of its return credits, its order lines
    // have been invoiced.
    void invoiceInFull(long long delivery);
    // Saves (asserting success); returns the id.
    long long saveInvoice(ly::InvoiceDraft &d);

    // A line typed by hand: M001, quantity 5 at 23.4 with tax (total 117,
    // tax 17, amount 100, price 20, rate 0.17) and the given discount.
    static ly::InvoiceLine typedLine(const char *discount = "0");
    // An invoice of C001 in USD at 7 (standard = amount x rate), sell type
    // 01, dated 2024-04-15 and made by 张经理, of that one line.
    static ly::InvoiceDraft typedInvoice(const QString &vatNumber = QString(), const char *discount = "0");

    // A column of delivery line n, and every running total the invoices
    // move (delivery and order lines, paid marks, receipts, write-offs), as
    // text for comparing before and after.
    QString deliveryLine(long long delivery, int n, const char *column);
    QStringList totals();
};
