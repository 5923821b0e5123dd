/*
 * Makes two demo purchase receipts through StockInStore, one filled from an open receipt notice
 * and audited, one set up as typed by hand and only saved. The second takes its warehouse,
 * supplier and first line from the first, so the order matters. Every outcome of the store is
 * passed through require.
 */
#include "warehouse/stock-in/StockInDemo.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/stock-in/StockInStore.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("purchase receipt demo", o); }

} // namespace

QVariant firstOpenReceiptNotice(Connection &conn)
{
    return conn.scalar(QStringLiteral("SELECT PurReciptMainId FROM kf_V_PurRecipt WHERE BillCode = ? "
                                      "AND Checker <> '' AND ReceiptFlag = 0 ORDER BY PurReciptMainId") +
                           Dialect::limit(1),
                       {kReceiptNoticeCode});
}

QString demoReceiptWarehouse(Connection &conn, const QString &noticeWarehouse)
{
    if (!noticeWarehouse.isEmpty())
        return noticeWarehouse;
    return conn.scalar(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode") + Dialect::limit(1)).toString();
}

QVariant firstDemoArea(Connection &conn, const QString &warehouse)
{
    return conn.scalar(QStringLiteral("SELECT a.MArea FROM KF_MArea a JOIN gy_warehouse w ON w.WhCode = a.WhCode "
                                      "WHERE a.WhCode = ? AND a.endflag = 1 AND w.ishqgl = 1 ORDER BY a.MArea") +
                           Dialect::limit(1),
                       {warehouse});
}

void addStockInDemoData(Connection &conn, const QDate &today)
{
    // A stored bill of this code with a ReceiptID other than 0 ends the run, so a repeated run
    // adds no second pair.
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? AND ReceiptID <> 0"),
                    {kStockInBillCode})
            .isValid())
        return;
    const QVariant notice = firstOpenReceiptNotice(conn);
    if (!notice.isValid())
        return;
    const WarehouseContext ctx = accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总"));
    StockInStore store(conn, ctx);
    // A batch only where the account set keeps batches and the material is
    // batch-managed: elsewhere no window shows one, and stock held under a
    // batch could not be issued.
    const auto batchOf = [&](const QString &material, const QString &batch) {
        if (ctx.stockOptions[KF_Batch] != 1)
            return QString();
        return conn.scalar(QStringLiteral("SELECT Ispcgl FROM gy_material WHERE MNumber = ?"), {material.trimmed()})
                       .toInt() != 0
                   ? batch
                   : QString();
    };

    StockInDraft d;
    d.date = today;
    require(store.fillFromNotice(notice.toLongLong(), d));
    // The notice fills the draft first; a warehouse it names is kept and only an empty one is
    // replaced.
    d.warehouse = demoReceiptWarehouse(conn, d.warehouse);
    if (d.lines.isEmpty() || d.warehouse.isEmpty())
        return;
    const QVariant area = firstDemoArea(conn, d.warehouse);
    const QString batch = QStringLiteral("P") + today.toString(QStringLiteral("yyMMdd"));
    for (StockInLine &l : d.lines) {
        // The area stays empty when firstDemoArea finds none, either because the warehouse keeps
        // no areas or because it has no leaf.
        l.area = area.isValid() ? area.toString().trimmed() : QString();
        l.batch = batchOf(l.material, batch);
        l.invalidDate = today.addYears(2);
        l.price = *Decimal::parse(QStringLiteral("0.35"));
        l.money = l.price * l.quantity;
    }
    d.remark = QStringLiteral("按收料通知单入库");
    require(store.save(d));
    // audit needs the id of the stored receipt, so it follows save.
    require(store.audit(d.id));

    StockInDraft byHand;
    byHand.date = today;
    byHand.warehouse = d.warehouse;
    byHand.supplier = d.supplier;
    StockInLine l = d.lines.first();
    // With noticeSubId 0 the copied line is no longer tied to the notice line it came from.
    l.noticeSubId = 0;
    l.batch = batchOf(l.material, QStringLiteral("H") + today.toString(QStringLiteral("yyMMdd")));
    l.quantity = Decimal(100);
    // The copied figures belong to the notice's quantity, so they are set again: 100 at 0.35 gives
    // 35.
    l.quantityDue = l.quantity;
    l.money = l.price * l.quantity;
    byHand.lines = {l};
    byHand.remark = QStringLiteral("零星采购入库");
    require(store.save(byHand));
}

} // namespace ly
