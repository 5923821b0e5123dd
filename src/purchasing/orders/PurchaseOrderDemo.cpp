/*
 * Seeds two order types, makes four materials purchasable and then enters three purchase orders
 * through the line rules, store and actions. The seeds have their own transaction, committed
 * before the order preconditions are tested, so they apply even when no order is added. Each order
 * is built as a draft, saved, and then audited and closed if its table row says so. The first step
 * that is refused ends the run.
 */
#include "purchasing/orders/PurchaseOrderDemo.h"

#include "db/Connection.h"
#include "purchasing/PurchaseDemoSteps.h"
#include "purchasing/orders/PurchaseOrderActions.h"
#include "purchasing/orders/PurchaseOrderLineRules.h"
#include "purchasing/orders/PurchaseOrderStore.h"

namespace ly {

namespace {

struct DemoLine {
    const char *material;
    const char *quantity;
    const char *price; // with tax, RMB
};

// An order with close set needs audit set too, since PurchaseOrderActions::close refuses an
// unaudited one.
struct DemoOrder {
    const char *supplier;
    const char *type;
    std::initializer_list<DemoLine> lines;
    bool audit;
    bool close;
};

} // namespace

void addPurchaseOrderDemoData(Connection &conn, const QDate &today)
{
    {
        Transaction t(conn);
        // A type is inserted only when its code is missing, so a repeated run adds no duplicate
        // and an existing type keeps its name.
        for (const auto &[code, name] : {std::pair{"01", "普通采购"}, std::pair{"02", "紧急采购"}})
            if (!demoRowExists(conn, QStringLiteral("SELECT OrderTypeCode FROM Cg_OrderType WHERE OrderTypeCode = ?"),
                        {QString::fromLatin1(code)}))
                conn.insertRow(QStringLiteral("Cg_OrderType"), {{QStringLiteral("OrderTypeCode"), QString::fromLatin1(code)},
                                                                {QStringLiteral("OrderTypeName"), QString::fromUtf8(name)}});
        // A trader buys the components he sells.
        conn.execute(QStringLiteral("UPDATE gy_material SET ispurchase = 1, purunitname = 'PCS' "
                                    "WHERE MNumber IN ('IC0001', 'IC0002', 'IC0003', 'IC0004') AND ispurchase = 0"));
        // The IC0004 test further down asks for ispurchase = 1 and relies on the update above.
        t.commit();
    }
    // Any stored order ends the run here, not just one of the demo orders.
    if (demoRowExists(conn, QStringLiteral("SELECT OrderFormMainID FROM Cg_OrderFormMain")))
        return;
    const QString buyerName =
        demoNameOf(conn, QStringLiteral("SELECT PersonName FROM Gy_Person WHERE PersonCode = ?"), {kDemoBuyer});
    const QString managerName = demoNameOf(conn, QStringLiteral("SELECT czymc FROM Gy_Czygl WHERE czybm = ?"), {kDemoManager});
    // The period must contain today, belong to today's calendar year and have kfjzbz = 0. The
    // actions refuse an order in a closed period, so the audits below could not succeed without an
    // open one.
    const bool periodOpen = demoRowExists(conn, QStringLiteral("SELECT Period FROM gy_kjrlb WHERE qsrq <= ? AND zzrq >= ? "
                                                        "AND KjYear = ? AND kfjzbz = 0"),
                                   {today, today, today.year()});
    if (buyerName.isEmpty() || managerName.isEmpty() || !periodOpen ||
        !demoRowExists(conn, QStringLiteral("SELECT SupplierCode FROM Gy_Supplier WHERE SupplierCode = 'S001'")) ||
        !demoRowExists(conn, QStringLiteral("SELECT MNumber FROM gy_material WHERE MNumber = 'IC0004' AND ispurchase = 1")))
        return;

    // Saving, auditing and closing all run under the manager's context; the buyer appears only in
    // the header's buyer and maker fields.
    const auto ctx = demoManagerContext<PurchaseOrderContext>(managerName, today);
    PurchaseOrderStore store(conn, ctx);
    PurchaseOrderActions actions(conn, ctx);
    // An initializer_list does not own its elements. They live as long as this array because it is
    // initialised directly here; a DemoOrder copied out of the function could be left with
    // dangling lines.
    const DemoOrder orders[] = {
        {"S001", "01", {{"IC0001", "3000", "0.32"}, {"IC0002", "2000", "0.25"}}, false, false},
        {"S002", "01", {{"IC0003", "5000", "0.18"}, {"IC0004", "200", "9.80"}}, true, false},
        {"S001", "02", {{"IC0004", "100", "10.20"}}, true, true},
    };
    const auto codeName = [&conn](const QString &sql, const QString &code) {
        return demoNameOf(conn, sql, {code});
    };
    for (const DemoOrder &o : orders) {
        PurchaseOrderDraft d;
        PurchaseOrderHeader &h = d.header;
        const QString supplier = QString::fromLatin1(o.supplier), type = QString::fromLatin1(o.type);
        h.set(PoFieldDate, today.toString(QStringLiteral("yyyy-MM-dd")));
        h.set(PoFieldSupplier, codeName(QStringLiteral("SELECT SupplierName FROM Gy_Supplier WHERE SupplierCode = ?"), supplier),
              supplier);
        // The department code is filled only if department 02 exists; otherwise it stays empty.
        h.set(PoFieldDepartment, codeName(QStringLiteral("SELECT DeptName FROM Gy_Department WHERE DeptCode = ?"),
                                          QStringLiteral("02")),
              demoRowExists(conn, QStringLiteral("SELECT DeptCode FROM Gy_Department WHERE DeptCode = '02'")) ? QStringLiteral("02")
                                                                                                  : QString());
        h.set(PoFieldBuyer, buyerName, kDemoBuyer);
        h.set(PoFieldOrderType, codeName(QStringLiteral("SELECT OrderTypeName FROM Cg_OrderType WHERE OrderTypeCode = ?"), type),
              type);
        h.set(PoFieldCurrency, codeName(QStringLiteral("SELECT ForeignCurrName FROM Gy_ForeignCurrency "
                                                       "WHERE ForeignCurrCode = ?"),
                                        QStringLiteral("RMB")),
              QStringLiteral("RMB"));
        h.set(PoFieldRate, QStringLiteral("1"));
        h.set(PoFieldMaker, buyerName);
        for (const DemoLine &dl : o.lines) {
            PurchaseOrderLine l;
            l.setCell(u"001", QString::fromLatin1(dl.material));
            // The material is not looked up here, so the tax rate has to be set before the
            // recalculation that divides by it.
            l.Cess = QStringLiteral("13");
            l.setCell(u"005", QString::fromLatin1(dl.quantity));
            l.setCell(u"006", QString::fromLatin1(dl.price));
            // Code 006 is passed although the quantity is new too, because the price branch also
            // derives the price without tax. For 200 pieces at 9.80 the amount is 1960.00, split
            // at 13 % into 1734.51 and a tax of 225.49.
            recalcPurchaseOrderLine(l, u"006", 4, 2);
            d.lines.append(l);
        }
        if (!store.save(d, SaveMode::New, {}))
            return;
        // The draft starts with id 0, so the actions depend on the save having put the new order's
        // id into it.
        if (o.audit && !actions.audit(d.id))
            return;
        if (o.close && !actions.close(d.id))
            return;
    }
}

} // namespace ly
