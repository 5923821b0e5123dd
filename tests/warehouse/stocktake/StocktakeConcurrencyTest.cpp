#include "warehouse/stocktake/StocktakeFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"
#include "support/Waiting.h"

#include <functional>
#include <future>
#include <latch>

using ly::BillOutcome;
using ly::NoSourceDraft;
using ly::StocktakeState;

namespace {

// Waits (PostgreSQL only, which shows it) until `count` sessions of the
// account set wait for a lock.
void waitForLockWaiters(ly::Connection &c, int count)
{
    if (c.dialect().isPostgres()) {
        EXPECT_TRUE(waitUntil([&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                           "AND wait_event_type = 'Lock'"))
                       .toInt() >= count;
        }));
    }
}

} // namespace

// Each workstation is a thread with a connection of its own.
class DbStocktakeConcurrency : public StocktakeDbTest {
protected:
    template <class Fn>
    auto workstation(Fn fn)
    {
        const ly::ConnectionParams p = params();
        return std::async(std::launch::async, [p, fn] {
            ly::Connection c;
            c.open(p);
            return fn(c);
        });
    }
    template <class A, class B>
    std::pair<BillOutcome, BillOutcome> race(A a, B b)
    {
        std::latch start(2);
        auto x = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return a(c);
        });
        auto y = workstation([&](ly::Connection &c) {
            start.arrive_and_wait();
            return b(c);
        });
        return {x.get(), y.get()};
    }
    auto posting(long long id)
    {
        return [this, id](ly::Connection &c) { return stOn(c).post(id); };
    }
};

TEST_F(DbStocktakeConcurrency, TwoPostsOfOneStocktakePostItOnce)
{
    const long long id = activeStocktake({{"M1", "A1", "", "23"}, {"M2", "A1", "B1", "15"}});
    const auto [a, b] = race(posting(id), posting(id));
    ASSERT_NE(bool(a), bool(b)) << a.message.toStdString() << " / " << b.message.toStdString();
    EXPECT_EQ((a ? b : a).message, ly::kStocktakeAlreadyPosted);
    EXPECT_EQ(stock("M1"), QStringLiteral("23"));
    EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("15"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE OperbillNum = ?"),
                            {st().load(id)->number})
                  .toInt(),
              2);
    expectDocumentsAddUp("after the race");
}

// The issue from the frozen warehouse is refused while the count holds it;
// one that comes after the posting finds the counted stock.
TEST_F(DbStocktakeConcurrency, ASalesIssueRacingThePostOfItsFrozenWarehouseNeverMovesTheCountedStock)
{
    const long long id = activeStocktake({{"M1", "A1", "", "12"}});
    ly::SellOutDraft d = draft();
    d.lines = {line("M1", "2")};
    const auto [posted, issued] = race(posting(id), [&](ly::Connection &c) {
        ly::SellOutDraft mine = d;
        return storeOn(c).save(mine);
    });
    ASSERT_TRUE(posted) << posted.message.toStdString();
    if (issued)
        EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    else {
        EXPECT_EQ(issued.message, ly::kWarehouseFrozenMessage);
        EXPECT_EQ(stock("M1"), QStringLiteral("12"));
    }
    expectDocumentsAddUp("after the race");
}

// An activation holds the warehouse row while an issue waits for it: once
// the activation commits, the issue reads the freeze and is refused.
TEST_F(DbStocktakeConcurrency, AnIssueWaitingForAnActivationIsRefusedOnceTheWarehouseIsFrozen)
{
    const long long id = savedStocktake({{"M1", "A1", "", "12"}});
    std::unique_ptr<ly::Connection> keeper = openSecond();
    std::future<BillOutcome> issued;
    {
        ly::Transaction t(*keeper);
        keeper->execute(QStringLiteral("UPDATE gy_warehouse SET freezeflag = 1 WHERE WhCode = '01'"));
        keeper->execute(QStringLiteral("UPDATE Kf_InventoryMain SET actstate = 1, investate = 'A' "
                                       "WHERE InventoryMainId = ?"),
                        {id});
        issued = workstation([&](ly::Connection &c) {
            ly::SellOutDraft mine = draft();
            mine.lines = {line("M1", "2")};
            return storeOn(c).save(mine);
        });
        waitForLockWaiters(conn(), 1);
        t.commit();
    }
    EXPECT_EQ(issued.get().message, ly::kWarehouseFrozenMessage);
    EXPECT_EQ(stock("M1"), QStringLiteral("20"));
    ASSERT_TRUE(st().post(id));
    EXPECT_EQ(stock("M1"), QStringLiteral("12"));
    expectDocumentsAddUp("after the post");
}

