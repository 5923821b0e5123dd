#include "core/PeriodGuard.h"

#include "core/MonthCloseRules.h"
#include "core/PeriodChecks.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

} // namespace

// Two years of calendar whose periods begin six days before their month, and
// warehouse 01 of the demo-less account set.
class DbPeriodGuard : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
        for (int year : {2004, 2005})
            for (int p = 1; p <= 12; ++p)
                conn().insertRow(QStringLiteral("gy_kjrlb"),
                                 {{"KjYear", year}, {"Period", p}, {"qsrq", QDate(year, p, 1).addDays(-6)},
                                  {"zzrq", QDate(year, p, 1).addMonths(1).addDays(-7)}});
    }
    void close(const char *flag, int year, int period)
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET %1 = 1 WHERE KjYear = ? AND Period = ?").arg(QLatin1String(flag)),
                       {year, period});
    }
    QString guarded(const std::function<BillOutcome(Connection &)> &guard)
    {
        Transaction t(conn());
        const BillOutcome o = guard(conn());
        return o ? QStringLiteral("open") : o.message;
    }
};

TEST_F(DbPeriodGuard, EachModuleRefusesItsOwnClosedPeriodWithItsMessage)
{
    close("kfjzbz", 2004, 3);
    close("xsjzbz", 2004, 4);
    close("cgjzbz", 2004, 5);
    const QDate inMarch(2004, 3, 10), inApril(2004, 4, 10), inMay(2004, 5, 10);
    struct Case {
        const char *what;
        std::function<BillOutcome(Connection &)> guard;
        QString told;
    };
    const QString stockClosed = kStockPeriodClosedMessage;
    const Case cases[] = {
        {"stock, closed", [&](Connection &c) { return guardStockPeriod(c, inMarch); }, stockClosed},
        {"stock, by period", [&](Connection &c) { return guardStockPeriod(c, 2004, 3); }, stockClosed},
        {"stock, sales closed only", [&](Connection &c) { return guardStockPeriod(c, inApril); }, "open"},
        {"stock, no period of the year", [&](Connection &c) { return guardStockPeriod(c, QDate(2006, 1, 5)); },
         QStringLiteral("所选年度不正确!")},
        {"stock, edge of the period", [&](Connection &c) { return guardStockPeriod(c, QDate(2004, 3, 26)); }, "open"},
        {"sales, closed", [&](Connection &c) { return guardSalesPeriod(c, inApril); },
         QStringLiteral("当前单据日期所在的会计期间已经结帐!")},
        {"sales, by period", [&](Connection &c) { return guardSalesPeriod(c, 2004, 4); },
         QStringLiteral("当前单据日期所在的会计期间已经结帐!")},
        {"sales, stock closed only", [&](Connection &c) { return guardSalesPeriod(c, inMarch); }, "open"},
        {"sales, no period", [&](Connection &c) { return guardSalesPeriod(c, QDate(2007, 1, 5)); },
         QStringLiteral("当前单据日期的会计年没有设置!")},
        {"purchase, closed", [&](Connection &c) { return guardPurchasePeriod(c, inMay, QStringLiteral("开票日期")); },
         QStringLiteral("开票日期所在的会计期间已经结帐!")},
        {"purchase, by period",
         [&](Connection &c) { return guardPurchasePeriod(c, 2004, 5, QStringLiteral("收料日期")); },
         QStringLiteral("收料日期所在的会计期间已经结帐!")},
        {"purchase, no period", [&](Connection &c) { return guardPurchasePeriod(c, QDate(2007, 1, 5), "x"); },
         "open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(guarded(c.guard)), s(c.told)) << c.what;
}

TEST_F(DbPeriodGuard, TheDatesPeriodIsFoundWithItsFlag)
{
    close("xsjzbz", 2004, 3);
    Transaction t(conn());
    const LockedPeriod p = lockPeriodOfDate(conn(), CloseModule::Sales, QDate(2004, 2, 24));
    EXPECT_TRUE(p.found);
    EXPECT_EQ(p.year, 2004);
    EXPECT_EQ(p.period, 3);
    EXPECT_TRUE(p.closed);
    EXPECT_FALSE(lockPeriodOfDate(conn(), CloseModule::Sales, QDate()).found);
    const LockedPeriod q = lockPeriod(conn(), CloseModule::Stock, 2005, 12);
    EXPECT_TRUE(q.isOpen());
}

// A close locks the whole calendar for update; an action holding its
// period's row share-locked makes the close wait, and a close under way
// makes the action wait: neither passes the other.
TEST_F(DbPeriodGuard, AnActionAndACloseNeverPassEachOther)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite's writing transactions hold the whole file";
    const auto closer = openImpatient();
    {
        Transaction action(conn());
        ASSERT_TRUE(guardSalesPeriod(conn(), QDate(2004, 4, 10)));
        Transaction close(*closer);
        EXPECT_EQ(failureOf([&] { lockCalendar(*closer); }), DbError::Busy);
    }
    const auto actor = openImpatient();
    Transaction close(conn());
    lockCalendar(conn());
    Transaction action(*actor);
    EXPECT_EQ(failureOf([&] { guardPurchasePeriod(*actor, QDate(2004, 4, 10), "x"); }), DbError::Busy);
}

// A stored warehouse document is guarded by its stored period, or by its
// date when it was kept without one; with neither it belongs to no period.
TEST_F(DbPeriodGuard, AStoredStockDocumentIsGuardedByItsPeriodOrElseItsDate)
{
    close("kfjzbz", 2004, 3);
    const QString closed = kStockPeriodClosedMessage;
    EXPECT_EQ(s(guarded([](Connection &c) { return guardStoredStockPeriod(c, 2004, 3, QDate(2004, 4, 10)); })), s(closed));
    EXPECT_EQ(s(guarded([](Connection &c) { return guardStoredStockPeriod(c, 0, 0, QDate(2004, 3, 10)); })), s(closed));
    EXPECT_EQ(s(guarded([](Connection &c) { return guardStoredStockPeriod(c, 0, 0, QDate(2004, 4, 10)); })), "open");
    EXPECT_EQ(s(guarded([](Connection &c) { return guardStoredStockPeriod(c, 0, 0, QDate()); })), "open");
}

// The stock starts in its first period marked BeginFlag 1: a stock period
// before it, of its year or an earlier one, is refused as a closed one, by
// date and by period, and the window's check finds it so too; from it on the
// stock is open, and so is every period while no row is marked. The other
// modules know no such start.
TEST_F(DbPeriodGuard, AStockPeriodBeforeTheStartIsRefusedAsAClosedOne)
{
    const QString closed = kStockPeriodClosedMessage;
    EXPECT_EQ(s(guarded([](Connection &c) { return guardStockPeriod(c, 2004, 1); })), "open") << "no start";
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET BeginFlag = 1 WHERE KjYear = 2005 AND Period IN (3, 7)"));
    struct Case {
        const char *what;
        std::function<BillOutcome(Connection &)> guard;
        QString told;
    };
    const Case cases[] = {
        {"the year before", [](Connection &c) { return guardStockPeriod(c, 2004, 12); }, closed},
        {"the period before", [](Connection &c) { return guardStockPeriod(c, 2005, 2); }, closed},
        {"a day of the period before", [](Connection &c) { return guardStockPeriod(c, QDate(2005, 2, 22)); }, closed},
        {"a stored one", [](Connection &c) { return guardStoredStockPeriod(c, 0, 0, QDate(2005, 1, 10)); }, closed},
        {"the first day of the start", [](Connection &c) { return guardStockPeriod(c, QDate(2005, 2, 23)); }, "open"},
        {"the start", [](Connection &c) { return guardStockPeriod(c, 2005, 3); }, "open"},
        {"between two marks", [](Connection &c) { return guardStockPeriod(c, 2005, 5); }, "open"},
        {"sales", [](Connection &c) { return guardSalesPeriod(c, 2004, 12); }, "open"},
        {"purchase", [](Connection &c) { return guardPurchasePeriod(c, QDate(2005, 1, 10), "x"); }, "open"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(guarded(c.guard)), s(c.told)) << c.what;
    EXPECT_TRUE(stockPeriodBeforeStart(conn(), 2004, 12));
    EXPECT_FALSE(stockPeriodBeforeStart(conn(), 2005, 3));
    Transaction t(conn());
    const LockedPeriod p = lockPeriod(conn(), CloseModule::Stock, 2005, 2);
    EXPECT_TRUE(p.found && p.beforeStart && !p.closed);
    EXPECT_FALSE(p.isOpen());
}
