/*
 * Fills an empty account set with sample opening stock by building bill drafts in memory and
 * passing them to OpeningStockStore::save, so they go through the same checks and locks as typed
 * ones. One draft is made per warehouse found, and the same few materials are walked again for
 * each. Account options and the flags on warehouses and materials together decide which optional
 * cells a line gets.
 */
#include "warehouse/opening/OpeningStockDemo.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "db/RecordSet.h"
#include "warehouse/opening/OpeningStock.h"

#include <stdexcept>

namespace ly {

void addOpeningStockDemoData(Connection &conn, const QDate &today)
{
    // Both tests come before anything is written, which makes a repeated call harmless: one stored
    // bill, demo or real, is enough to stop it.
    if (IsStockInitDone(conn) ||
        conn.scalar(QStringLiteral("SELECT StartMainId FROM Kf_StartMain") + Dialect::limit(1)).isValid())
        return;
    const WarehouseContext ctx = accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总"));
    OpeningStockStore store(conn, ctx);
    RecordSet warehouses = conn.query(
        QStringLiteral("SELECT WhCode, ishqgl FROM gy_warehouse WHERE EndDealFlagWh = 0 ORDER BY WhCode") +
        Dialect::limit(2));
    RecordSet materials = conn.query(
        QStringLiteral("SELECT MNumber, ispcgl, isbzqgl FROM gy_material WHERE stopflag = 0 ORDER BY MNumber") +
        Dialect::limit(3));
    // Read in step with the prices below by the line counter: 100 at 1.5 gives 150, 50 at 12 gives
    // 600, 20 at 0.35 gives 7.
    const char *quantities[] = {"100", "50", "20"};
    const char *prices[] = {"1.5", "12", "0.35"};
    for (warehouses.moveFirst(); !warehouses.eof(); warehouses.moveNext()) {
        OpeningStockDraft d;
        d.warehouse = warehouses.trimmed(u"WhCode");
        d.date = today;
        QString area;
        // Areas count only when the account set manages them and this warehouse does too;
        // otherwise the area stays empty.
        if (ctx.stockOptions[KF_Area] != 0 && warehouses.toInt(u"ishqgl") != 0) {
            const QVariant leaf = conn.scalar(
                QStringLiteral("SELECT MArea FROM KF_MArea WHERE WhCode = ? AND endflag = 1 ORDER BY MArea") +
                    Dialect::limit(1),
                {d.warehouse});
            if (!leaf.isValid())
                continue; // a warehouse that keeps areas but has none yet takes no opening lines
            area = RecordSet::variantText(leaf).trimmed();
        }
        int i = 0;
        // The bound of 3 matches the length of both figure arrays, so raising the material limit
        // means extending those as well.
        for (materials.moveFirst(); !materials.eof() && i < 3; materials.moveNext(), ++i) {
            OpeningStockLine l;
            l.material = materials.trimmed(u"MNumber");
            l.area = area;
            l.quantity = *Decimal::parse(QString::fromLatin1(quantities[i]));
            l.price = *Decimal::parse(QString::fromLatin1(prices[i]));
            l.money = (l.quantity * l.price).rounded(2);
            if (ctx.stockOptions[KF_Batch] != 0 && materials.toInt(u"ispcgl") != 0)
                l.batch = QStringLiteral("QC") + today.toString(u"yyyyMMdd");
            if (ctx.stockOptions[KF_Quan] != 0 && materials.toInt(u"isbzqgl") != 0)
                l.invalidDate = today.addYears(1);
            d.lines.append(l);
        }
        // The materials are the same for each warehouse, so when there are none no later warehouse
        // could get lines either.
        if (d.lines.isEmpty())
            return;
        // A refusal becomes an exception carrying the store's message, so the caller cannot
        // mistake a rejected demo bill for success.
        if (const BillOutcome o = store.save(d); !o)
            throw std::runtime_error(("opening stock demo: " + o.message).toStdString());
    }
}

} // namespace ly
