#pragma once

struct sqlite3;

namespace ly {

// SQLite's half of Dialect::sum and Dialect::roundedSum: the aggregate
// ly_sum(x, termScale [, scale]), which takes each term as a whole number of
// units of its `termScale` decimals (the nearest, half away from zero) and
// adds the units as integers of 128 bits, so that 1,000 lines of 123456.78
// add up to 123456780 and not to 123456780.000001 as SUM's binary floating
// point makes them. With `scale` below `termScale` the sum is rounded at
// `scale` (half away from zero, as PostgreSQL's ROUND of a numeric), once,
// after the units are added. Like SUM it ignores NULLs, gives NULL for no
// terms and an integer for integer terms alone; otherwise it gives the
// double nearest to the exact sum. A term or a sum beyond 1e36 units fails
// with SQLite's own words for an integer sum that overflows, "integer
// overflow". Returns false when SQLite refuses the function.
bool addExactSum(sqlite3 *db);

} // namespace ly
