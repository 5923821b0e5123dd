#include "warehouse/closing/MonthEndClose.h"
#include "warehouse/no-source/NoSourceFixture.h"

#include "core/PeriodChecks.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "support/Waiting.h"

#include <future>

using namespace ly;

namespace {

const StockPeriod kApril{2024, 4};
const QString kName = QStringLiteral("张仓管");

// Waits (PostgreSQL only, which shows it) until a session of the account set
// waits for a lock.
void waitForLockWaiter(Connection &c)
{
    if (c.dialect().isPostgres()) {
        EXPECT_TRUE(waitUntil([&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                           "AND wait_event_type = 'Lock'"))
                       .toInt() >= 1;
        }));
    }
}

// A run of the close or undo on a connection of its own: what it threw, or
// "" when it committed.
QString runOn(Connection &c, bool close, const QStringList &codes)
{
    try {
        Transaction t(c);
        for (const QString &w : codes)
            close ? closeWarehouseMonth(c, kName, kApril, w) : undoWarehouseMonth(c, kName, kApril, w);
        t.commit();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

} // namespace

// The other-receipt account set with its warehouse year open from April
// 2024 and the initialisation done; documents are dated 2024-04-15.
class DbMonthEndCloseRace : public NoSourceDbTest {
protected:
    void SetUp() override
    {
        NoSourceDbTest::SetUp();
        conn().execute(QStringLiteral("UPDATE Gy_AccInformation SET ItemValue = '1' WHERE SystemCode = 'KF' "
                                      "AND ItemCode = 'KFInit'"));
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period < 4"));
        writeOpeningLedger(conn(), {2024, 1});
    }
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            Connection c;
            c.open(p);
            return fn(c);
        });
    }
    Decimal aprilReceipts(const char *wh)
    {
        return RecordSet::variantDecimal(conn().scalar(
            QStringLiteral("SELECT COALESCE(SUM(ReceiptQuan), 0) FROM KF_Ledger WHERE WhCode = ? AND KjYear = 2024 "
                           "AND Period = 4"),
            {wh}));
    }
    NoSourceDraft receiptOf(const char *quantity) const
    {
        NoSourceDraft d = nsDraft();
        d.lines = {nsLine("M1", quantity)};
        return d;
    }
};

