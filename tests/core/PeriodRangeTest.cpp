/*
 * Runs the condition built by periodRange against a real calendar table and checks which periods
 * come back, not how the SQL is worded. A case's result is reduced to one string of first period,
 * last period and row count, so a hole or a surplus row between correct ends still shows in the
 * count.
 */
#include "core/PeriodRange.h"

#include "app/AdminSteps.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

using ly::PeriodBound;
using ly::YearPeriod;

namespace {

struct RangeCase {
    const char *name;
    std::optional<PeriodBound> from;
    std::optional<PeriodBound> to;
    const char *expected; // "first..last (count)", or "" for none
};

// The calendar rows of 2022 to 2024 a range picks, as the engine reads it.
class DbPeriodRange : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the calendar would be filled on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // Each call adds its year and the next.
        for (int year : {2022, 2023})
            ly::ensureAccountingCalendar(conn(), year);
    }
    QString picked(const RangeCase &c)
    {
        const ly::QueryCondition r = ly::periodRange(QStringLiteral("KjYear"), QStringLiteral("Period"), c.from, c.to);
        const ly::RecordSet rs = conn().query(
            QStringLiteral("SELECT KjYear, Period FROM gy_kjrlb WHERE %1 ORDER BY KjYear, Period").arg(r.sql), r.args);
        // Must come before item(0), since an empty result has no first row to read.
        if (rs.recordCount() == 0)
            return {};
        const auto item = [&](int row) {
            return QStringLiteral("%1.%2").arg(rs.toInt64(row, 0)).arg(rs.toInt64(row, 1), 2, 10, QLatin1Char('0'));
        };
        return QStringLiteral("%1..%2 (%3)").arg(item(0), item(rs.recordCount() - 1)).arg(rs.recordCount());
    }
};

} // namespace

TEST_F(DbPeriodRange, PicksExactlyThePeriodsBetweenItsEnds)
{
    const auto at = [](int y, int p, bool included = true) { return PeriodBound{YearPeriod{y, p}, included}; };
    // Ends in different years test that year and period are compared together: 2022.11 to 2024.02
    // is 2 + 12 + 2 = 16 periods, although 11 is greater than 2.
    const RangeCase cases[] = {
        {"within a year", at(2023, 3), at(2023, 5), "2023.03..2023.05 (3)"},
        {"across years", at(2022, 11), at(2024, 2), "2022.11..2024.02 (16)"},
        {"up to, not including, a year's first", at(2022, 12), at(2023, 1, false), "2022.12..2022.12 (1)"},
        {"from, not including, a year's last", at(2022, 12, false), at(2023, 2), "2023.01..2023.02 (2)"},
        {"open start", std::nullopt, at(2022, 2), "2022.01..2022.02 (2)"},
        {"open end, not including", at(2024, 10, false), std::nullopt, "2024.11..2024.12 (2)"},
        {"both open", std::nullopt, std::nullopt, "2022.01..2024.12 (36)"},
        {"end before start in a year", at(2023, 5), at(2023, 3), ""},
        {"end before start across years", at(2024, 2), at(2023, 5), ""},
        {"one period not counted", at(2023, 4), at(2023, 4, false), ""},
    };
    for (const RangeCase &c : cases)
        EXPECT_EQ(picked(c).toStdString(), std::string(c.expected)) << c.name;
}
