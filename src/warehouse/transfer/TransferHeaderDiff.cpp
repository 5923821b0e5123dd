#include "warehouse/transfer/TransferHeaderDiff.h"

#include "db/Catalog.h"
#include "db/RecordSet.h"

#include <QDate>

namespace ly {

namespace {

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Both engines give a date back as its ISO text (SQLite) or as a date.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// Unchanged only where the write would leave exactly what is stored: both
// NULL, or the same text to the letter (a code differing in case or spaces
// is written again). An empty text stays only in a column that cannot be
// NULL: where it may, the column rules write it as NULL.
bool keeps(const ColumnDef *column, const QVariant &stored, const QVariant &value)
{
    if (isNullValue(stored) || isNullValue(value))
        return isNullValue(stored) && isNullValue(value);
    const QString text = valueText(value);
    return text == valueText(stored) && (!text.isEmpty() || (column && !column->nullable));
}

} // namespace

QVariantMap storedHeader(const RecordSet &rs)
{
    QVariantMap row;
    if (rs.eof())
        return row;
    for (int c = 0; c < rs.fieldCount(); ++c) {
        const QString name = rs.fieldName(c);
        row.insert(name.toLower(), rs.value(name));
    }
    return row;
}

QVariantMap changedHeaderColumns(const TableDef &table, const QVariantMap &values, const QVariantMap &stored)
{
    QVariantMap changed;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto was = stored.constFind(it.key().toLower());
        if (was == stored.constEnd() || !keeps(table.column(it.key()), *was, it.value()))
            changed.insert(it.key(), it.value());
    }
    return changed;
}

} // namespace ly
