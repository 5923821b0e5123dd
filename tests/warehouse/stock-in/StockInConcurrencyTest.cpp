#include "warehouse/stock-in/StockInFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "support/Waiting.h"

#include <future>
#include <latch>

using ly::BillOutcome;
using ly::StockInDraft;

namespace {

ly::Decimal dec(const char *text) { return *ly::Decimal::parse(QString::fromLatin1(text)); }

} // namespace

// Each workstation is a thread with a connection of its own.
class DbStockInConcurrency : public StockInDbTest {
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
};

TEST_F(DbStockInConcurrency, TwoReceiptsOfOneNoticeRemainderReceiveItOnce)
{
    const long long n = notice({{"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines[0].area = QStringLiteral("A1");
    const auto save = [&](ly::Connection &c) {
        StockInDraft mine = d;
        return inStoreOn(c).save(mine);
    };
    const auto [a, b] = race(save, save);
    ASSERT_NE(bool(a), bool(b)) << a.message.toStdString() << " / " << b.message.toStdString();
    EXPECT_EQ((a ? b : a).message, QStringLiteral("物料M1的入库数量超过收料通知单的未入库数量!"));
    EXPECT_EQ(received(n, 1), QStringLiteral("10"));
    EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    expectReceiptTotals("after the race");
}

TEST_F(DbStockInConcurrency, ADeleteRacingAnIssueOfItsBatchEndsInOneOfThemOnly)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M2", "10", "A1", "B1")};
    const long long id = inSaved(d);
    ly::SellOutDraft issue = draft();
    issue.lines = {line("M2", "4", "A1", "B1")};
    const auto [removed, issued] =
        race([&](ly::Connection &c) { return inStoreOn(c).remove(id); },
             [&](ly::Connection &c) {
                 ly::SellOutDraft mine = issue;
                 return storeOn(c).save(mine);
             });
    ASSERT_NE(bool(removed), bool(issued)) << removed.message.toStdString() << " / " << issued.message.toStdString();
    if (removed)
        EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("0"));
    else {
        EXPECT_EQ(removed.message, ly::kStockInBatchIssuedMessage);
        EXPECT_EQ(stock("M2", "A1", "B1"), QStringLiteral("6"));
    }
    expectReceiptTotals("after the race");
}

TEST_F(DbStockInConcurrency, AnEditRacingAnAuditNeverSavesOverTheAudit)
{
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "10")};
    const long long id = inSaved(d);
    std::optional<StockInDraft> loaded = inStore().load(id);
    ASSERT_TRUE(loaded);
    loaded->lines[0].quantity = dec("7");
    const auto [saved, audited] = race(
        [&](ly::Connection &c) {
            StockInDraft mine = *loaded;
            return inStoreOn(c).save(mine);
        },
        [&](ly::Connection &c) { return inStoreOn(c).audit(id); });
    ASSERT_TRUE(audited) << audited.message.toStdString();
    // Either the save went first and the audit stamped the saved receipt, or
    // the audit went first and the save was refused.
    if (saved)
        EXPECT_EQ(stock("M1"), QStringLiteral("7"));
    else {
        EXPECT_EQ(saved.message, QStringLiteral("该单据已审核确认,不能修改或删除!"));
        EXPECT_EQ(stock("M1"), QStringLiteral("10"));
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT KFChecker FROM Gy_InOutMain WHERE InOutMainID = ?"), {id}).toString(),
              QStringLiteral("张仓管"));
    expectReceiptTotals("after the race");
}

