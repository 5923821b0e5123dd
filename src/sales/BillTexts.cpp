/*
 * Maps a three-character column code to its zero-based cell, "001" giving 0.
 */
#include "sales/BillTexts.h"

namespace ly {

int billColumnIndex(QStringView code, int count)
{
    if (code.size() != 3)
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= count ? n - 1 : -1;
}

} // namespace ly
