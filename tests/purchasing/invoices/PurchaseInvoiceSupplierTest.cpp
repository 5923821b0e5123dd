/*
 * Saves invoices filled from an order through the store and checks which supplier it accepts. Each
 * case takes its own order and draft, then changes the draft's supplier or the order's audit mark
 * before saving. A refused save is checked by its message and by what the database holds
 * afterwards; an accepted one is edited to another supplier, which must be refused too.
 */
#include "purchasing/invoices/PurchaseInvoiceFixture.h"

#include "db/Connection.h"
#include "purchasing/invoices/PurchaseInvoiceProcs.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"
#include "warehouse/posting/SourceHeader.h"

using ly::BillOutcome;
using ly::PurchaseInvoiceDraft;
using ly::SaveMode;

class DbPurchaseInvoiceSupplier : public PurchaseInvoiceDbTest {};

// An invoice filled from an order of S001 names S001: another supplier is
// refused before anything is written, new and edited alike; an order no
// longer audited keeps its refusal.
TEST_F(DbPurchaseInvoiceSupplier, AnInvoiceFromAnOrderCarriesItsSupplier)
{
    // S002 is on file, so its refusal rests on the order naming S001, not on an unknown code.
    conn().insertRow(QStringLiteral("Gy_Supplier"), {{QStringLiteral("SupplierCode"), QStringLiteral("S002")},
                                                     {QStringLiteral("SupplierName"), QStringLiteral("安富利")}});
    ly::PurchaseInvoiceStore store(conn(), invoiceContext());
    struct Case {
        const char *name;
        const char *supplier; // empty: the order's as filled
        bool audited;
        // Empty means the save must succeed, and the case goes on to the edit.
        QString refusal;
    };
    const Case cases[] = {
        {"the order's supplier", "", true, {}},
        {"another supplier", "S002", true, ly::kSourceSupplierDiffers},
        {"an unaudited order", "", false, ly::kIvOrderNotAuditedMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long long order = auditedOrder();
        PurchaseInvoiceDraft d = invoiceFromOrder(3, order);
        ASSERT_EQ(d.header.code(ly::IvFieldSupplier), QStringLiteral("S001"));
        if (*c.supplier)
            d.header.set(ly::IvFieldSupplier, QStringLiteral("安富利"), QString::fromLatin1(c.supplier));
        // Cleared after the draft is filled, so it is the save that meets the unaudited order.
        if (!c.audited)
            conn().execute(QStringLiteral("UPDATE Cg_OrderFormMain SET Checker = '' WHERE OrderFormMainID = ?"), {order});
        const BillOutcome o = store.save(d, SaveMode::New, {});
        const auto made = [&] {
            return value(QStringLiteral("SELECT COUNT(*) FROM Cg_InvoiceMain WHERE OrderFormMainID = ?"), {order}).toInt();
        };
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(o) << o.message.toStdString();
            EXPECT_EQ(made(), 1);
            // Copied after the save, so the edit starts from the invoice as stored.
            PurchaseInvoiceDraft edited = d;
            edited.header.set(ly::IvFieldSupplier, QStringLiteral("安富利"), QStringLiteral("S002"));
            const BillOutcome e = store.save(edited, SaveMode::Edit, {});
            EXPECT_EQ(e.message, ly::kSourceSupplierDiffers);
            EXPECT_EQ(e.field, int(ly::IvFieldSupplier));
            // Reads the stored row: the refused edit must leave S001 in place.
            EXPECT_EQ(value(QStringLiteral("SELECT SupplierCode FROM Cg_InvoiceMain WHERE InvoiceMainID = ?"), {d.id})
                          .toString()
                          .trimmed(),
                      QStringLiteral("S001"));
            continue;
        }
        EXPECT_FALSE(o);
        EXPECT_EQ(o.message, c.refusal);
        EXPECT_EQ(made(), 0);
        // Beyond writing no invoice, a refusal must leave nothing counted as invoiced on the
        // order.
        EXPECT_EQ(invoicedQuantity(order), ly::Decimal());
    }
}
