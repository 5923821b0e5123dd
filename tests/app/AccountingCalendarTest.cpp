#include "app/AccountingCalendar.h"
#include "app/AdminSteps.h"
#include "core/PeriodChecks.h"
#include "db/Admin.h"
#include "db/Catalog.h"
#include "sales/orders/SalesOrderFixture.h"
#include "support/DbTest.h"
#include "support/ScriptedResponder.h"

#include <QTextStream>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ly;

namespace {

QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A year of periods from their last days (the first begins the day after
// `before`).
QVector<AccountingPeriod> yearEnding(int year, const char *before, std::initializer_list<const char *> ends)
{
    QVector<AccountingPeriod> out;
    QDate first = day(before).addDays(1);
    int period = 0;
    for (const char *e : ends) {
        out << AccountingPeriod{year, ++period, first, day(e)};
        first = day(e).addDays(1);
    }
    return out;
}

// Calendar months but the year's last, which closes on the 25th of December
// (the first beginning on the 26th of the December before): no end day is
// common to all.
QVector<AccountingPeriod> monthsClosingOn25December(int year)
{
    QVector<AccountingPeriod> months = calendarMonths(year);
    months.first().first = QDate(year - 1, 12, 26);
    months.last().last = QDate(year, 12, 25);
    return months;
}

QStringList spans(const QVector<AccountingPeriod> &year)
{
    QStringList out;
    for (const AccountingPeriod &p : year)
        out << QStringLiteral("%1/%2 %3..%4")
                   .arg(p.year)
                   .arg(p.period)
                   .arg(p.first.toString(Qt::ISODate), p.last.toString(Qt::ISODate));
    return out;
}

// The periods of a year ending each month on `endDay` (clipped to the
// month), from the day after the last one of the year before.
QVector<AccountingPeriod> monthsEndingOn(int year, int endDay)
{
    QVector<AccountingPeriod> out;
    QDate first = QDate(year - 1, 12, std::min(endDay, 31)).addDays(1);
    if (endDay >= 31)
        first = QDate(year, 1, 1);
    for (int m = 1; m <= 12; ++m) {
        const QDate month(year, m, 1);
        const QDate last(year, m, std::min(endDay, month.daysInMonth()));
        out << AccountingPeriod{year, m, first, last};
        first = last.addDays(1);
    }
    return out;
}

} // namespace

// Each pattern goes on a year later as it was: calendar months (a February
// of 28 or 29 days as the year has), periods ending on the 25th, the 28th
// or the 29th (clipped to February), and periods of four weeks, which end
// on the same dates a year on.
TEST(AccountingCalendar, TheNextYearKeepsThePatternOfTheLast)
{
    struct Case {
        const char *what;
        QVector<AccountingPeriod> last;
        QVector<AccountingPeriod> next;
    };
    QVector<AccountingPeriod> fourWeeks, fourWeeksOn;
    for (int p = 1; p <= 13; ++p) {
        const QDate first = day("2025-01-01").addDays(28 * (p - 1));
        fourWeeks << AccountingPeriod{2025, p, first, first.addDays(27)};
        fourWeeksOn << AccountingPeriod{2026, p, p == 1 ? day("2025-12-31") : fourWeeksOn.constLast().last.addDays(1),
                                      first.addDays(27).addYears(1)};
    }
    const QVector<Case> cases{
        {"months, into a common year", calendarMonths(2024), calendarMonths(2025)},
        {"months, into a leap year", calendarMonths(2027), calendarMonths(2028)},
        {"months, out of a leap year", calendarMonths(2028), calendarMonths(2029)},
        {"the 25th", monthsEndingOn(2024, 25), monthsEndingOn(2025, 25)},
        {"the 28th, into a leap year", monthsEndingOn(2027, 28), monthsEndingOn(2028, 28)},
        {"the 29th, into a leap year", monthsEndingOn(2027, 29), monthsEndingOn(2028, 29)},
        {"the 29th, out of a leap year", monthsEndingOn(2028, 29), monthsEndingOn(2029, 29)},
        {"the 30th", monthsEndingOn(2025, 30), monthsEndingOn(2026, 30)},
        {"four weeks", fourWeeks, fourWeeksOn},
        {"months closing on the 25th of December, into a leap year", monthsClosingOn25December(2027),
         monthsClosingOn25December(2028)},
        {"the same, out of a leap year", monthsClosingOn25December(2028), monthsClosingOn25December(2029)},
        {"one period a year", yearEnding(2025, "2024-12-31", {"2025-12-31"}),
         yearEnding(2026, "2025-12-31", {"2026-12-31"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto next = followingYear(c.last);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(spans(*next), spans(c.next));
    }
    // The cases' own tables as the month lengths give them.
    EXPECT_EQ(monthsEndingOn(2028, 29).at(1).last, day("2028-02-29"));
    EXPECT_EQ(monthsEndingOn(2028, 28).at(2).first, day("2028-02-29"));

    EXPECT_TRUE(followingYear({})->isEmpty());
    // Periods whose ends do not follow one another cannot be shifted.
    EXPECT_FALSE(followingYear(yearEnding(2025, "2024-12-31", {"2025-06-30", "2025-03-31", "2025-12-31"})).has_value());
}

class DbAccountingCalendar : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerCalendarSteps();
    }
    void TearDown() override
    {
        Admin::addUpkeepStep(kCalendarUpkeepStep, {});
        Admin::setAddYearStep({});
        DbTest::TearDown();
    }

    QStringList years()
    {
        QStringList out;
        for (RecordSet rs = conn().query(QStringLiteral("SELECT KjYear, COUNT(*) AS n, MIN(qsrq) AS a, MAX(zzrq) AS z "
                                                        "FROM gy_kjrlb GROUP BY KjYear ORDER BY KjYear"));
             !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1:%2 %3..%4")
                       .arg(rs.toInt(u"KjYear"))
                       .arg(rs.toInt(u"n"))
                       .arg(rs.date(u"a").toString(Qt::ISODate), rs.date(u"z").toString(Qt::ISODate));
        return out;
    }

    // What the admin says while `f` runs.
    QStringList said(const std::function<void(Admin &)> &f)
    {
        QStringList lines;
        Admin a = admin();
        a.setProgress([&](const QString &line) { lines << line; });
        f(a);
        return lines;
    }
};

// The upgrade of a set whose calendar ends within a year of the server's
// date adds the next year though the schema is current, and says so
// instead of "已是最新"; the next upgrade finds it a year ahead. add-year adds
// one year more on a set of this version, and refuses the master and a set
// of another version in their words.
TEST_F(DbAccountingCalendar, UpgradeAndAddYearMakeTheNextYear)
{
    const QString db = params().database;
    const int y = conn().serverDate().year();
    owner().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
    ensureAccountingCalendar(owner(), y - 1);
    const auto yearText = [&](int year) {
        return QStringLiteral("%1:12 %1-01-01..%1-12-31").arg(year);
    };
    ASSERT_EQ(years(), (QStringList{yearText(y - 1), yearText(y)}));

    EXPECT_EQ(said([&](Admin &a) { a.upgrade(db); }),
              QStringList{QStringLiteral("数据库 %1：会计日历加上 %2 年的 12 个期间（%2-01-01 至 %2-12-31）。").arg(db).arg(y + 1)});
    EXPECT_EQ(years(), (QStringList{yearText(y - 1), yearText(y), yearText(y + 1)}));
    EXPECT_EQ(said([&](Admin &a) { a.upgrade(db); }),
              QStringList{QStringLiteral("数据库 %1：结构版本 %2，已是最新。").arg(db).arg(Catalog::accountSet().version())});

    // The command as the administrator types it.
    QString in, out, err;
    QTextStream input(&in), output(&out), errors(&err);
    EXPECT_EQ(runAdminCommand({QStringLiteral("add-year"), db}, input, output, errors), 0) << err.toStdString();
    output.flush();
    EXPECT_EQ(out, QStringLiteral("数据库 %1：会计日历加上 %2 年的 12 个期间（%2-01-01 至 %2-12-31）。\n").arg(db).arg(y + 2));
    EXPECT_EQ(runAdminCommand({QStringLiteral("add-year")}, input, output, errors), 2);
    EXPECT_EQ(years().size(), 4);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM gy_kjrlb WHERE BeginFlag <> 0 AND KjYear > ?"), {y})
                  .toInt(),
              0);

    const auto refusal = [&](const QString &database) {
        try {
            admin().addYear(database);
        } catch (const SchemaError &e) {
            return e.message();
        }
        return QStringLiteral("(no refusal)");
    };
    EXPECT_EQ(refusal(settings().masterName),
              QStringLiteral("主数据库 %1 没有会计日历：add-year 用于帐套的数据库。").arg(admin().masterDatabase()));
    const int version = Catalog::accountSet().version();
    for (const int other : {version - 1, version + 1}) {
        owner().execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?"), {other});
        EXPECT_EQ(refusal(db), Upgrade::versionRefusal(db, other, Catalog::accountSet()));
    }
    EXPECT_EQ(years().size(), 4);
}

// A set that lay unused longer than one run adds: its calendar ends 150
// years before the server's date. The upgrade adds a century and says that
// the calendar still ends short of the server's date; the next one adds the
// rest, up to a year ahead, and says no such thing.
TEST_F(DbAccountingCalendar, AnUpgradeThatLeavesTheCalendarShortOfTheServersDateSaysSo)
{
    const QString db = params().database;
    const QDate today = conn().serverDate();
    const int y = today.year();
    owner().execute(QStringLiteral("DELETE FROM gy_kjrlb"));
    ensureAccountingCalendar(owner(), y - 150);
    const auto yearsAdded = [&](const QStringList &lines) {
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString &l) { return l.startsWith(QStringLiteral("数据库 %1：会计日历加上").arg(db)); });
    };
    const QStringList first = said([&](Admin &a) { a.upgrade(db); });
    EXPECT_EQ(yearsAdded(first), kMostYearsAtOnce);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.last(), QStringLiteral("注意：数据库 %1 的会计日历只排到 %2-12-31，还不到数据服务器的日期 %3："
                                           "一次升级最多加 100 年，请再运行 lanyue-admin upgrade %1。")
                                .arg(db)
                                .arg(y - 149 + kMostYearsAtOnce)
                                .arg(today.toString(Qt::ISODate)));
    const QStringList second = said([&](Admin &a) { a.upgrade(db); });
    EXPECT_EQ(yearsAdded(second), y + 1 - (y - 149 + kMostYearsAtOnce));
    EXPECT_EQ(second.filter(QStringLiteral("注意：")), QStringList());
    EXPECT_EQ(years().last(), QStringLiteral("%1:12 %1-01-01..%1-12-31").arg(y + 1));
}

