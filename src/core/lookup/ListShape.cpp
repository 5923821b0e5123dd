/*
 * Turns one record field into cell text, testing for no field first, then Boolean, then date, so a
 * column flagged both shows as Boolean.
 */
#include "core/lookup/ListShape.h"

#include <QDate>

namespace ly {

QString lookupCellText(const RecordSet &rs, int row, int field, const LookupColumn &column)
{
    if (field < 0)
        return QString();
    if (column.boolean)
        return rs.toBool(row, field) ? column.trueText : QString();
    if (column.date) {
        const QDate d = rs.date(row, field);
        // An invalid date leaves the cell empty.
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return rs.text(row, field).trimmed();
}

} // namespace ly
