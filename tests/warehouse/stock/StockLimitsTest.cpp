/*
 * Checks the stock query and the saving of stock limits against rows inserted anew for each test.
 * The save tests take a row from queryStockRows(), change a copy of its limits and hand
 * saveStockLimits() both the limits as read and the new ones. The limits as read decide the
 * answer: Saved, Changed or Gone. stored() then reads the table directly, so a result is not
 * judged by the query under test.
 */
#include "warehouse/stock/StockLimits.h"

#include "db/Connection.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {
// Dereferences the parse result without a check, so the text has to be a valid decimal.
Decimal d(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }
} // namespace

// Two warehouses, two materials and their stock rows with stored limits.
class DbStockLimits : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char *wh : {"01", "02"})
            conn().insertRow(QStringLiteral("gy_warehouse"),
                             {{"WhCode", wh}, {"WhName", QStringLiteral("仓库") + QString::fromLatin1(wh)}});
        for (const char *m : {"M1", "M10"})
            conn().insertRow(QStringLiteral("gy_material"), {{"MNumber", m}, {"MName", m}});
        stock("01", "M1", "", "5", "100", "10", "20");
        stock("01", "M10", "B1", "0", "0", "0", "0");
        stock("02", "M1", "", "7", "0", "0", "0");
    }
    void stock(const char *wh, const char *m, const char *batch, const char *end, const char *high, const char *low,
               const char *safe)
    {
        conn().insertRow(QStringLiteral("Kf_NowQuan"), {{"WhCode", wh}, {"MNumber", m}, {"MArea", ""},
                                                        {"BatchNum", batch}, {"EndQuan", end}, {"HighQuan", high},
                                                        {"LowQuan", low}, {"SafeQuan", safe}});
    }
    StockLimits stored(const char *wh, const char *m, const char *batch = "")
    {
        // MArea can stay out of the condition because stock() writes it empty in each row.
        const RecordSet rs = conn().query(QStringLiteral("SELECT HighQuan, LowQuan, SafeQuan FROM Kf_NowQuan WHERE "
                                                         "WhCode = ? AND MNumber = ? AND BatchNum = ?"),
                                          {wh, m, batch});
        return {rs.dec(u"HighQuan"), rs.dec(u"LowQuan"), rs.dec(u"SafeQuan")};
    }
};

TEST_F(DbStockLimits, QueryShowsEveryWarehouseWithStoredLimitsAndMatchesTheMaterialExactly)
{
    // Two empty filters return all the stock. The expected order puts material before warehouse:
    // 01/M1, 02/M1, then 01/M10 with batch B1.
    const QVector<StockQueryRow> all = queryStockRows(conn(), {}, {});
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].key.material, "M1");
    EXPECT_EQ(all[0].whName, "仓库01");
    EXPECT_EQ(all[0].limits, (StockLimits{d("100"), d("10"), d("20")}));
    EXPECT_EQ(all[2].key.material, "M10");
    EXPECT_EQ(all[2].key.batch, "B1");

    EXPECT_EQ(queryStockRows(conn(), {}, QStringLiteral("M1")).size(), 2); // not M10
    EXPECT_EQ(queryStockRows(conn(), QStringLiteral("02"), {}).size(), 1);
}

TEST_F(DbStockLimits, OneTypedLimitLeavesTheOthersAndAPostingMeanwhileIsNoConflict)
{
    const StockQueryRow row = queryStockRows(conn(), QStringLiteral("01"), QStringLiteral("M1")).first();
    // A document moves the stock between the query and the save.
    conn().execute(QStringLiteral("UPDATE Kf_NowQuan SET EndQuan = EndQuan + 3 WHERE WhCode = '01' AND MNumber = 'M1'"));
    StockLimits typed = row.limits;
    typed.high = d("150");
    // EndQuan went from 5 to 8 since the query. The save still has to succeed, because only the
    // limits are compared with what was read.
    EXPECT_EQ(saveStockLimits(conn(), row.key, row.limits, typed), LimitSaveResult::Saved);
    EXPECT_EQ(stored("01", "M1"), (StockLimits{d("150"), d("10"), d("20")}));
}

TEST_F(DbStockLimits, AnotherUsersEditIsToldAndADeletedRowIsSkipped)
{
    const StockQueryRow row = queryStockRows(conn(), QStringLiteral("01"), QStringLiteral("M1")).first();
    std::unique_ptr<Connection> other = openSecond();
    StockLimits theirs = row.limits;
    theirs.low = d("12");
    EXPECT_EQ(saveStockLimits(*other, row.key, row.limits, theirs), LimitSaveResult::Saved);

    StockLimits mine = row.limits;
    mine.safe = d("30");
    // This change touches only SafeQuan, but it was read with LowQuan 10 and the row now holds 12.
    // One differing limit is enough for Changed, and nothing is written.
    EXPECT_EQ(saveStockLimits(conn(), row.key, row.limits, mine), LimitSaveResult::Changed);
    EXPECT_EQ(stored("01", "M1"), (StockLimits{d("100"), d("12"), d("20")}));
    EXPECT_EQ(stockRowChangedMessage(), "该库存记录已被其他用户修改,请重新查询!");

    conn().execute(QStringLiteral("DELETE FROM Kf_NowQuan WHERE WhCode = '01' AND MNumber = 'M1'"));
    // Passing theirs as the limits read matches what the row last held, so the answer comes from
    // the absent row and not from a difference in limits.
    EXPECT_EQ(saveStockLimits(conn(), row.key, theirs, mine), LimitSaveResult::Gone);
}

TEST_F(DbStockLimits, TheStockRebuildKeepsEveryLimit)
{
    ASSERT_NO_THROW(conn().callProc(QStringLiteral("KF_SP_ModiNowQuan")));
    EXPECT_EQ(stored("01", "M1"), (StockLimits{d("100"), d("10"), d("20")}));
}
