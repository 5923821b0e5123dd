/*
 * Seeds a demo account set with two invoice types and up to six purchase invoices. The types are
 * committed first, because each invoice header looks up its type's name. A chain of guards then
 * stops the run when its preconditions are not met. After that a table of rows is turned into
 * drafts, which are saved through PurchaseInvoiceStore and, where marked, audited through
 * PurchaseInvoiceActions. Lines typed by hand go through the same number check and recalculation
 * as an edited cell.
 */
#include "purchasing/invoices/PurchaseInvoiceDemo.h"

#include "db/Connection.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/invoices/PurchaseInvoiceActions.h"
#include "purchasing/invoices/PurchaseInvoiceLineRules.h"
#include "purchasing/invoices/PurchaseInvoiceStore.h"

namespace ly {

namespace {

// One row of the table below. Numbers are kept as text because they go into cells as text and are
// read back by the line rules.
struct DemoInvoice {
    int kind;
    const char *supplier;
    const char *type;
    const char *material; // one line; none: filled from the audited open order
    const char *quantity;
    const char *price; // without tax
    bool audit;
};

} // namespace

void addPurchaseInvoiceDemoData(Connection &conn, const QDate &today)
{
    {
        // A transaction of its own, finished before the store and the audit start their work. The
        // types therefore stay even if a guard below returns. Each code is looked up before its
        // insert, so a repeated run adds no second row.
        Transaction t(conn);
        for (const auto &[code, name] : {std::pair{"01", "普通发票"}, std::pair{"02", "增值税专用发票"}})
            if (!demoRowExists(conn, QStringLiteral("SELECT InvoiceCode FROM Cg_InvoiceType WHERE InvoiceCode = ?"),
                        {QString::fromLatin1(code)}))
                conn.insertRow(QStringLiteral("Cg_InvoiceType"), {{QStringLiteral("InvoiceCode"), QString::fromLatin1(code)},
                                                                  {QStringLiteral("InvoiceName"), QString::fromUtf8(name)}});
        t.commit();
    }
    // Any invoice at all ends the run, so demo rows are never mixed into a set that already holds
    // invoices, and a run that stopped halfway is not resumed.
    if (demoRowExists(conn, QStringLiteral("SELECT InvoiceMainID FROM Cg_InvoiceMain")))
        return;
    const QString buyerName =
        demoNameOf(conn, QStringLiteral("SELECT PersonName FROM Gy_Person WHERE PersonCode = ?"), {kDemoBuyer});
    const QString managerName = demoNameOf(conn, QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = ?"), {kDemoManager});
    const bool periodOpen = demoRowExists(conn, QStringLiteral("SELECT Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                        "AND cgjzbz = 0"),
                                   {today, today});
    if (buyerName.isEmpty() || managerName.isEmpty() || !periodOpen ||
        !demoRowExists(conn, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = 'IC0004' AND ispurchase = 1")))
        return;
    // MIN gives one row even when no order matches, with NULL in it, so the loop tests for a null
    // value as well as an invalid one.
    const QVariant order = conn.scalar(QStringLiteral("SELECT MIN(OrderFormMainID) FROM Cg_OrderFormMain "
                                                      "WHERE Checker <> '' AND CloseMan = ''"));

    auto ctx = demoManagerContext<PurchaseInvoiceContext>(managerName, today);
    ctx.accYear = today.year();
    ctx.accPeriod = today.month();
    PurchaseInvoiceStore store(conn, ctx);
    PurchaseInvoiceActions actions(conn, ctx);
    // The rows of the red kinds carry positive figures too, since the cell check refuses negative
    // ones.
    const DemoInvoice invoices[] = {
        {1, "S001", "01", "IC0001", "1000", "0.30", false},
        {2, "S002", "02", "IC0002", "500", "0.22", false},
        {3, "S002", "01", nullptr, nullptr, nullptr, true},
        {4, "S001", "02", "IC0001", "3000", "0.28", false},
        {5, "S001", "01", "IC0004", "10", "10.20", false},
        {6, "S002", "02", "IC0003", "100", "0.16", false},
    };
    const auto codeName = [&conn](const QString &sql, const QString &code) { return demoNameOf(conn, sql, {code}); };
    for (const DemoInvoice &v : invoices) {
        PurchaseInvoiceDraft d;
        d.InvoiceType = v.kind;
        PurchaseInvoiceHeader &h = d.header;
        const QString supplier = QString::fromLatin1(v.supplier), type = QString::fromLatin1(v.type);
        h.set(IvFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        h.set(IvFieldInvoiceType,
              codeName(QStringLiteral("SELECT InvoiceName FROM Cg_InvoiceType WHERE InvoiceCode = ?"), type), type);
        h.set(IvFieldSupplier,
              codeName(QStringLiteral("SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?"), supplier), supplier);
        h.set(IvFieldPerson, buyerName, kDemoBuyer);
        h.set(IvFieldCurrency,
              codeName(QStringLiteral("SELECT ForeignCurrName FROM Gy_ForeignCurrency WHERE ForeignCurrCode = ?"),
                       QStringLiteral("RMB")),
              QStringLiteral("RMB"));
        h.set(IvFieldRate, QStringLiteral("1.0000"), QStringLiteral("0"));
        h.set(IvFieldMaker, buyerName);
        if (!v.material) {
            if (!order.isValid() || order.isNull())
                continue;
            // The order goes into the header before the fill, because fillFromOrder is handed
            // nothing but the draft. Without an order, or when the fill fails, this invoice alone
            // is skipped.
            h.set(IvFieldOrder, demoNameOf(conn, QStringLiteral("SELECT OrderFormNum FROM Cg_OrderFormMain "
                                                           "WHERE OrderFormMainID = ?"),
                                       {order}),
                  order.toString());
            if (!store.fillFromOrder(d))
                continue;
        } else {
            const InvoiceLineKeys k = invoiceLineKeys(v.kind);
            PurchaseInvoiceLine l;
            l.setCell(u"001", QString::fromLatin1(v.material));
            if (isVatInvoice(v.kind))
                l.setCell(k.rate, QStringLiteral("13"));
            l.setCell(k.quantity, QString::fromLatin1(v.quantity));
            l.setCell(k.price, QString::fromLatin1(v.price));
            // Setting cells computes nothing. Checking the price as the edited cell derives the
            // rest, so rate and quantity must be in place before it: 3000 at 0.28 gives 840.00,
            // and with a rate of 13 a tax of 109.20 and a total of 949.20.
            checkPurchaseInvoiceNumberCell(l, v.kind, k.price, 4, 2);
            d.lines.append(l);
        }
        // Unlike a missing order, a refused save or audit ends the whole run, and the rows after
        // it are not tried.
        if (!store.save(d, SaveMode::New, {}))
            return;
        if (v.audit && !actions.audit(d.id, QStringView(purchaseInvoiceKind(v.kind)->auditRight).toString()))
            return;
    }
}

} // namespace ly
