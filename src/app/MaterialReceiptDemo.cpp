/*
 * Adds one demo material receipt whose quantities and costs come from an audited purchase invoice
 * not yet settled. If no such invoice is open, one is audited first and the search repeated.
 * Invoices, operators and warehouses must already be in the database: when they are missing the
 * function returns quietly, whereas a failed save throws.
 */
#include "app/MaterialReceiptDemo.h"

#include "db/Connection.h"
#include "purchasing/invoices/PurchaseInvoice.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "warehouse/material-receipt/MaterialReceipt.h"

#include <stdexcept>

namespace ly {

namespace {

// An invoice counts as open when its Checker is not blank, it has no BanlanceDate and no row in
// Kf_BalanceRelation, and at least one line has a quantity other than 0. Callers append the row
// limit, so ORDER BY must stay last.
const QString kOpenInvoice = QStringLiteral(
    "SELECT m.InvoiceMainID, m.InvoiceNum FROM Cg_InvoiceMain m WHERE COALESCE(TRIM(m.Checker), '') <> '' "
    "AND m.BanlanceDate IS NULL AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE "
    "r.InvoiceMainID = m.InvoiceMainID) AND EXISTS (SELECT 1 FROM Cg_InvoiceSub s WHERE "
    "s.InvoiceMainID = m.InvoiceMainID AND s.Quantity <> 0) ORDER BY m.InvoiceMainID");

// The settlement's demo settles the demo's audited invoice; the cost
// accountant then audits the first entered one, as the desktop would, so
// that a receipt can carry its cost.
void auditAnEnteredInvoice(Connection &conn, const QDate &today)
{
    // COALESCE and TRIM make a NULL Checker and one of blanks alike count as not audited.
    const RecordSet inv = conn.query(
        QStringLiteral("SELECT m.InvoiceMainID, m.PeriodStarFlag, m.InvoiceSort, m.InvoiceKind FROM Cg_InvoiceMain m "
                       "WHERE COALESCE(TRIM(m.Checker), '') = '' AND m.InvoiceKind = 0 AND m.BanlanceDate IS NULL AND EXISTS (SELECT 1 FROM Cg_InvoiceSub s WHERE "
                       "s.InvoiceMainID = m.InvoiceMainID AND s.Quantity > 0) ORDER BY m.InvoiceMainID") +
        Dialect::limit(1));
    const QVariant manager = conn.scalar(QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = '004'"));
    if (inv.eof() || !manager.isValid())
        return;
    const std::optional<int> type =
        purchaseInvoiceTypeOfFlags(inv.toInt(u"PeriodStarFlag"), inv.toInt(u"InvoiceSort"), inv.toInt(u"InvoiceKind"));
    // Flags that match no type, or a type without a kind, end the attempt with nothing audited.
    const PurchaseInvoiceKind *kind = type ? purchaseInvoiceKind(*type) : nullptr;
    if (!kind)
        return;
    PurchaseInvoiceContext ctx;
    ctx.operatorCode = QStringLiteral("004");
    ctx.operatorName = manager.toString().trimmed();
    ctx.businessDate = today;
    // Year and period are simply those of the date, not looked up in the accounting calendar.
    ctx.accYear = today.year();
    ctx.accPeriod = today.month();
    PurchaseInvoiceActions(conn, ctx).audit(inv.toInt64(u"InvoiceMainID"), QStringView(kind->auditRight).toString());
}

} // namespace

void addMaterialReceiptDemoData(Connection &conn, const QDate &today)
{
    // A receipt already tied to an invoice ends the function, so a second run adds nothing.
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? AND InvoiceID <> 0") +
                        Dialect::limit(1),
                    {kMaterialReceiptBillCode})
            .isValid())
        return;
    if (conn.query(kOpenInvoice + Dialect::limit(1)).eof())
        auditAnEnteredInvoice(conn, today);
    // Asked again because the audit above reports nothing back; only this result tells whether an
    // invoice is open now.
    const RecordSet inv = conn.query(kOpenInvoice + Dialect::limit(1));
    const QVariant warehouse = conn.scalar(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode") +
                                           Dialect::limit(1));
    if (inv.eof() || !warehouse.isValid())
        return;
    MaterialReceiptStore store(conn, accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总")));
    MaterialReceiptCopy copy;
    if (!store.copyFromInvoice(inv.toInt64(u"InvoiceMainID"), inv.trimmed(u"InvoiceNum"), copy))
        return;
    MaterialReceiptDraft d;
    d.invoiceId = copy.invoiceId;
    d.invoiceNum = copy.invoiceNum;
    d.supplier = copy.supplierCode;
    d.date = today;
    d.warehouse = warehouse.toString().trimmed();
    d.remark = QStringLiteral("按发票成本入库");
    for (const MaterialReceiptInvoiceLine &l : copy.lines) {
        // A line without quantity has no unit price, and the division below would be by zero.
        if (l.quantity.isZero())
            continue;
        MaterialReceiptLine r;
        r.material = l.material;
        r.quantity = l.quantity.toString();
        r.money = l.money.toString();
        // Money is taken over as it stands and only the price is rounded: 100 for 3 units gives
        // 33.3333, which multiplied back would make 99.9999.
        r.price = (l.money / l.quantity).rounded(4).toString();
        d.lines.append(r);
    }
    if (d.lines.isEmpty())
        return;
    if (const BillOutcome o = store.save(d); !o)
        throw std::runtime_error(("material receipt demo: " + o.message).toStdString());
}

} // namespace ly
