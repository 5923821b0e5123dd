#pragma once
// Ranges of accounting periods written as conditions on a table's own year
// and period columns. A condition on `KjYear * 100 + Period` is one no index
// serves: every closed month of a ledger and every document of every year
// is read to find one period. Written on the columns, an index that ends
// (..., year, period) reaches the range's rows alone, so that one period
// costs the same after five years as after one.
#include "core/QueryCondition.h"
#include "core/SummaryReport.h"

#include <optional>

namespace ly {

// One end of a range: a period, counted or not.
struct PeriodBound {
    YearPeriod at{};
    bool included = true;
};

// "year = ? AND period >= ? AND period <= ?" for a range within one year;
// across years the year range, with its two end years cut at their periods
// ("year BETWEEN ? AND ? AND (year > ? OR period >= ?) AND (year < ? OR
// period <= ?)"); an end left out is open. No leading " AND "; "1 = 1" when
// both ends are open. A range whose end comes before its start matches nothing.
QueryCondition periodRange(const QString &yearColumn, const QString &periodColumn, std::optional<PeriodBound> from,
                           std::optional<PeriodBound> to);

// The periods from `first` to `last`, both counted.
inline QueryCondition periodsBetween(const QString &yearColumn, const QString &periodColumn, YearPeriod first,
                                     YearPeriod last)
{
    return periodRange(yearColumn, periodColumn, PeriodBound{first}, PeriodBound{last});
}

// The periods from `first` on, up to but not including `end`.
inline QueryCondition periodsFromUntil(const QString &yearColumn, const QString &periodColumn, YearPeriod first,
                                       YearPeriod end)
{
    return periodRange(yearColumn, periodColumn, PeriodBound{first}, PeriodBound{end, false});
}

// A "year * 100 + period" key as the period it stands for.
inline YearPeriod periodOfKey(int key) { return YearPeriod{key / 100, key % 100}; }

} // namespace ly
