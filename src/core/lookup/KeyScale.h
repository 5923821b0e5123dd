#pragma once
#include <QVariant>

namespace ly::lookup {

// Keys read as numbers, a digit a character after the prefix the first and
// the last key share: the end of a text, the ten digits, the letters without
// case, then every other character by its code (64 digits at most). Codes that
// count up lie evenly between the first and the last one, which is all an
// estimated place needs; the order itself always comes from the database.

// Where a key lies between two others, from 0 to 1.
double keyFraction(const QVariant &lo, const QVariant &hi, const QVariant &key);

// A key about a fraction of the way from one key to another.
QVariant keyAt(const QVariant &lo, const QVariant &hi, double fraction);

} // namespace ly::lookup
