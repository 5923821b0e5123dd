/*
 * Converts dates between typed text and QDate; an invalid QDate stands for blank or unreadable
 * text both ways.
 */
#include "basedata/DateTexts.h"

#include "core/FieldChecks.h"

namespace ly {

QDate typedDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    return readTypedDate(t).value_or(QDate());
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace ly
