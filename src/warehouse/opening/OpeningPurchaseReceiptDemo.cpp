#include "warehouse/opening/OpeningPurchaseReceiptDemo.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "warehouse/opening/OpeningPurchaseReceipt.h"
#include "warehouse/stock-in/StockInDemo.h"

#include <stdexcept>

namespace ly {

void addOpeningPurchaseReceiptDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT InOutMainID FROM Gy_InOutMain WHERE BillCode = ? "
                                   "AND COALESCE(ReceiptID, 0) <> 0"), {kOpeningReceiptBillCode})
            .isValid() ||
        IsStockInitDone(conn))
        return;
    const QVariant notice = firstOpenReceiptNotice(conn);
    if (!notice.isValid())
        return;
    const WarehouseContext ctx = accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总"));
    OpeningPurchaseReceiptStore store(conn, ctx);
    OpeningReceiptDraft d;
    d.date = today;
    if (!store.fillFromNotice(notice.toLongLong(), d))
        return;
    d.warehouse = demoReceiptWarehouse(conn, d.warehouse);
    if (d.lines.isEmpty() || d.warehouse.isEmpty())
        return;
    // What the options ask of a line: an area of an area-managed warehouse,
    // a batch of a batch-managed material, an expiry of a shelf-life one.
    const QVariant area = firstDemoArea(conn, d.warehouse);
    for (OpeningReceiptLine &l : d.lines) {
        const RecordSet m = conn.query(QStringLiteral("SELECT ispcgl FROM gy_material WHERE MNumber = ?"), {l.material});
        if (ctx.stockOptions[KF_Area] == 1 && area.isValid())
            l.area = area.toString().trimmed();
        if (ctx.stockOptions[KF_Batch] == 1 && !m.eof() && m.toInt(u"ispcgl") != 0)
            l.batch = QStringLiteral("QC") + today.toString(QStringLiteral("yyMMdd"));
        l.invalidDate = today.addYears(2);
        l.price = *Decimal::parse(QStringLiteral("0.32"));
        l.money = l.price * l.quantity;
    }
    d.remark = QStringLiteral("建帐前已到货未开票");
    if (const BillOutcome o = store.save(d); !o)
        throw std::runtime_error(("opening purchase receipt demo: " + o.message).toStdString());
}

} // namespace ly
