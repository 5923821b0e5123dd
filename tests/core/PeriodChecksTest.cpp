#include "core/PeriodChecks.h"

#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <gtest/gtest.h>

using namespace ly;

namespace {

std::string s(const QString &t) { return t.toStdString(); }

const QString kNoStockYear = QStringLiteral("所选年度不正确!");
const QString kStockClosed = QStringLiteral("所选会计期间已经结帐,不能再填制单据!");
const QString kNoSalesYear = QStringLiteral("当前单据日期的会计年没有设置!");
const QString kSalesClosed = QStringLiteral("当前单据日期所在的会计期间已经结帐!");

} // namespace

// A calendar of 2004 and 2005 whose periods begin six days before their
// month, so that period edges are not month edges (2004/3 runs from
// 2004-02-24 to 2004-03-25).
class DbPeriodChecks : public DbTest {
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
    void closeStock(int year, int period)
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1 WHERE KjYear = ? AND Period = ?"), {year, period});
    }
    void closeSales(int year, int period)
    {
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1 WHERE KjYear = ? AND Period = ?"), {year, period});
    }
};

TEST_F(DbPeriodChecks, StockPeriodAtTheEdgesOfAClosedPeriod)
{
    closeStock(2004, 3); // 2004-02-24 .. 2004-03-25
    conn().execute(QStringLiteral("DELETE FROM gy_kjrlb WHERE KjYear = 2005"));
    struct Case {
        QDate date;
        const char *message; // nullptr: accepted
        int year, period;
    };
    const Case cases[] = {
        {QDate(2004, 2, 23), nullptr, 2004, 2},
        {QDate(2004, 2, 24), "所选会计期间已经结帐,不能再填制单据!", 0, 0},
        {QDate(2004, 3, 25), "所选会计期间已经结帐,不能再填制单据!", 0, 0},
        {QDate(2004, 3, 26), nullptr, 2004, 4},
        {QDate(2005, 3, 7), "所选年度不正确!", 0, 0},      // the calendar holds 2004 only
        {QDate(2004, 12, 28), "所选年度不正确!", 0, 0},    // after the last period of 2004
        {QDate(), "所选年度不正确!", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.date.toString(Qt::ISODate)));
        ScriptedResponder ui;
        if (c.message)
            ui.answer(ResultOk);
        const PeriodResult r = CheckStockPeriod(conn(), c.date);
        EXPECT_EQ(r.isOpen(), c.message == nullptr);
        EXPECT_EQ(r.year, c.year);
        EXPECT_EQ(r.period, c.period);
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1);
            EXPECT_EQ(s(ui.messages().first().text), c.message);
            EXPECT_EQ(ui.messages().first().icon, IconStop);
        } else {
            EXPECT_TRUE(ui.messages().isEmpty());
        }
    }
}

// Only the sales flag counts for sales documents, and the period may belong
// to the year before the date's.
TEST_F(DbPeriodChecks, SalesPeriod)
{
    closeStock(2005, 3);
    closeSales(2005, 2);
    ScriptedResponder ui;
    PeriodResult r = CheckSalesPeriod(conn(), parseDocumentDate(QStringLiteral("2005-3-7")));
    EXPECT_TRUE(r.isOpen());
    EXPECT_EQ(r.year, 2005);
    EXPECT_EQ(r.period, 3);

    r = CheckSalesPeriod(conn(), QDate(2004, 12, 27)); // 2005's first period starts 2004-12-26
    EXPECT_TRUE(r.isOpen());
    EXPECT_EQ(r.year, 2005);
    EXPECT_EQ(r.period, 1);
    EXPECT_TRUE(ui.messages().isEmpty());

    ui.answer(ResultOk, 3);
    EXPECT_FALSE(CheckSalesPeriod(conn(), QDate(2005, 2, 20)).isOpen());
    EXPECT_FALSE(CheckSalesPeriod(conn(), QDate(2005, 12, 31)).isOpen());
    EXPECT_FALSE(CheckSalesPeriod(conn(), QDate(2003, 1, 1)).isOpen());
    EXPECT_EQ(ui.texts(), (QStringList{kSalesClosed, kNoSalesYear, kNoSalesYear}));
}

TEST_F(DbPeriodChecks, LoginPeriodIsTheFirstOpenWarehousePeriod)
{
    for (int p = 1; p <= 12; ++p)
        closeStock(2004, p);
    for (int p = 1; p <= 3; ++p)
        closeStock(2005, p);

    ScriptedResponder ui;
    ui.answer(ResultOk);
    EXPECT_FALSE(CheckLoginPeriod(conn(), 2005, 3));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(s(ui.messages().first().text), "登录日期不在当前会计期间(2005-4)!");
    EXPECT_EQ(ui.messages().first().icon, IconInformation);

    EXPECT_TRUE(CheckLoginPeriod(conn(), 2005, 4));
    EXPECT_EQ(ui.messages().size(), 1);

    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 1"));
    EXPECT_FALSE(CheckLoginPeriod(conn(), 2005, 4));
    EXPECT_EQ(ui.messages().size(), 1); // every period closed: no message
}

