#pragma once
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/orders/PurchaseOrderFixture.h"

// The purchase order account set, with January 2024 as the opening period,
// and invoices made on it: RMB at rate 1 unless an order fills them.
class PurchaseInvoiceDbTest : public PurchaseOrderDbTest {
protected:
    void SetUp() override;

    ly::PurchaseInvoiceContext invoiceContext(const QString &operatorCode = QStringLiteral("001")) const;
    // A new invoice of `kind` dated 2024-04-15 for S001 in RMB, one line per
    // material: quantity 4 at 10.5, VAT kinds at 17 %.
    ly::PurchaseInvoiceDraft invoice(int kind, const QStringList &materials = {QStringLiteral("P001")}) const;
    long long saveInvoice(ly::PurchaseInvoiceDraft &d);
    // An audited purchase order of P001 (10 at 11.3 with tax, USD at 7) and
    // an invoice of `kind` filled from it, saved.
    long long auditedOrder();
    ly::PurchaseInvoiceDraft invoiceFromOrder(int kind, long long orderId);
    ly::Decimal invoicedQuantity(long long orderId);
    ly::Decimal invoicedMoney(long long orderId);
};