// A set made in 2024 (its calendar 2024 and 2025, every period closed by
// every module) cannot take a document in 2026 until its next year is
// added; then the warehouse, sales and purchase period checks find 2026's
// first period open, and a sales order is saved there.
class DbThirdYear : public SalesOrderDbTest {};

TEST_F(DbThirdYear, DocumentsOfTheThirdYearAreTakenOnceItIsAdded)
{
    Connection &c = conn();
    c.execute(QStringLiteral("UPDATE gy_kjrlb SET xsjzbz = 1, kfjzbz = 1, cgjzbz = 1, ChhsJzbz = 1, cwzzjzbz = 1"));
    const QDate date(2026, 1, 5);
    const auto checks = [&] {
        return QStringList{QString::number(CheckStockPeriod(c, date).period), QString::number(CheckSalesPeriod(c, date).period),
                           QString::number(CheckPurchasePeriod(c, date, 2026, QStringLiteral("收料日期")).period)};
    };
    ui->answer(ResultOk, 4);
    EXPECT_EQ(checks(), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(ui->texts(), (QStringList{QStringLiteral("所选年度不正确!"), QStringLiteral("当前单据日期的会计年没有设置!"),
                                        QStringLiteral("收料日期不在会计年月内!")}));
    SalesOrderDraft refused = draft();
    refused.header.OrderDate = date.toString(Qt::ISODate);
    EXPECT_FALSE(SalesOrderStore(c, context()).save(refused, SaveMode::New, {}));
    EXPECT_EQ(ui->texts().size(), 4);
    EXPECT_EQ(ui->texts().last(), QStringLiteral("当前单据日期的会计年没有设置!"));

    const AddedYear added = addNextAccountingYear(c, QDate(2025, 12, 20));
    EXPECT_EQ(added.text(QStringLiteral("x")), QStringLiteral("数据库 x：会计日历加上 2026 年的 12 个期间（2026-01-01 至 2026-12-31）。"));
    const int told = int(ui->texts().size());
    EXPECT_EQ(checks(), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    SalesOrderDraft d = draft();
    d.header.OrderDate = date.toString(Qt::ISODate);
    const long long id = saveNew(d);
    EXPECT_EQ(ui->texts().size(), told) << ui->texts().join(u'|').toStdString();
    const RecordSet rs = c.query(QStringLiteral("SELECT KjYear, Period FROM XS_OrderBillMain WHERE OrderBillMainId = ?"), {id});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.toInt(u"KjYear") * 100 + rs.toInt(u"Period"), 202601);
}