// The notice's unaudit and a receipt's save lock the same notice row: one of
// them waits for the other and then finds its guard.
TEST_F(DbStockInConcurrency, ANoticeUnauditRacingAReceiptSaveEndsInOneOfThemOnly)
{
    const long long n = notice({{"M1", "10"}});
    StockInDraft d = inDraft();
    ASSERT_TRUE(inStore().fillFromNotice(n, d));
    d.lines[0].area = QStringLiteral("A1");
    ly::ReceiptNoticeContext nctx;
    nctx.operatorCode = QStringLiteral("001");
    nctx.operatorName = QStringLiteral("张仓管");
    const auto [saved, unaudited] = race(
        [&](ly::Connection &c) {
            StockInDraft mine = d;
            return inStoreOn(c).save(mine);
        },
        [&](ly::Connection &c) { return ly::ReceiptNoticeStore(c, nctx, ly::receiptNoticeKind()).unaudit(n); });
    ASSERT_NE(bool(saved), bool(unaudited)) << saved.message.toStdString() << " / " << unaudited.message.toStdString();
    if (saved) {
        EXPECT_EQ(unaudited.message, QStringLiteral("此收料通知单已被库存系统使用，不能弃审!"));
        EXPECT_EQ(received(n, 1), QStringLiteral("10"));
    } else {
        EXPECT_EQ(saved.message, ly::kStockInNoticeNotOpenMessage);
        EXPECT_EQ(received(n, 1), QStringLiteral("0"));
        EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    }
}

namespace {

// Waits (PostgreSQL only, which shows it) until `count` sessions of the
// account set wait for a lock; the outcome is the same however long they
// take to get there.
void waitForLockWaiters(ly::Connection &c, int count)
{
    if (c.dialect().isPostgres()) {
        EXPECT_TRUE(waitUntil([&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                           "AND wait_event_type = 'Lock' AND wait_event IN ('transactionid', 'tuple')"))
                       .toInt() >= count;
        }));
    }
}

} // namespace

