#include "basedata/TextValue.h"

#include <QRegularExpression>
#include <limits>

namespace ly {

Decimal textValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    QString compact = text;
    compact.remove(u' ');
    const QRegularExpressionMatch m = number.match(compact);
    if (!m.hasMatch())
        return Decimal();
    QString digits = m.captured(0);
    if (digits.endsWith(u'.'))
        digits.chop(1);
    // Beyond what a Decimal holds (a pasted run of digits) there is no
    // sensible value; it reads as 0 like any other text that is no number.
    return Decimal::parse(digits).value_or(Decimal());
}

int textIntValue(const QString &text)
{
    const long long v = textValue(text).toInt64();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

} // namespace ly