// Two workstations close the same warehouse at once: one closes it, the
// other finds it closed under the lock and rolls its whole run back; the
// period's movements are in the ledger once.
TEST_F(DbMonthEndCloseRace, TwoClosesOfOneWarehouse)
{
    NoSourceDraft d = receiptOf("5");
    nsSaved(otherInKind(), d);
    const QStringList failed = runOnWorkstations(params(), 2, [](Connection &c, int) {
        if (const QString why = runOn(c, true, {QStringLiteral("01")}); !why.isEmpty())
            throw DbError(DbError::Other, why);
    });
    EXPECT_EQ(failed, QStringList{QStringLiteral("仓库01在会计期间2024.4已经结帐!")});
    EXPECT_EQ(aprilReceipts("01").toString(), QStringLiteral("5"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT EndDealFlagWh FROM gy_warehouse WHERE WhCode = '01'")).toInt(), 1);
}

// A save that checked the period before the close committed waits for the
// close's locks and is refused once it holds them.
TEST_F(DbMonthEndCloseRace, ASaveWaitingForACloseIsRefused)
{
    auto closing = openSecond();
    Transaction t(*closing);
    closeWarehouseMonth(*closing, kName, kApril, QStringLiteral("01"));
    auto saved = workstation([this](Connection &c) {
        NoSourceDraft d = receiptOf("5");
        return nsStoreOn(c, otherInKind()).save(d);
    });
    waitForLockWaiter(conn());
    t.commit();
    const BillOutcome o = saved.get();
    EXPECT_FALSE(o);
    EXPECT_EQ(o.message, kWarehouseClosedMessage);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain")).toInt(), 0);
}

// A close that starts while a save of its period is under way waits for it
// and counts its document.
TEST_F(DbMonthEndCloseRace, ACloseWaitsForASaveUnderWayAndCountsIt)
{
    auto saving = openSecond();
    Transaction t(*saving);
    NoSourceDraft d = receiptOf("7");
    ASSERT_TRUE(nsStoreOn(*saving, otherInKind()).save(d));
    auto closed = workstation([](Connection &c) { return runOn(c, true, {QStringLiteral("01")}); });
    waitForLockWaiter(conn());
    t.commit();
    EXPECT_EQ(closed.get(), QString());
    EXPECT_EQ(aprilReceipts("01").toString(), QStringLiteral("7"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT CheckFlag FROM Gy_InOutMain")).toInt(), 1);
}

// A delete under way when the close starts: the close waits for the
// document it marks and leaves the deleted one out of the ledger.
TEST_F(DbMonthEndCloseRace, ACloseWaitsForADeleteUnderWayAndLeavesItOut)
{
    NoSourceDraft kept = receiptOf("2");
    nsSaved(otherInKind(), kept);
    NoSourceDraft gone = receiptOf("9");
    const long long id = nsSaved(otherInKind(), gone);
    auto deleting = openSecond();
    Transaction t(*deleting);
    ASSERT_TRUE(nsStoreOn(*deleting, otherInKind()).remove(id));
    auto closed = workstation([](Connection &c) { return runOn(c, true, {QStringLiteral("01")}); });
    waitForLockWaiter(conn());
    t.commit();
    EXPECT_EQ(closed.get(), QString());
    EXPECT_EQ(aprilReceipts("01").toString(), QStringLiteral("2"));
}

// An undo that passed the window's costing check waits for the costing close
// under way and is refused by it; the period stays closed.
TEST_F(DbMonthEndCloseRace, AnUndoRacingACostingCloseIsRefused)
{
    NoSourceDraft d = receiptOf("3");
    nsSaved(otherInKind(), d);
    ASSERT_EQ(runOn(conn(), true, {QStringLiteral("01"), QStringLiteral("02")}), QString());
    ASSERT_FALSE(periodClosedByCosting(conn(), kApril));

    auto costing = openSecond();
    Transaction t(*costing);
    costing->execute(QStringLiteral("UPDATE gy_kjrlb SET ChhsJzbz = 1 WHERE KjYear = 2024 AND Period = 4"));
    auto undone = workstation([](Connection &c) { return runOn(c, false, {QStringLiteral("01")}); });
    waitForLockWaiter(conn());
    t.commit();
    EXPECT_EQ(undone.get(), kPeriodClosedByCosting);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4")).toInt(), 1);
    EXPECT_EQ(aprilReceipts("01").toString(), QStringLiteral("3"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(EndDealFlagWh) FROM gy_warehouse")).toInt(), 0);
}

// The close of warehouse 01 and an action on one of its documents queue on
// the calendar row that another workstation's close (of warehouse 02) holds,
// one after the other in the order given; the holder then commits. The one
// queued first goes first, the other waits for it and then ends as well:
// neither meets a deadlock, whatever each locks once it has the calendar.
class DbMonthEndCloseQueue : public DbMonthEndCloseRace {
protected:
    struct Ended {
        QString close;     // what the close threw ("" when it committed)
        BillOutcome action;
    };

    Ended queueOnTheCalendar(bool closeFirst, const std::function<BillOutcome(Connection &)> &action)
    {
        auto holder = openSecond();
        auto held = std::make_unique<Transaction>(*holder);
        closeWarehouseMonth(*holder, kName, kApril, QStringLiteral("02"));
        const auto close = [](Connection &c) { return runOn(c, true, {QStringLiteral("01")}); };
        auto [acted, closed] = queuedBehind(params(), conn(), *held, closeFirst, action, close);
        Ended e;
        e.close = closed;
        e.action = acted;
        return e;
    }

    QString column(long long id, const char *name)
    {
        return conn()
            .scalar(QStringLiteral("SELECT %1 FROM Gy_InOutMain WHERE InOutMainID = ?").arg(QLatin1String(name)), {id})
            .toString()
            .trimmed();
    }
};

TEST_F(DbMonthEndCloseQueue, AnActionBehindTheCloseIsRefusedWithTheClosedPeriodAndOneAheadGoesFirst)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions begin IMMEDIATE: they never queue on a row";
    const auto auditOf = [this](long long id) {
        return [this, id](Connection &c) { return nsStoreOn(c, otherInKind()).audit(id); };
    };
    const auto unauditOf = [this](long long id) {
        return [this, id](Connection &c) { return nsStoreOn(c, otherInKind()).unaudit(id); };
    };
    const struct {
        const char *what;
        bool closeFirst;
        bool audited; // the document's state before the action
        bool unaudit;
        QString told; // the action's message ("" when it went through)
        QString checkerAfter;
    } cases[] = {
        {"an audit behind the close", true, false, false, kStockPeriodClosedMessage, QString()},
        {"an audit ahead of the close", false, false, false, QString(), kName},
        {"an unaudit behind the close", true, true, true, kStockPeriodClosedMessage, kName},
        {"an unaudit ahead of the close", false, true, true, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        NoSourceDraft d = receiptOf("4");
        const long long id = nsSaved(otherInKind(), d);
        if (c.audited) {
            ASSERT_TRUE(nsStore(otherInKind()).audit(id));
        }
        const Ended e = queueOnTheCalendar(c.closeFirst, c.unaudit ? std::function<BillOutcome(Connection &)>(unauditOf(id))
                                                                   : std::function<BillOutcome(Connection &)>(auditOf(id)));
        EXPECT_EQ(e.close, QString());
        EXPECT_EQ(e.action.ok, c.told.isEmpty());
        EXPECT_EQ(e.action.message, c.told);
        EXPECT_EQ(column(id, "KFChecker"), c.checkerAfter);
        // The close marked the document either way: what went first is in.
        EXPECT_EQ(column(id, "CheckFlag"), QStringLiteral("1"));
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT kfjzbz FROM gy_kjrlb WHERE KjYear = 2024 AND Period = 4")).toInt(),
                  1);
        // April open again for the next case.
        ASSERT_EQ(runOn(conn(), false, {QStringLiteral("01"), QStringLiteral("02")}), QString());
    }
}
