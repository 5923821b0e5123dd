#include "warehouse/opening/OpeningStockFixture.h"

#include "db/Connection.h"
#include "support/AreaDeleteRace.h"
#include "support/Waiting.h"

#include <future>
#include <mutex>
#include <set>

using ly::BillOutcome;
using ly::OpeningStockDraft;

class DbOpeningStockConcurrency : public OpeningStockDbTest {};

// Two workstations entering new bills at the same moment get two numbers
// and two ids, and both bills are stored whole.
TEST_F(DbOpeningStockConcurrency, TwoNewBillsAtOnceGetTwoNumbers)
{
    std::mutex m;
    std::set<QString> numbers;
    std::set<long long> ids;
    const QStringList failures = runOnWorkstations(params(), 2, [&](ly::Connection &c, int workstation) {
        OpeningStockDraft d = bill(workstation == 0 ? "01" : "02");
        d.lines = {line("M1", "3", workstation == 0 ? "A1" : ""), line("M2", "4", workstation == 0 ? "A2" : "", "B1")};
        const BillOutcome o = storeOn(c).save(d);
        if (!o)
            throw std::runtime_error(o.message.toStdString());
        std::lock_guard lock(m);
        numbers.insert(d.number);
        ids.insert(d.id);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u' ').toStdString();
    EXPECT_EQ(numbers.size(), 2u);
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartSub")).toInt(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KF_Batch WHERE isqc = 0")).toInt(), 2);
}

// A close of the warehouse's opening holds its row while a save comes: the
// save waits for it and then finds the warehouse closed, and writes nothing.
TEST_F(DbOpeningStockConcurrency, ASaveRacingTheWarehouseCloseFindsItClosed)
{
    OpeningStockDraft d = bill();
    d.lines = {line("M1", "5")};
    const long long id = saved(d);

    std::unique_ptr<ly::Connection> closer = openSecond();
    closer->beginTrans();
    ASSERT_EQ(closer->execute(QStringLiteral("UPDATE gy_warehouse SET EndDealFlagWh = 1 "
                                             "WHERE WhCode = ? AND EndDealFlagWh = 0"),
                              {QStringLiteral("01")}),
              1);
    const ly::ConnectionParams p = params();
    const ly::WarehouseContext ctx = context();
    auto saving = std::async(std::launch::async, [p, ctx, id] {
        ly::Connection c;
        c.open(p);
        ly::OpeningStockStore s(c, ctx);
        OpeningStockDraft edit = *s.load(id);
        edit.lines[0].quantity = ly::Decimal(8);
        return s.save(edit);
    });
    if (isPostgres()) { // the save is queued behind the close before it commits
        EXPECT_TRUE(waitUntil([&] {
            return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                "AND wait_event_type = 'Lock'"))
                       .toInt() >= 1;
        }));
    }
    closer->commitTrans();
    const BillOutcome o = saving.get();
    EXPECT_EQ(o.message, ly::kOpeningStockWarehouseClosedMessage);
    EXPECT_EQ(storedLines(id), QStringList{"1|M1|A1||5|2|10|"});
}

// A bill another workstation holds, or a lost connection, is told by the
// documents' shared messages, whichever action meets it.
TEST_F(DbOpeningStockConcurrency, AHeldBillAndALostConnectionAreToldByTheSharedMessages)
{
    OpeningStockDraft d = bill();
    d.lines = {line("M1", "5")};
    const long long id = saved(d);
    const ly::WarehouseContext ctx = context();
    expectSharedFailureMessages(QStringLiteral("Kf_StartMain"), QStringLiteral("StartMainId"), id, {
        {"edit",
         [&](ly::Connection &c) {
             OpeningStockDraft mine = d;
             return ly::OpeningStockStore(c, ctx).save(mine).message;
         }},
        {"delete", [&](ly::Connection &c) { return ly::OpeningStockStore(c, ctx).remove(id).message; }},
    });
    EXPECT_EQ(storedLines(id), QStringList{"1|M1|A1||5|2|10|"});
}

// An area deleted on another workstation while an opening stock bill is
// saved into it: the delete waits for the bill and finds it, or the bill
// waits for the delete and is refused in the area cell's words.
TEST_F(DbOpeningStockConcurrency, AnAreaDeletedWhileABillIsSavedIntoItNeverKeepsItsLines)
{
    const auto saveInto = [this](ly::Connection &c, const QString &area) {
        OpeningStockDraft d = bill();
        d.lines = {line("M1", "5")};
        d.lines[0].area = area;
        return storeOn(c).save(d);
    };
    const BillOutcome o = saveAgainstAreaDelete(params(), conn(), saveInto, QStringLiteral("A1"), QStringLiteral("A2"));
    EXPECT_EQ(o.message, QStringLiteral("(第 1 条单据分录)-此货区不存在或不属于本仓库或不是末级货区!"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Kf_StartSub WHERE MArea = 'A2'")).toInt(), 0);
}
