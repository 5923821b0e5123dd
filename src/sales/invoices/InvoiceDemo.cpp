/*
 * Adds sample sales invoices by the route an operator takes: choose a delivery line in the picker,
 * turn the pick into a draft, save it through the store and audit some of the results. The order
 * matters, because an audit needs the id of a saved draft and the red invoices are built from a
 * copy of the cash draft. Sales saves and the manager audits, each under a context of their own.
 */
#include "sales/invoices/InvoiceDemo.h"

#include "db/Connection.h"
#include "sales/deliveries/DeliveryPicker.h"
#include "sales/invoices/InvoicePosting.h"
#include "sales/invoices/InvoiceStore.h"
#include "sales/orders/SalesOrder.h"
#include "sales/orders/SalesDemoSteps.h"

#include <stdexcept>

namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("invoice demo", o); }

InvoiceContext invoiceContext(const SalesOrderContext &c) { return demoContextOf<InvoiceContext>(c); }

// An invoice of the customer's line of `ware` (a quantity, or 0 for all that is left).
InvoiceDraft picked(Connection &conn, const InvoiceContext &ctx, const QString &ware, const QString &quantity, bool cash,
                    const InvoiceKind &kind = ordinaryInvoice())
{
    DeliveryPicker picker(kind);
    picker.load(conn, QStringLiteral("C001"), {}, cash);
    for (int i = 0; i < picker.rows().size(); ++i) {
        const PickerRow &r = picker.rows().at(i);
        if (r.wareCode == ware) {
            // An empty text toggles the row as a whole, while any other text goes through the
            // picker's own quantity check. The loop ends at the first row of the material, so a
            // second delivery of the same goods stays unpicked.
            if (quantity.isEmpty())
                picker.toggle(i);
            else
                require(picker.setQuantity(i, quantity));
            break;
        }
    }
    PickResult pick;
    require(picker.accept(false, pick));
    pick.cash = cash;
    InvoiceDraft d;
    d.header.date = ctx.businessDate;
    d.header.maker = ctx.operatorName;
    require(fillInvoiceFromPick(conn, pick, ctx, d));
    return d;
}

} // namespace

void addDemoInvoices(Connection &conn, const SalesOrderContext &sales, const SalesOrderContext &manager)
{
    const InvoiceContext ctx = invoiceContext(sales);
    InvoiceStore store(conn, ordinaryInvoice(), ctx);
    InvoiceDraft credit = picked(conn, ctx, QStringLiteral("IC0007"), QStringLiteral("200"), false);
    require(store.save(credit));
    // The draft has id 0 until its first save, so the save must come before this call.
    require(InvoicePosting(conn, ordinaryInvoice(), invoiceContext(manager)).audit(credit.id));
    InvoiceDraft cash = picked(conn, ctx, QStringLiteral("IC0008"), QString(), true);
    require(store.save(cash));

    // A special VAT invoice of part of what is left of IC0007, audited.
    InvoiceDraft special = picked(conn, ctx, QStringLiteral("IC0007"), QStringLiteral("50"), false, specialInvoice());
    special.header.specialNumber = QStringLiteral("4400241130") + ctx.businessDate.toString(QStringLiteral("MMdd"));
    require(InvoiceStore(conn, specialInvoice(), ctx).save(special));
    require(InvoicePosting(conn, specialInvoice(), invoiceContext(manager)).audit(special.id));

    // A red invoice of each type, typed by hand for goods taken back (ten of
    // the cash invoice's goods at its price), waiting for their audit.
    for (const InvoiceKind *kind : {&redOrdinaryInvoice(), &redSpecialInvoice()}) {
        // The copy still names the saved cash invoice. Id 0 and an empty number make it a new
        // document.
        InvoiceDraft red = cash;
        red.id = 0;
        red.number.clear();
        red.rowVer = 0;
        red.header.credit = true;
        red.header.remark = QStringLiteral("退货冲红");
        if (kind->importsIssued)
            red.header.specialNumber = QStringLiteral("4400241131") + ctx.businessDate.toString(QStringLiteral("MMdd"));
        red.lines.resize(1);
        InvoiceLine &l = red.lines[0];
        // Without sources the line counts as typed by hand and is linked to no delivery. The
        // quantity stays positive because the store applies the red sign.
        l.sources.clear();
        l.quantity = Decimal(10);
        // The empty places are the total, tax, net amount and net price, all worked out from the
        // price with tax. Ten at 11.30 with a rate of 0.13 gives a total of 113, a net price of
        // 10, a net amount of 100 and a tax of 13.
        InvoiceLineNumbers n{l.quantity, l.taxUnitPrice, {}, {}, {}, l.taxRate, {}};
        recalcInvoiceLine(n, InvoiceColumn::TaxPrice, ctx.priceDecimals, ctx.amountDecimals);
        l.wholeMoney = n.wholeMoney;
        l.taxMoney = n.taxMoney;
        l.invoiceMoney = n.invoiceMoney;
        l.unitPrice = n.unitPrice;
        require(InvoiceStore(conn, *kind, ctx).save(red));
    }
}

} // namespace ly
