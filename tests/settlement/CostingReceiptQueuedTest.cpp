#include "settlement/CostingReceiptActions.h"
#include "settlement/CostingReceiptStore.h"
#include "settlement/SettlementFixture.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/posting/StockProcedures.h"

#include <functional>

using namespace ly;

namespace {

const StockPeriod kApril{2024, 4};
const QString kKeeper = QStringLiteral("张仓管");

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// The settlement account set with the stock initialised and April 2024
// closed for every warehouse by its month-end close; a costing receipt of
// W1 in April and one in May saved before. Another workstation undoes April
// for W2 (every other warehouse stays closed in it) and holds its
// transaction open while a costing receipt's action waits for it.
class DbCostingReceiptQueued : public SettlementDbTest {
protected:
    void SetUp() override
    {
        SettlementDbTest::SetUp();
        registerWarehouseProcedures();
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
        // Every period before April closed, April and those after it open.
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = CASE WHEN KjYear < 2024 OR (KjYear = 2024 AND "
                                      "Period < 4) THEN 1 ELSE 0 END"));
        april = costing("W1", QDate(2024, 4, 15));
        may = costing("W1", QDate(2024, 5, 10));
        for (CostingReceiptDraft *d : {&april, &may}) {
            const BillOutcome o = saveCosting(*d, conn());
            ASSERT_TRUE(o) << o.message.toStdString();
        }
        const RecordSet rs = conn().query(QStringLiteral("SELECT WhCode FROM gy_warehouse ORDER BY WhCode"));
        inTransaction(conn(), [&] {
            for (int r = 0; r < rs.recordCount(); ++r)
                closeWarehouseMonth(conn(), kKeeper, kApril, rs.text(r, 0).trimmed());
            return 0;
        });
    }
    static CostingReceiptDraft costing(const char *warehouse, const QDate &date)
    {
        CostingReceiptDraft d;
        d.date = date;
        d.warehouse = QString::fromLatin1(warehouse);
        d.lines = {{QStringLiteral("P001"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("10")}};
        return d;
    }
    BillOutcome saveCosting(CostingReceiptDraft &d, Connection &c) const
    {
        return CostingReceiptStore(c, context()).save(d);
    }

    // What the action told, queued behind the undo of April for W2 ("done"
    // when it went through); April is closed for all again before the next.
    QString toldBehindTheUndo(const std::function<BillOutcome(Connection &)> &action)
    {
        const BillOutcome o = afterWaitingFor(
            params(), conn(),
            [](Connection &c) {
                undoWarehouseMonth(c, kKeeper, kApril, QStringLiteral("W2"));
                return true;
            },
            action);
        inTransaction(conn(), [&] {
            closeWarehouseMonth(conn(), kKeeper, kApril, QStringLiteral("W2"));
            return 0;
        });
        return o ? QStringLiteral("done") : o.message;
    }

    CostingReceiptDraft april, may;
};

// Whatever it waited for, a costing receipt saved, edited or audited in W1
// is told as after the undo: refused in April with the warehouse's message,
// through in May; W2 takes April's receipts again, and its close marks them.
TEST_F(DbCostingReceiptQueued, ACostingReceiptQueuedBehindAnUndoIsToldAsAfterIt)
{
    const auto saved = [this](const char *warehouse, const QDate &date) {
        return [this, warehouse, date](Connection &c) {
            CostingReceiptDraft d = costing(warehouse, date);
            return saveCosting(d, c);
        };
    };
    const auto edited = [this](const CostingReceiptDraft &stored) {
        return [this, stored](Connection &c) {
            CostingReceiptDraft d = stored;
            d.lines[0].money = QStringLiteral("12");
            return saveCosting(d, c);
        };
    };
    const auto audited = [this](long long id) {
        return [this, id](Connection &c) { return CostingReceiptActions(c, context()).audit(id); };
    };
    const struct {
        const char *what;
        std::function<BillOutcome(Connection &)> run;
        QString told;
    } cases[] = {
        {"saved into W1 in April", saved("W1", QDate(2024, 4, 20)), kWarehouseClosedMessage},
        {"saved into W1 in May", saved("W1", QDate(2024, 5, 20)), QStringLiteral("done")},
        {"saved into W2 in April", saved("W2", QDate(2024, 4, 20)), QStringLiteral("done")},
        {"W1's of April edited", edited(april), kWarehouseClosedMessage},
        {"W1's of May edited", edited(may), QStringLiteral("done")},
        {"W1's of April audited", audited(april.id), kWarehouseClosedMessage},
        {"W1's of May audited", audited(may.id), QStringLiteral("done")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(toldBehindTheUndo(c.run)), s(c.told)) << c.what;
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE kjYear = 2024 AND Period = 4 "
                                           "AND CheckFlag = 0"))
                  .toInt(),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND WhCode = 'W1' "
                                   "AND kjYear = 2024 AND Period = 4")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1212' AND WhCode = 'W2' "
                                   "AND kjYear = 2024 AND Period = 4")),
              1);
}
