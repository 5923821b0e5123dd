/*
 * Seeds one sample material receipt by sending a checked purchase invoice through the same
 * MaterialReceiptStore copy and save that the receipt window uses. When there is nothing suitable
 * to copy it leaves without a word; only a refused save throws.
 */
#include "warehouse/MaterialReceiptDemo.h"

#include "db/Connection.h"
#include "warehouse/MaterialReceipt.h"

#include <stdexcept>

namespace ly {

void addMaterialReceiptDemoData(Connection &conn, const QDate &today)
{
    // A receipt that already carries an invoice ends the run, so calling this again adds no second
    // sample.
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? AND InvoiceID <> 0") +
                        Dialect::limit(1),
                    {kMaterialReceiptBillCode})
            .isValid())
        return;
    // The lowest-numbered invoice that is checked, has no balance date, has no row in
    // Kf_BalanceRelation and holds at least one line with a quantity.
    const RecordSet inv = conn.query(
        QStringLiteral("SELECT m.InvoiceMainID, m.InvoiceNum FROM Cg_InvoiceMain m WHERE COALESCE(TRIM(m.Checker), '') <> '' "
                       "AND m.BanlanceDate IS NULL AND NOT EXISTS (SELECT 1 FROM Kf_BalanceRelation r WHERE "
                       "r.InvoiceMainID = m.InvoiceMainID) AND EXISTS (SELECT 1 FROM Cg_InvoiceSub s WHERE "
                       "s.InvoiceMainID = m.InvoiceMainID AND s.Quantity <> 0) ORDER BY m.InvoiceMainID") +
        Dialect::limit(1));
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
        // Skipping zero quantities also keeps the division for the price below defined.
        if (l.quantity.isZero())
            continue;
        MaterialReceiptLine r;
        r.material = l.material;
        r.quantity = l.quantity.toString();
        r.money = l.money.toString();
        // The money is kept as invoiced and the price derived from it: 100 over 3 pieces gives
        // 33.3333.
        r.price = (l.money / l.quantity).rounded(4).toString();
        d.lines.append(r);
    }
    if (d.lines.isEmpty())
        return;
    if (const BillOutcome o = store.save(d); !o)
        throw std::runtime_error(("material receipt demo: " + o.message).toStdString());
}

} // namespace ly
