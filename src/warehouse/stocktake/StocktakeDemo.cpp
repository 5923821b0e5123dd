/*
 * Creates two sample stocktakes through StocktakeStore itself, so that they pass the same checks
 * as typed ones. Both take their lines from one bookStock() call and then get altered counts and
 * causes. The second goes on through activation and posting, which need the id of the saved draft,
 * so save() has to come first.
 */
#include "warehouse/stocktake/StocktakeDemo.h"

#include "db/Connection.h"
#include "warehouse/stocktake/Stocktake.h"


namespace ly {

namespace {

void require(const BillOutcome &o) { requireDemoOutcome("stocktake demo", o); }

} // namespace

void addStocktakeDemoData(Connection &conn, const QDate &today)
{
    if (conn.scalar(QStringLiteral("SELECT InventoryMainId FROM Kf_InventoryMain") + Dialect::limit(1)).isValid())
        return;
    const QVariant warehouse =
        conn.scalar(QStringLiteral("SELECT WhCode FROM Kf_NowQuan WHERE EndQuan > 0 ORDER BY WhCode") + Dialect::limit(1));
    if (!warehouse.isValid())
        return;
    StocktakeStore store(conn, accountSetWarehouseContext(conn, QStringLiteral("004"), QStringLiteral("刘总")));
    store.setBusinessDate(today);
    store.setAccountingYear(today.year());

    StocktakeDraft whole;
    whole.date = today;
    whole.warehouse = warehouse.toString().trimmed();
    whole.remark = QStringLiteral("月末全仓盘点");
    whole.lines = store.bookStock(whole.warehouse);
    for (int i = 0; i < whole.lines.size(); ++i) {
        StocktakeLine &l = whole.lines[i];
        // Lines start as counted exactly. A first line with 5 on the books becomes 4, a second
        // with 3 becomes 5, and the rest show no difference. A first line with 0 stays unchanged,
        // as -1 would be refused as a negative count.
        l.countedQuantity = l.bookQuantity;
        if (i == 0 && l.bookQuantity.sign() > 0) {
            l.countedQuantity = l.bookQuantity - Decimal(1);
            l.cause = QStringLiteral("包装破损");
        } else if (i == 1) {
            l.countedQuantity = l.bookQuantity + Decimal(2);
            l.cause = QStringLiteral("上月漏记入库");
        }
    }
    if (whole.lines.isEmpty())
        return;
    require(store.save(whole));

    StocktakeDraft one;
    one.date = today;
    one.warehouse = whole.warehouse;
    one.remark = QStringLiteral("抽盘");
    one.lines = {whole.lines.first()};
    one.lines[0].countedQuantity = one.lines[0].bookQuantity + Decimal(1);
    one.lines[0].cause = QStringLiteral("盘点多出");
    require(store.save(one));
    require(store.activate(one.id));
    if (!store.post(one.id))
        require(store.remove(one.id));
}

} // namespace ly
