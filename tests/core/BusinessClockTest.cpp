#include "core/BusinessClock.h"

#include <gtest/gtest.h>

using namespace ly;

// The workstation's today and now come from one clock: an override of either
// form fixes both, and a nested one gives back the outer one when it ends.
TEST(BusinessClock, TodayAndNowFollowOneOverride)
{
    const BusinessClock::Override day(QDate(2026, 3, 9));
    EXPECT_EQ(BusinessClock::workstationToday(), QDate(2026, 3, 9));
    EXPECT_EQ(BusinessClock::workstationNow(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    {
        const BusinessClock::Override now(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
        EXPECT_EQ(BusinessClock::workstationToday(), QDate(2026, 12, 31));
        EXPECT_EQ(BusinessClock::workstationNow().time(), QTime(23, 59, 58));
    }
    EXPECT_EQ(BusinessClock::workstationNow(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
}