// Another workstation changes the notice and holds its lock while a receipt
// saved from it waits; once it commits, the receipt finds the change under
// its own lock and posts nothing.
TEST_F(DbStockInConcurrency, ANoticeChangedWhileTheReceiptWaitsIsCheckedAgainUnderTheLock)
{
    struct Case {
        const char *what;
        QStringList statements; // on the notice "?"
        QString message;
    };
    const QVector<Case> cases{
        {"unaudited",
         {QStringLiteral("UPDATE Cg_PurReciptMain SET Checker = '', RowVer = RowVer + 1 WHERE PurReciptMainID = ?")},
         ly::kStockInNoticeNotOpenMessage},
        {"its line given another material",
         {QStringLiteral("UPDATE Cg_PurReciptMain SET RowVer = RowVer + 1 WHERE PurReciptMainID = ?"),
          QStringLiteral("UPDATE Cg_PurReciptSub SET MNumber = 'M3' WHERE PurReciptMainID = ? AND PurReciptSubID = 1")},
         QStringLiteral("(第 1 行分录)-此物料不在所选收料通知单中!")},
        {"its lines renumbered",
         {QStringLiteral("UPDATE Cg_PurReciptMain SET RowVer = RowVer + 1 WHERE PurReciptMainID = ?"),
          QStringLiteral("UPDATE Cg_PurReciptSub SET MNumber = CASE PurReciptSubID WHEN 1 THEN 'M3' ELSE 'M1' END "
                         "WHERE PurReciptMainID = ?")},
         QStringLiteral("(第 1 行分录)-此物料不在所选收料通知单中!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const long long n = notice({{"M1", "10"}, {"M3", "10"}});
        StockInDraft d = inDraft();
        ASSERT_TRUE(inStore().fillFromNotice(n, d));
        d.lines = {d.lines[0]};
        d.lines[0].area = QStringLiteral("A1");
        std::future<BillOutcome> saved;
        {
            const auto holder = openSecond();
            ly::Transaction hold(*holder);
            for (const QString &sql : c.statements)
                holder->execute(sql, {n});
            saved = workstation([&, d](ly::Connection &cn) {
                StockInDraft mine = d;
                return inStoreOn(cn).save(mine);
            });
            waitForLockWaiters(conn(), 1);
            hold.commit();
        }
        const BillOutcome o = saved.get();
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(received(n, 1), QStringLiteral("0"));
        EXPECT_EQ(received(n, 2), QStringLiteral("0"));
        EXPECT_EQ(stock("M1"), QStringLiteral("0"));
        EXPECT_EQ(stock("M3"), QStringLiteral("0"));
    }
}

// Two stored receipts of different warehouses with the same materials in
// opposite line orders, saved again at once (an edit takes no new number or
// id, so nothing else queues them): both wait for a third workstation that
// holds M1's total, and once it lets go neither deadlocks on the other.
TEST_F(DbStockInConcurrency, OppositeLineOrdersInTwoWarehousesQueueInsteadOfDeadlocking)
{
    StockInDraft first = inDraft();
    first.lines = {inLine("M1", "2"), inLine("M3", "3")};
    inSaved(first);
    StockInDraft second = inDraft();
    second.warehouse = QStringLiteral("02");
    second.lines = {inLine("M3", "5", ""), inLine("M1", "7", "")};
    inSaved(second);
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        std::future<BillOutcome> a, b;
        const auto resave = [this](long long id) {
            return workstation([this, id](ly::Connection &c) {
                std::optional<StockInDraft> d = inStoreOn(c).load(id);
                for (ly::StockInLine &l : d->lines)
                    l.quantity = l.quantity + ly::Decimal(1);
                return inStoreOn(c).save(*d);
            });
        };
        {
            const auto holder = openSecond();
            ly::Transaction hold(*holder);
            holder->execute(QStringLiteral("UPDATE gy_material SET NowStorage = NowStorage WHERE MNumber = 'M1'"));
            a = resave(first.id);
            b = resave(second.id);
            waitForLockWaiters(conn(), 2);
            hold.commit();
        }
        const BillOutcome x = a.get(), y = b.get();
        EXPECT_TRUE(x) << x.message.toStdString();
        EXPECT_TRUE(y) << y.message.toStdString();
    }
    EXPECT_EQ(nowStorage("M1"), QStringLiteral("17"));
    EXPECT_EQ(nowStorage("M3"), QStringLiteral("16"));
    EXPECT_EQ(stock("M1", "", "", "02"), QStringLiteral("11"));
    expectReceiptTotals("after the rounds");
}

// The warehouse closes the receipt's period while the receipt waits for it:
// the save checks the period again under its lock and posts nothing.
TEST_F(DbStockInConcurrency, AWarehouseClosedWhileTheReceiptWaitsRefusesItInsideTheTransaction)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = 2024 AND Period <= 3"));
    StockInDraft d = inDraft();
    d.lines = {inLine("M1", "1")};
    std::future<BillOutcome> saved;
    {
        const auto holder = openSecond();
        ly::Transaction hold(*holder);
        holder->execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 WHERE WhCode = '01'"));
        saved = workstation([this, d](ly::Connection &c) {
            StockInDraft mine = d;
            return inStoreOn(c).save(mine);
        });
        waitForLockWaiters(conn(), 1);
        hold.commit();
    }
    EXPECT_EQ(saved.get().message, QStringLiteral("本仓库在所选会计期间已经结帐,不能再填制单据!"));
    EXPECT_EQ(stock("M1"), QStringLiteral("0"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InOutMain WHERE BillCode = '1201'")).toInt(), 0);
}

// An area deleted on another workstation while a purchase receipt is saved
// into it: the delete waits for the receipt and finds it, or the receipt
// waits for the delete and is refused in the area cell's words.
TEST_F(DbStockInConcurrency, AnAreaDeletedWhileAReceiptIsSavedIntoItNeverKeepsItsLines)
{
    conn().insertRow(QStringLiteral("KF_MArea"), {{QStringLiteral("WhCode"), QStringLiteral("01")},
                                                 {QStringLiteral("MArea"), QStringLiteral("A3")},
                                                 {QStringLiteral("MAreaName"), QStringLiteral("货区A3")},
                                                 {QStringLiteral("endflag"), 1}});
    const auto saveInto = [this](ly::Connection &c, const QString &area) {
        StockInDraft d = inDraft();
        d.lines = {inLine("M1", "5")};
        d.lines[0].area = area;
        return inStoreOn(c).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("A2"), QStringLiteral("A3"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 行分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(stock("M1", "A2"), QStringLiteral("5"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_InoutSub WHERE MArea = 'A3'")).toInt(), 0);
}
