// SQLite's exact sum (DialectSum.h).
#include "DialectSum.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace ly {

namespace {

constexpr int kMaxTermScale = 18;
// Far inside the 128-bit range (1.7e38), so that a term added to a sum below
// it can be checked with one overflow test.
constexpr long double kMostUnits = 1e36L;
const char *const kOverflow = "integer overflow";

struct Powers {
    __int128 exact[kMaxTermScale + 1];
    double real[kMaxTermScale + 1]; // exact too: 10^18 has 42 significant bits
};

constexpr Powers powers()
{
    Powers p{};
    __int128 v = 1;
    for (int i = 0; i <= kMaxTermScale; ++i, v *= 10) {
        p.exact[i] = v;
        p.real[i] = double(v);
    }
    return p;
}

constexpr Powers kPowers = powers();

constexpr __int128 pow10(int n) { return kPowers.exact[n]; }

// Zeroed by SQLite at the group's first row.
struct ExactSum {
    __int128 units;
    int termScale;
    int scale;
    bool ready; // the scales read
    bool any;   // a term that was not NULL
    bool real;  // a term that was not an integer: the sum is no integer either
    bool failed;
};

bool scaleArgument(sqlite3_value *v, int &scale)
{
    if (sqlite3_value_type(v) != SQLITE_INTEGER)
        return false;
    const sqlite3_int64 n = sqlite3_value_int64(v);
    if (n < 0 || n > kMaxTermScale)
        return false;
    scale = int(n);
    return true;
}

// The term as whole units of `scale` decimals, rounded half away from zero.
// Up to 2^50 units the double product is within a quarter unit of the
// decimal the stored double stands for; beyond, the product is taken in
// long double.
bool termUnits(double d, int scale, __int128 &units)
{
    const double y = d * kPowers.real[scale];
    if (std::fabs(y) < 0x1p50) {
        // Half away from zero without a library call: the fraction left
        // after truncating is exact at this size.
        long long whole = static_cast<long long>(y);
        const double fraction = y - double(whole);
        if (fraction >= 0.5)
            ++whole;
        else if (fraction <= -0.5)
            --whole;
        units = whole;
        return true;
    }
    const long double wide = static_cast<long double>(d) * static_cast<long double>(pow10(scale));
    if (!(std::fabs(wide) < kMostUnits))
        return false; // also NaN and infinity
    units = static_cast<__int128>(std::roundl(wide));
    return true;
}

void sumStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *sum = static_cast<ExactSum *>(sqlite3_aggregate_context(ctx, sizeof(ExactSum)));
    if (!sum) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sum->failed)
        return;
    // The scales are the statement's own constants: read at a group's first row.
    if (!sum->ready) {
        int termScale = 0;
        int scale = 0;
        if (!scaleArgument(argv[1], termScale) || (argc > 2 && (!scaleArgument(argv[2], scale) || scale > termScale))) {
            sum->failed = true;
            sqlite3_result_error(ctx, "ly_sum: the scales are whole numbers 0 to 18, the sum's not above the terms'", -1);
            return;
        }
        sum->termScale = termScale;
        sum->scale = argc > 2 ? scale : termScale;
        sum->ready = true;
    }
    const int termScale = sum->termScale;
    __int128 units = 0;
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        units = __int128(sqlite3_value_int64(argv[0])) * pow10(termScale);
        break;
    default: // a real, or a text that is no number, which SUM takes as 0
        if (!termUnits(sqlite3_value_double(argv[0]), termScale, units)) {
            sum->failed = true;
            sqlite3_result_error(ctx, kOverflow, -1);
            return;
        }
        sum->real = true;
        break;
    }
    __int128 total = 0;
    const __int128 most = static_cast<__int128>(kMostUnits);
    if (__builtin_add_overflow(sum->units, units, &total) || total > most || total < -most) {
        sum->failed = true;
        sqlite3_result_error(ctx, kOverflow, -1);
        return;
    }
    sum->units = total;
    sum->any = true;
}

// The nearest double to units / 10^scale: correctly rounded by one division
// while both are exact doubles, read back from its decimal text otherwise.
double nearestDouble(__int128 units, int scale)
{
    if (units > -(__int128(1) << 53) && units < (__int128(1) << 53))
        return double(units) / kPowers.real[scale];
    char text[64];
    char *end = text + sizeof text;
    char *p = end;
    const bool negative = units < 0;
    unsigned __int128 u = negative ? static_cast<unsigned __int128>(-units) : static_cast<unsigned __int128>(units);
    for (int digit = 0; u != 0 || digit <= scale; ++digit) {
        if (digit == scale && scale > 0)
            *--p = '.';
        *--p = char('0' + int(u % 10));
        u /= 10;
    }
    if (negative)
        *--p = '-';
    double d = 0;
    std::from_chars(p, end, d);
    return d;
}

void sumFinal(sqlite3_context *ctx)
{
    const auto *sum = static_cast<const ExactSum *>(sqlite3_aggregate_context(ctx, 0));
    if (sum && sum->failed)
        return; // the step's error stands
    if (!sum || !sum->any) {
        sqlite3_result_null(ctx);
        return;
    }
    __int128 units = sum->units;
    if (sum->scale < sum->termScale) {
        const __int128 step = pow10(sum->termScale - sum->scale);
        const __int128 rest = units % step;
        units /= step;
        if (2 * (rest < 0 ? -rest : rest) >= step)
            units += units < 0 || rest < 0 ? -1 : 1;
    }
    if (sum->real) {
        sqlite3_result_double(ctx, nearestDouble(units, sum->scale));
        return;
    }
    // Integers alone add up to an integer, as SUM's do, within its range.
    const __int128 whole = units / pow10(sum->scale);
    if (whole > __int128(INT64_MAX) || whole < __int128(INT64_MIN)) {
        sqlite3_result_error(ctx, kOverflow, -1);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_int64(whole));
}

} // namespace

bool addExactSum(sqlite3 *db)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    return sqlite3_create_function_v2(db, "ly_sum", 2, flags, nullptr, nullptr, sumStep, sumFinal, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(db, "ly_sum", 3, flags, nullptr, nullptr, sumStep, sumFinal, nullptr) == SQLITE_OK;
}

} // namespace ly
