/*
 * Holds a result as one flat vector of values, row after row, with a cursor over it. Getters by
 * name go through col(), which finds the column and checks the cursor, then cell(); getters by
 * index go straight to at(). Both hand the raw value to the same static variant functions, so a
 * value converts alike either way, except that text by index also uses the column's kind. Copies
 * of a set share names, values and kinds through shared pointers, but each has its own position.
 */
#include "RecordSet.h"

#include <limits>
#include <stdexcept>

namespace ly {

RecordSet::RecordSet()
    : names_(QSharedPointer<QStringList>::create()),
      lower_(QSharedPointer<QHash<QString, int>>::create()),
      values_(QSharedPointer<QVector<QVariant>>::create())
{
}

RecordSet::RecordSet(QStringList names, QVector<QVariant> values)
    : names_(QSharedPointer<QStringList>::create(std::move(names))),
      lower_(QSharedPointer<QHash<QString, int>>::create()),
      values_(QSharedPointer<QVector<QVariant>>::create(std::move(values)))
{
    width_ = int(names_->size());
    // Whole rows only: 7 values under 3 names make 2 rows, and the last value is never reached.
    // Without columns there are no rows, which also avoids dividing by zero.
    rows_ = width_ ? int(values_->size() / width_) : 0;
    index();
}

RecordSet::RecordSet(QStringList names, const QVector<QVector<QVariant>> &rows)
    : RecordSet(std::move(names), QVector<QVariant>())
{
    // Each row is brought to exactly width_ values, because at() computes row * width_ + col:
    // under 3 names a row of 2 gets an invalid QVariant, read as NULL, and a row of 4 loses its
    // last.
    for (const auto &r : rows)
        for (int c = 0; c < width_; ++c)
            values_->append(c < r.size() ? r[c] : QVariant());
    // The delegated constructor saw no values and counted 0 rows, so the count is set here.
    rows_ = int(rows.size());
}

void RecordSet::index()
{
    lower_->clear();
    // Few columns are found by a scan (fieldIndex): most results need no map.
    if (names_->size() <= kScannedFields)
        return;
    for (int i = 0; i < names_->size(); ++i) {
        const QString k = names_->at(i).toLower();
        if (!lower_->contains(k)) // the first of two equal names wins, as in a query result
            lower_->insert(k, i);
    }
}

// Both ways give the first of several equal names, so a result's width does not change which
// column a name means.
int RecordSet::fieldIndex(QStringView name) const
{
    // Few columns: a case-blind scan beats building a lower-case key per read.
    if (names_->size() <= kScannedFields) {
        for (int i = 0; i < names_->size(); ++i)
            if (QStringView(names_->at(i)).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return lower_->value(name.toString().toLower(), -1);
}

int RecordSet::col(QStringView name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw std::out_of_range("no column " + name.toString().toStdString() + " in the result");
    // The move methods do not keep pos_ on a row: moveNext() may stop one past the last, moveTo()
    // takes any number, and an empty result starts at 0. cell() does not check, so this must come
    // before it.
    if (pos_ < 0 || pos_ >= recordCount())
        throw std::out_of_range("no current row (reading " + name.toString().toStdString() + ")");
    return c;
}

QVariant RecordSet::value(QStringView name) const
{
    return cell(col(name));
}

// Only the name is checked; the row must lie between 0 and recordCount() - 1. The cursor plays no
// part.
QVariant RecordSet::at(int row, QStringView name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw std::out_of_range("no column " + name.toString().toStdString() + " in the result");
    return at(row, c);
}

bool RecordSet::isNull(QStringView name) const
{
    const QVariant &v = cell(col(name));
    return !v.isValid() || v.isNull();
}

QString RecordSet::variantText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(v.toDouble()).toString();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // Seconds are the finest unit printed; milliseconds are dropped.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

Decimal RecordSet::variantDecimal(const QVariant &v)
{
    return Decimal::fromVariant(v);
}

QDate RecordSet::variantDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Text may carry a time after the date: of "2024-03-05 14:30:00" the first 10 characters are
    // parsed. Text that is no ISO date leaves the result invalid.
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

QDateTime RecordSet::variantDateTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    // Tried from the strictest form to the loosest. Cutting at 19 characters lets "2024-03-05
    // 14:30:00.250" match, as 14:30:00; a "T" between date and time fails here and is left to the
    // ISO parse, and a readable date with an unreadable time gives the start of that day.
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QString RecordSet::text(QStringView name) const
{
    return variantText(cell(col(name)));
}

QString RecordSet::trimmed(QStringView name) const
{
    return text(name).trimmed();
}

long long RecordSet::toInt64(QStringView name) const
{
    return variantInt64(cell(col(name)));
}

int RecordSet::toInt(QStringView name) const
{
    const long long v = toInt64(name);
    // Cutting a value down would hand back another record's id or a wrong count.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw std::out_of_range("value of " + name.toString().toStdString() +
                                " does not fit 32 bits (read ids with toInt64)");
    return int(v);
}

Decimal RecordSet::dec(QStringView name) const
{
    return variantDecimal(cell(col(name)));
}

double RecordSet::toDouble(QStringView name) const
{
    const QVariant &v = cell(col(name));
    // Text that is not a number gives 0, as NULL does.
    return (!v.isValid() || v.isNull()) ? 0.0 : v.toDouble();
}

bool RecordSet::toBool(QStringView name) const
{
    return variantBool(cell(col(name)));
}

QDate RecordSet::date(QStringView name) const
{
    return variantDate(cell(col(name)));
}

QDateTime RecordSet::dateTime(QStringView name) const
{
    return variantDateTime(cell(col(name)));
}

long long RecordSet::variantInt64(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const long long r = v.toLongLong(&ok);
    if (ok)
        return r;
    // Text with a decimal point, such as "12.000000", is no integer to toLongLong() and gets its
    // value through Decimal.
    return Decimal::fromVariant(v).toInt64();
}

bool RecordSet::variantBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Numbers are tested through their text too, so 2 and "0.5" are true and "0.00" is false. Text
    // that is neither "true" nor a number, such as "yes", is false.
    const QString s = v.toString().trimmed();
    if (s.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0.0;
}

void RecordSet::setFieldKinds(QVector<FieldKind> kinds)
{
    // A new vector replaces the pointer rather than changing the shared one, so copies made
    // earlier keep their own kinds.
    kinds_ = QSharedPointer<QVector<FieldKind>>::create(std::move(kinds));
}

// Judges by the type of the value alone: a numeric delivered as text comes out as Text, and
// text(row, col) shortens it only if setFieldKinds() was given Decimal for its column.
RecordSet::FieldKind RecordSet::kindOfType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Decimal;
    case QMetaType::Bool:
        return FieldKind::Boolean;
    case QMetaType::QDate:
        return FieldKind::Date;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    case QMetaType::QString:
        return FieldKind::Text;
    default:
        return FieldKind::Other;
    }
}

