// The row helpers of a Connection on catalog tables: insertRow, insertRows
// (SQLite's rows in ConnectionSqliteRows.cpp), updateRow and deleteRow.
#include "Connection.h"

#include "Catalog.h"
#include "ColumnRules.h"
#include "WriteInitials.h"
#include "WriteTargets.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ly {

namespace {
// Turns row-level calls into parameterised SQL. Table and column names are looked up in the
// catalog first, so the SQL carries the catalog's spelling and values travel as bound parameters.
// Single inserts, updates and deletes go through execute; a batch is checked and converted first,
// then goes to insertSqliteRows on SQLite or out as one JSON text. Updates and deletes share
// keyCondition for their WHERE and report zero affected rows as a conflict.
const TableDef &tableOrThrow(const Catalog &cat, const QString &table)
{
    const TableDef *td = cat.table(table);
    if (!td)
        throw DbError(DbError::NotFound, QStringLiteral("table %1 is not in the catalog").arg(table));
    return *td;
}

const ColumnDef &columnOrThrow(const TableDef &td, const QString &col)
{
    const ColumnDef *c = td.column(col);
    if (!c)
        throw DbError(DbError::NotFound, QStringLiteral("column %1 is not in table %2").arg(col, td.name));
    return *c;
}
} // namespace

// "k1 = ? AND k2 = ? [AND RowVer = ?]" for one row, its values appended to args.
QString Connection::keyCondition(const TableDef &td, const QVariantMap &key, long long expectedRowVer,
                                 QVariantList &args) const
{
    // An empty key is not refused here; updateRow and deleteRow do that before calling.
    QStringList where;
    for (auto it = key.constBegin(); it != key.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        where << c.name + QStringLiteral(" = ?");
        // Arguments are positional, so each is appended together with its condition. A value bound
        // as NULL matches no row, because = is not true against NULL.
        args << columnValue(c, it.value());
    }
    // A negative expectedRowVer leaves the version out. Key Id 7 with version 3 gives "Id = ? AND
    // RowVer = ?" and appends 7, 3.
    if (td.versioned && expectedRowVer >= 0) {
        where << QStringLiteral("RowVer = ?");
        args << expectedRowVer;
    }
    return where.join(QStringLiteral(" AND "));
}

void Connection::insertRow(const QString &table, const QVariantMap &values)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    QStringList cols;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        cols << c.name;
        args << it.value(); // the column rules apply where execute binds it
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(td.name, cols.join(QStringLiteral(", ")), Dialect::inList(int(cols.size())));
    execute(sql, args);
}

long long Connection::insertRows(const QString &table, const QStringList &columns, const QVariantList &values)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    const int width = int(columns.size());
    // The width test comes first, or the modulo would divide by zero. Seven values for three
    // columns are refused, as is an empty column list even without values.
    if (width < 1 || values.size() % width != 0)
        throw DbError(DbError::Other,
                      QStringLiteral("insertRows: %1 values make no rows of %2").arg(values.size()).arg(width));
    if (values.isEmpty())
        return 0;
    QVector<const ColumnDef *> cols;
    QStringList names;
    for (int c = 0; c < width; ++c) {
        const ColumnDef &col = columnOrThrow(td, columns.at(c));
        cols << &col;
        names << col.name;
    }
    QVariantList bound;
    bound.reserve(values.size());
    // Values lie row after row: at width 3, index 4 is the second row's second column. They are
    // converted here because neither path below binds them through execute one column at a time.
    for (qsizetype at = 0; at < values.size(); at += width)
        for (int c = 0; c < width; ++c) {
            QVariant v = columnValue(*cols.at(c), values.at(at + c));
            refuseNul(v, cols.at(c));
            bound << std::move(v);
        }
    WriteTargets written;
    written.written = names;
    refuseStaleInitials(td, written);
    if (params_.engine == Engine::SQLite)
        return insertSqliteRows(td.name, names, bound);

    QStringList cells;
    // Cell c reads position c of each row's array, so this order must match the one the rows are
    // filled in below.
    for (int c = 0; c < width; ++c)
        cells << dialect_.jsonCell(QStringLiteral("r"), c, cols.at(c)->kind);
    QJsonArray rows;
    for (qsizetype from = 0; from < bound.size(); from += width) {
        QJsonArray row;
        for (int c = 0; c < width; ++c) {
            const QVariant &v = bound.at(from + c);
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                row.append(QJsonValue(QJsonValue::Null));
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                row.append(QJsonValue(v.toLongLong()));
                break;
            default:
                // A variant with a type but no value is null too; toString would store it as empty
                // text.
                row.append(v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString()));
            }
        }
        rows.append(row);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                            .arg(td.name, names.join(QStringLiteral(", ")), cells.join(QStringLiteral(", ")),
                                 dialect_.jsonRows(QStringLiteral("r")));
    // The whole batch is one parameter of one statement, so its length does not meet a limit on
    // bound values, and a refused row takes the others with it.
    return execute(sql, {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}

void Connection::updateRow(const QString &table, const QVariantMap &key, const QVariantMap &values,
                           long long expectedRowVer)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    // Without a key, the WHERE would be empty or hold RowVer alone, which would match every row at
    // that version.
    if (key.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("update of %1 without a key").arg(td.name));
    QStringList sets;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        // A RowVer handed in by the caller is dropped: the statement itself raises it, and must
        // not assign it twice.
        if (c.name.compare(u"RowVer", Qt::CaseInsensitive) == 0)
            continue;
        sets << c.name + QStringLiteral(" = ?");
        args << it.value(); // the column rules apply where execute binds it
    }
    // Two users read version 5; the first update makes it 6, so the second, still expecting 5,
    // matches no row and gets the conflict.
    if (td.versioned)
        sets << QStringLiteral("RowVer = RowVer + 1");
    // Reached only for an unversioned table with nothing to set, and then the row's existence goes
    // unchecked. A versioned row has its version raised even without values.
    if (sets.isEmpty())
        return;
    // Must follow the loop above: the SET placeholders come before those of the WHERE, and args
    // has to keep that order.
    const QString where = keyCondition(td, key, expectedRowVer, args);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(td.name, sets.join(QStringLiteral(", ")), where);
    if (execute(sql, args) == 0)
        throw DbError(DbError::Conflict, QStringLiteral("row of %1 changed or deleted by another user").arg(td.name));
}

void Connection::deleteRow(const QString &table, const QVariantMap &key, long long expectedRowVer)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    if (key.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("delete from %1 without a key").arg(td.name));
    QVariantList args;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(td.name, keyCondition(td, key, expectedRowVer, args));
    // A row already gone is a conflict too, even when no version was expected.
    if (execute(sql, args) == 0)
        throw DbError(DbError::Conflict, QStringLiteral("row of %1 changed or deleted by another user").arg(td.name));
}

} // namespace ly
