/*
 * Holds a close of W1 for April 2024 uncommitted on one connection while a second thread tries to
 * save a material receipt into that period. The receipt is drafted from an invoice before the
 * close begins, so only the save itself meets the close. After the commit the save must return the
 * closed-warehouse message and leave no document of code 1212.
 */
#include "warehouse/material-receipt/MaterialReceipt.h"
#include "warehouse/closing/MonthEndClose.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "settlement/SettlementFixture.h"
#include "support/Waiting.h"
#include "warehouse/posting/StockProcedures.h"

#include <future>

using namespace ly;

// A costed material receipt counts in the material ledger: one saved while
// the close of its warehouse's period is under way waits for the close and
// is refused, never left in a closed period outside the ledger.
class DbMonthEndCloseMaterialReceipt : public SettlementDbTest {};

TEST_F(DbMonthEndCloseMaterialReceipt, AReceiptWaitingForACloseIsRefused)
{
    registerWarehouseProcedures();
    conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                  "AND ItemCode = 'KFInit'"));
    // The closed periods before the open ones: up to 2024.3.
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = CASE WHEN KjYear = 2024 AND Period < 4 THEN 1 ELSE 0 END"));
    const long long inv = invoice({{QStringLiteral("P001"), "5", "10"}});
    WarehouseContext ctx;
    ctx.operatorCode = QStringLiteral("001");
    ctx.operatorName = QStringLiteral("张经理");
    MaterialReceiptCopy copy;
    ASSERT_TRUE(MaterialReceiptStore(conn(), ctx).copyFromInvoice(inv, QStringLiteral("FP%1").arg(inv), copy));
    MaterialReceiptDraft d;
    d.invoiceId = copy.invoiceId;
    d.invoiceNum = copy.invoiceNum;
    d.supplier = copy.supplierCode;
    d.date = QDate(2024, 4, 15);
    d.warehouse = QStringLiteral("W1");
    for (const auto &l : copy.lines) {
        MaterialReceiptLine r;
        r.material = l.material;
        r.quantity = l.quantity.toString();
        r.money = l.money.toString();
        // The price is worked out from money and quantity to four decimals: money 10 over quantity
        // 3 would give 3.3333. The quantity must not be zero.
        r.price = (l.money / l.quantity).toString(4);
        d.lines.append(r);
    }

    auto closing = openSecond();
    Transaction t(*closing);
    closeWarehouseMonth(*closing, ctx.operatorName, {2024, 4}, QStringLiteral("W1"));
    const ConnectionParams p = params();
    // The async policy forces a real thread; a deferred call would start only at get(), after the
    // commit, and never wait. The thread opens its own connection and takes its inputs by value.
    auto saved = std::async(std::launch::async, [p, ctx, d] {
        Connection c;
        c.open(p);
        MaterialReceiptDraft mine = d;
        return MaterialReceiptStore(c, ctx).save(mine);
    });
    // On PostgreSQL the commit is held back until a session of this database is seen waiting for a
    // lock, so the save is queued behind the close.
    if (conn().dialect().isPostgres()) {
        EXPECT_TRUE(waitUntil([&] {
            return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                "current_database() AND wait_event_type = 'Lock'"))
                       .toInt() >= 1;
        }));
    }
    // The commit must precede get(): the save waits for this transaction, so asking for its result
    // first would block both.
    t.commit();
    const BillOutcome o = saved.get();
    EXPECT_EQ(o.message, kWarehouseClosedMessage);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212'")), 0);
}
