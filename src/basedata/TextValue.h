#pragma once
#include "db/Decimal.h"

#include <QString>

namespace ly {

// The number a typed text begins with, blanks ignored: "12abc" is 12, " 1 5"
// is 15, "-0.5" is -0.5; an empty or non-numeric text is 0. The settings
// windows read their number fields this way.
Decimal textValue(const QString &text);

// textValue cut to a whole number (toward zero), for day counts and lengths;
// values beyond the 32-bit range are held at its ends.
int textIntValue(const QString &text);

} // namespace ly
