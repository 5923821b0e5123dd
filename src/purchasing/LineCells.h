#pragma once
#include <QLatin1Char>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ly {

// A bill line's cells are keyed "001", "002", ... up to its column count:
// the cell's index for a code, -1 for anything else.
inline int lineCellIndex(QStringView code, int count)
{
    if (code.size() != 3 || !code.startsWith(u'0'))
        return -1;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && n >= 1 && n <= count ? n - 1 : -1;
}

// "001" .. the last column's code, in column order.
inline QStringList lineColumnCodes(int count)
{
    QStringList c;
    for (int i = 1; i <= count; ++i)
        c << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return c;
}

} // namespace ly