TEST_F(DbStocktakeConcurrency, AnUndoRacingAnIssueOfTheGainedBatchEndsInOneOfThem)
{
    const long long id = postedStocktake({{"M2", "A2", "B5", "4"}});
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "3", "A2", "B5")};
    const auto [undone, issued] = race([&](ly::Connection &c) { return stOn(c).undo(id); },
                                       [&](ly::Connection &c) {
                                           NoSourceDraft mine = issue;
                                           return nsStoreOn(c, ly::otherOutKind()).save(mine);
                                       });
    ASSERT_NE(bool(undone), bool(issued)) << undone.message.toStdString() << " / " << issued.message.toStdString();
    if (issued) {
        EXPECT_EQ(undone.message, ly::kStocktakeBatchIssued);
        EXPECT_EQ(stock("M2", "A2", "B5"), QStringLiteral("1"));
        EXPECT_EQ(st().load(id)->state(), StocktakeState::Posted);
    } else {
        EXPECT_TRUE(issued.message == QStringLiteral("(第 1 行分录)-此批号不存在!") ||
                    issued.message == QStringLiteral("您要出库的数量大于现存量,现存量为:0"))
            << issued.message.toStdString();
        EXPECT_EQ(stock("M2", "A2", "B5"), QStringLiteral("0"));
    }
    expectDocumentsAddUp("after the race");
}

// The post of a count with a gain and a loss numbers a receipt and an issue
// in one transaction; a new other issue numbers one. Queued at the issues'
// counter, which a third connection holds, the other issue first and the
// post behind it (the order that closed a cycle while the post held its id
// family and asked for the loss's number), both save once it is let go: no
// deadlock, every number its own.
TEST_F(DbStocktakeConcurrency, APostWithAGainAndALossAgainstANewOtherIssue)
{
    receipt({{"M3", "10", ""}}, QStringLiteral("02"));
    const long long id = activeStocktake({{"M1", "", "", "21"}, {"M3", "", "", "9"}}, "02");
    NoSourceDraft issue = nsDraft();
    issue.lines = {nsLine("M2", "1", "A1", "B1")};
    const long long deadlocks = deadlocksDetected(conn());
    std::unique_ptr<HeldRows> held = holdNumberCounters(conn(), {ly::kOtherOutBillCode});
    auto issued = onWorkstation(params(), [&](ly::Connection &c) {
        NoSourceDraft mine = issue;
        return nsStoreOn(c, ly::otherOutKind()).save(mine);
    });
    ASSERT_TRUE(waitForQueuedSessions(conn(), 1));
    auto posted = onWorkstation(params(), posting(id));
    ASSERT_TRUE(waitForQueuedSessions(conn(), 2));
    held->release();
    const BillOutcome i = issued.get(), p = posted.get();
    EXPECT_TRUE(i) << i.message.toStdString();
    EXPECT_TRUE(p) << p.message.toStdString();
    EXPECT_EQ(deadlocksDetected(conn()), deadlocks);
    const ly::RecordSet numbers = conn().query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT BillNum) FROM Gy_InOutMain "
                                                              "WHERE BillCode = ?"),
                                               {ly::kOtherOutBillCode});
    EXPECT_EQ(numbers.toInt64(0, 0), 2);
    EXPECT_EQ(numbers.toInt64(0, 1), 2);
    EXPECT_EQ(stock("M1", "", "", "02"), QStringLiteral("21"));
    EXPECT_EQ(stock("M3", "", "", "02"), QStringLiteral("9"));
    expectDocumentsAddUp("after both");
}