RecordSet::FieldKind RecordSet::fieldKind(int col) const
{
    // kinds_ is null until setFieldKinds() is called; then, and for an index outside it, the kind
    // is Other and text() falls back to the value's own type.
    return kinds_ && col >= 0 && col < kinds_->size() ? kinds_->at(col) : FieldKind::Other;
}

bool RecordSet::isNull(int row, int col) const
{
    const QVariant &v = at(row, col);
    return !v.isValid() || v.isNull();
}

QString RecordSet::text(int row, int col) const
{
    const QVariant &v = at(row, col);
    // The kind is needed as well as the type: "12.500000" in a Decimal column becomes "12.5",
    // while a code like "007.50" in a Text column must keep its zeros. Text that does not parse is
    // returned as it stands.
    if (v.typeId() == QMetaType::QString && fieldKind(col) == FieldKind::Decimal) {
        // PostgreSQL hands numerics over as their text with the column's
        // scale ("12.500000"); SQLite as binary numbers that print shortest.
        if (auto d = Decimal::parse(v.toString()))
            return d->toString();
    }
    return variantText(v);
}

Decimal RecordSet::dec(int row, int col) const
{
    return variantDecimal(at(row, col));
}

long long RecordSet::toInt64(int row, int col) const
{
    return variantInt64(at(row, col));
}

bool RecordSet::toBool(int row, int col) const
{
    return variantBool(at(row, col));
}

// Like the other getters by index, it leaves the cursor alone and does not check row or column, so
// it can be used during a walk through the rows.
QDate RecordSet::date(int row, int col) const
{
    return variantDate(at(row, col));
}

QDateTime RecordSet::dateTime(int row, int col) const
{
    return variantDateTime(at(row, col));
}

} // namespace ly
