#include "warehouse/posting/PostedTotals.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"


namespace ly {

namespace {

// A few rows go as a list of values, whose plan, made for them at every
// call, finds each by its key and costs little to make; more rows go as
// arrays (PostgreSQL), whose statement's plan is made once for any number.
bool byArrays(const Connection &conn, qsizetype rows)
{
    constexpr qsizetype kFewRows = 16;
    return conn.dialect().isPostgres() && rows > kFewRows;
}

// An array literal of texts, each element quoted ({"a","b \"c\""}): a
// value is bound, never written into the statement.
QString arrayOf(const QStringList &items)
{
    QStringList quoted;
    quoted.reserve(items.size());
    for (QString item : items) {
        item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + item + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

int scaleOf(const Connection &conn, QStringView table, const QString &column)
{
    const TableDef *t = conn.catalog().table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    if (!c)
        throw DbError(DbError::Other, QStringLiteral("unknown column ") + column);
    return c->scale;
}

// A key column of an update from arrays and the type of its array.
struct ArrayKey {
    QString column;
    QString type; // citext for a code, bigint or integer for a number
};

// UPDATE `table` SET each of `columns` = ROUND(column + v.d<i>, scale) FROM
// the arrays of `keys` and of the changes, matched by every key: the
// PostgreSQL form of the updates.
void addFromArrays(Connection &conn, const QString &table, const QVector<ArrayKey> &keys, const QStringList &columns,
                   const QVector<QStringList> &keyValues, const QVector<QStringList> &changeValues)
{
    const Dialect &d = conn.dialect();
    QStringList arrays, names, match, sets;
    QVariantList bound;
    for (int i = 0; i < keys.size(); ++i) {
        arrays << QStringLiteral("CAST(? AS %1[])").arg(keys[i].type);
        names << QStringLiteral("k%1").arg(i);
        match << QStringLiteral("%1.%2 = v.k%3").arg(table, keys[i].column).arg(i);
        bound << arrayOf(keyValues[i]);
    }
    for (int i = 0; i < columns.size(); ++i) {
        arrays << QStringLiteral("CAST(? AS numeric[])");
        names << QStringLiteral("d%1").arg(i);
        sets << columns[i] + QStringLiteral(" = ") +
                    d.round(columns[i] + QStringLiteral(" + v.d%1").arg(i), scaleOf(conn, table, columns[i]));
        bound << arrayOf(changeValues[i]);
    }
    conn.execute(QStringLiteral("UPDATE %1 SET %2 FROM unnest(%3) AS v(%4) WHERE %5")
                     .arg(table, sets.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")),
                          names.join(QStringLiteral(", ")), match.join(QStringLiteral(" AND "))),
                 bound);
}

const QStringList kPlaceKey{QStringLiteral("WhCode"), QStringLiteral("MArea"), QStringLiteral("MNumber"),
                            QStringLiteral("BatchNum")};

QVector<ArrayKey> codeKeys(const QStringList &columns)
{
    QVector<ArrayKey> keys;
    for (const QString &c : columns)
        keys.append({c, QStringLiteral("citext")});
    return keys;
}

} // namespace

void addToPlaces(Connection &conn, const QVector<KeyedDelta> &changes)
{
    if (changes.isEmpty())
        return;
    static const QStringList columns{QStringLiteral("EndQuan")};
    if (!byArrays(conn, changes.size())) {
        addToRows(conn, QStringLiteral("Kf_NowQuan"), kPlaceKey, {}, columns, changes);
        return;
    }
    QVector<QStringList> keys(kPlaceKey.size()), values(1);
    for (const KeyedDelta &c : changes) {
        for (int i = 0; i < kPlaceKey.size(); ++i)
            keys[i] << RecordSet::variantText(c.keys.at(i));
        values[0] << c.values.at(0).toString();
    }
    addFromArrays(conn, QStringLiteral("Kf_NowQuan"), codeKeys(kPlaceKey), columns, keys, values);
}

void addToMaterials(Connection &conn, const QStringList &columns, const QVector<RowDelta> &changes)
{
    if (changes.isEmpty())
        return;
    if (!byArrays(conn, changes.size())) {
        addToRows(conn, QStringLiteral("gy_material"), QStringLiteral("MNumber"), false, columns, changes);
        return;
    }
    QVector<QStringList> keys(1), values(columns.size());
    for (const RowDelta &c : changes) {
        keys[0] << RecordSet::variantText(c.key);
        for (int i = 0; i < columns.size(); ++i)
            values[i] << c.values.at(i).toString();
    }
    addFromArrays(conn, QStringLiteral("gy_material"), codeKeys({QStringLiteral("MNumber")}), columns, keys, values);
}

void addToSourceLines(Connection &conn, const QString &table, const QString &headerColumn, const QString &lineColumn,
                      const QString &column, const QVector<KeyedDelta> &changes)
{
    if (changes.isEmpty())
        return;
    if (!byArrays(conn, changes.size())) {
        addToRows(conn, table, {headerColumn, lineColumn}, {headerColumn, lineColumn}, {column}, changes);
        return;
    }
    QVector<QStringList> keys(2), values(1);
    for (const KeyedDelta &c : changes) {
        keys[0] << QString::number(c.keys.at(0).toLongLong());
        keys[1] << QString::number(c.keys.at(1).toLongLong());
        values[0] << c.values.at(0).toString();
    }
    addFromArrays(conn, table, {{headerColumn, QStringLiteral("bigint")}, {lineColumn, QStringLiteral("integer")}},
                  {column}, keys, values);
}

} // namespace ly