// Each action waits for another workstation's change of the same stocktake
// and then tells what the change left, as it tells it coming second: a post
// leaves the count posted, an undo leaves it unposted, a save that re-dates
// it leaves it in May, where a delete deletes it and an edit loaded before
// the change finds it changed.
TEST_F(DbStocktakeConcurrency, AnActionThatWaitedForAChangeTellsWhatTheChangeLeft)
{
    using Step = std::function<BillOutcome(ly::Connection &, long long id, const ly::StocktakeDraft &loaded)>;
    const Step post = [this](ly::Connection &c, long long id, const ly::StocktakeDraft &) { return stOn(c).post(id); };
    const Step undo = [this](ly::Connection &c, long long id, const ly::StocktakeDraft &) { return stOn(c).undo(id); };
    const Step remove = [this](ly::Connection &c, long long id, const ly::StocktakeDraft &) {
        return stOn(c).remove(id);
    };
    const Step activate = [this](ly::Connection &c, long long id, const ly::StocktakeDraft &) {
        return stOn(c).activate(id);
    };
    const Step redate = [this](ly::Connection &c, long long, const ly::StocktakeDraft &loaded) {
        ly::StocktakeDraft d = loaded;
        d.date = QDate(2024, 5, 10);
        return stOn(c).save(d);
    };
    const Step edit = [this](ly::Connection &c, long long, const ly::StocktakeDraft &loaded) {
        ly::StocktakeDraft d = loaded;
        d.remark = QStringLiteral("复盘");
        return stOn(c).save(d);
    };
    // Each count finds one less M1 in A1 than there is: its post writes a
    // loss document.
    using Make = std::function<long long(const QVector<Count> &)>;
    const Make saved = [this](const QVector<Count> &c) { return savedStocktake(c); };
    const Make active = [this](const QVector<Count> &c) { return activeStocktake(c); };
    const Make posted = [this](const QVector<Count> &c) { return postedStocktake(c); };
    const struct {
        const char *what;
        Make make;
        Step change, action;
        QString told;
        bool gone;
    } cases[] = {
        {"a delete waiting for the post", active, post, remove,
         QStringLiteral("该单据已记帐,不能修改或删除!"), false},
        {"an activation waiting for the post", active, post, activate,
         QStringLiteral("该单据已记帐,不能修改或删除!"), false},
        {"an undo waiting for an undo", posted, undo, undo,
         QStringLiteral("该盘点单尚未记帐,不能恢复!"), false},
        {"a delete waiting for a save into May", saved, redate, remove,
         QStringLiteral("done"), true},
        {"an edit waiting for a save into May", saved, redate, edit,
         QStringLiteral("该单据已被其他用户修改,请重新打开!"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray counted = QByteArray::number(stock("M1").toInt() - 1);
        const long long id = c.make({{"M1", "A1", "", counted.constData()}});
        const ly::StocktakeDraft loaded = *st().load(id);
        const BillOutcome o = afterWaitingFor(
            params(), conn(), [&](ly::Connection &k) { return c.change(k, id, loaded); },
            [&](ly::Connection &w) { return c.action(w, id, loaded); });
        EXPECT_EQ((o ? QStringLiteral("done") : o.message).toStdString(), c.told.toStdString());
        EXPECT_EQ(!header(id, "InventoryMainId").isValid(), c.gone);
        expectDocumentsAddUp(c.what);
    }
}

// An area deleted on another workstation while a stocktake counting goods
// found there is saved: the delete waits for the stocktake and finds its
// line, or the stocktake waits for the delete and is refused in the area
// cell's words.
TEST_F(DbStocktakeConcurrency, AnAreaDeletedWhileAStocktakeCountsInItNeverKeepsItsLines)
{
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A3")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区A3")},
                                                 {QStringLiteral("endflag"), 1}});
    const ly::StocktakeDraft found = counted({{"M1", "A2", "", "4"}});
    const auto saveInto = [this, found](ly::Connection &c, const QString &area) {
        ly::StocktakeDraft d = found;
        d.lines[0].area = area;
        return stOn(c).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("A2"), QStringLiteral("A3"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_InventorySub WHERE MArea = 'A3'")).toInt(), 0);
}