// A warehouse's closing mark stands for the period right after the last
// closed one, across a year's end and over a period left open before it.
TEST_F(DbPeriodChecks, AClosedWarehouseRefusesThePeriodAfterTheLastClosedOne)
{
    conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W1"}, {"WhName", "一号库"}, {"EndDealFlagWh", 1}});
    conn().insertRow(QStringLiteral("gy_warehouse"), {{"WhCode", "W2"}, {"WhName", "二号库"}, {"EndDealFlagWh", 0}});
    struct Case {
        const char *what;
        QList<std::pair<int, int>> closed;
        std::pair<int, int> refused; // the one period W1 refuses
    };
    const Case cases[] = {
        {"nothing closed yet", {}, {2004, 1}},
        {"periods 1 to 3 closed", {{2004, 1}, {2004, 2}, {2004, 3}}, {2004, 4}},
        {"the year's last period closed", {{2004, 11}, {2004, 12}}, {2005, 1}},
        {"a period left open before the last closed one", {{2004, 5}}, {2004, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        conn().execute(QStringLiteral("UPDATE gy_kjrlb SET kfjzbz = 0"));
        for (const auto &[year, period] : c.closed)
            closeStock(year, period);
        for (int year : {2004, 2005})
            for (int p = 1; p <= 12; ++p) {
                const bool refused = std::pair{year, p} == c.refused;
                EXPECT_EQ(WarehouseClosedInPeriod(conn(), QStringLiteral("W1 "), year, p), refused) << year << "/" << p;
                EXPECT_FALSE(WarehouseClosedInPeriod(conn(), QStringLiteral("W2"), year, p));
                EXPECT_FALSE(WarehouseClosedInPeriod(conn(), QStringLiteral("W9"), year, p));
            }
    }
}

// A document's date is read as its field's or cell's check read it: the
// same forms, a two-digit year too, and nothing after the day.
TEST(PeriodDates, DateFieldTexts)
{
    EXPECT_EQ(parseDocumentDate(QStringLiteral("2005-3-7")), QDate(2005, 3, 7));
    EXPECT_EQ(parseDocumentDate(QStringLiteral(" 2005/03/07 ")), QDate(2005, 3, 7));
    EXPECT_EQ(parseDocumentDate(QStringLiteral("\u30002005.3.7\t")), QDate(2005, 3, 7));
    EXPECT_EQ(parseDocumentDate(QStringLiteral("05-3-7")), QDate(2005, 3, 7));
    EXPECT_FALSE(parseDocumentDate(QStringLiteral("2005-02-30")).isValid());
    EXPECT_FALSE(parseDocumentDate(QStringLiteral("2005-03-07 10:30")).isValid());
    EXPECT_FALSE(parseDocumentDate(QString()).isValid());
}

// Purchasing: the closed period is told before the year, a later year with a
// period is accepted, and the messages name the document's date.
TEST_F(DbPeriodChecks, PurchasePeriod)
{
    conn().execute(QStringLiteral("UPDATE gy_kjrlb SET cgjzbz = 1 WHERE KjYear = 2004 AND Period = 3"));
    closeStock(2004, 4);
    struct Case {
        QDate date;
        const char *message; // nullptr: accepted
        int year, period;
    };
    const Case cases[] = {
        {QDate(2004, 3, 26), nullptr, 2004, 4},                 // the warehouse flag does not count
        {QDate(2005, 6, 1), nullptr, 2005, 6},                  // a later year
        {QDate(2004, 3, 1), "收料日期所在的会计期间已经结帐!", 0, 0}, // closed, though the year is early too
        {QDate(2004, 6, 1), nullptr, 2004, 6},
        {QDate(2006, 1, 1), "收料日期不在会计年月内!", 0, 0},
        {QDate(), "收料日期不在会计年月内!", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.date.toString(Qt::ISODate)));
        ScriptedResponder ui;
        if (c.message)
            ui.answer(ResultOk);
        const PeriodResult r = CheckPurchasePeriod(conn(), c.date, 2004, QStringLiteral("收料日期"));
        EXPECT_EQ(r.isOpen(), c.message == nullptr);
        EXPECT_EQ(r.year, c.year);
        EXPECT_EQ(r.period, c.period);
        if (c.message) {
            ASSERT_EQ(ui.messages().size(), 1);
            EXPECT_EQ(s(ui.messages().first().text), c.message);
            EXPECT_EQ(ui.messages().first().icon, IconInformation);
        }
    }
    ScriptedResponder ui;
    ui.answer(ResultOk);
    EXPECT_FALSE(CheckPurchasePeriod(conn(), QDate(2004, 6, 1), 2005, QStringLiteral("收料日期")).isOpen());
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("收料日期中的年份不能小于当前会计年!")});
}
