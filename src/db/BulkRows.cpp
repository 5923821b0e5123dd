#include "BulkRows.h"

#include "Catalog.h"
#include "Connection.h"
#include "RecordSet.h"

#include <algorithm>
#include <limits>

namespace ly {

long long executeRows(Connection &conn, const QString &head, const QString &row, int width, const QVariantList &values)
{
    return executeRows(conn, head, {}, row, width, values, {});
}

long long executeRows(Connection &conn, const QString &head, const QVariantList &headValues, const QString &row,
                      int width, const QVariantList &values, const QString &tail)
{
    if (width < 1 || values.size() % width != 0)
        throw DbError(DbError::Other,
                      QStringLiteral("executeRows: %1 values make no rows of %2").arg(values.size()).arg(width));
    constexpr qsizetype kMaxValues = 2000;
    constexpr qsizetype kMaxRows = 100;
    const qsizetype rowsPer = std::clamp<qsizetype>((kMaxValues - headValues.size()) / width, 1, kMaxRows);
    const qsizetype rows = values.size() / width;
    long long affected = 0;
    QString full; // the text of a whole statement's rows, made once
    for (qsizetype from = 0; from < rows; from += rowsPer) {
        const qsizetype n = std::min(rowsPer, rows - from);
        QString text;
        if (n == rowsPer && !full.isEmpty()) {
            text = full;
        } else {
            text = head;
            for (qsizetype k = 0; k < n; ++k)
                text += (k ? QStringLiteral(", ") : QString()) + row;
            text += tail;
            if (n == rowsPer)
                full = text;
        }
        affected += conn.execute(text, headValues + values.mid(from * width, n * width));
    }
    return affected;
}

long long addToRows(Connection &conn, const QString &table, const QString &keyColumn, bool integerKey,
                    const QStringList &columns, const QVector<RowDelta> &rows, const QString &condition,
                    const QVariantList &args)
{
    QVector<KeyedDelta> keyed;
    keyed.reserve(rows.size());
    for (const RowDelta &r : rows)
        keyed.append({{r.key}, r.values});
    return addToRows(conn, table, {keyColumn}, integerKey ? QStringList{keyColumn} : QStringList{}, columns, keyed,
                     condition, args);
}

long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns,
                    const QStringList &integerKeys, const QStringList &columns, const QVector<KeyedDelta> &rows,
                    const QString &condition, const QVariantList &args)
{
    const Dialect &d = conn.dialect();
    const TableDef *t = conn.catalog().table(table);
    if (!t || keyColumns.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("addToRows: unknown table or key ") + table);
    QStringList names, cells, match, sets;
    for (int i = 0; i < keyColumns.size(); ++i) {
        const ColumnDef *k = t->column(keyColumns[i]);
        if (!k)
            throw DbError(DbError::Other, QStringLiteral("addToRows: unknown key ") + keyColumns[i]);
        names << QStringLiteral("k%1").arg(i);
        // A code compares without case as in a one-row update: on PostgreSQL
        // the derived table's text would compare with case.
        cells << (integerKeys.contains(keyColumns[i], Qt::CaseInsensitive) ? QStringLiteral("CAST(? AS INTEGER)")
                  : d.isPostgres() && k->kind == ColKind::Code ? QStringLiteral("CAST(? AS citext)")
                                                               : QStringLiteral("?"));
        match << QStringLiteral("%1.%2 = v.k%3").arg(table, keyColumns[i]).arg(i);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnDef *c = t->column(columns[i]);
        if (!c)
            throw DbError(DbError::Other, QStringLiteral("addToRows: unknown column ") + columns[i]);
        const QString v = QStringLiteral("v.d%1").arg(i);
        names << QStringLiteral("d%1").arg(i);
        cells << d.castDecimal(QStringLiteral("?"));
        sets << columns[i] + QStringLiteral(" = ") + d.round(columns[i] + QStringLiteral(" + ") + v, c->scale);
    }
    const QString row = QStringLiteral("(") + cells.join(QStringLiteral(", ")) + QStringLiteral(")");
    // As many rows as a couple of thousand values make.
    const qsizetype chunk = std::clamp<qsizetype>(2000 / cells.size(), 1, 1000);
    long long changed = 0;
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, rows.size() - from);
        QStringList values;
        QVariantList bound;
        for (qsizetype r = from; r < from + n; ++r) {
            if (rows[r].keys.size() != keyColumns.size() || rows[r].values.size() != columns.size())
                throw DbError(DbError::Other, QStringLiteral("addToRows: a row of the wrong width for ") + table);
            values << row;
            bound << rows[r].keys;
            for (const Decimal &v : rows[r].values)
                bound << v.toVariant();
        }
        bound << args;
        const QString sql = QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE %3 SET %4 FROM v WHERE %5")
                                .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), table,
                                     sets.join(QStringLiteral(", ")), match.join(QStringLiteral(" AND "))) +
                            (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
        changed += conn.execute(sql, bound);
    }
    return changed;
}

bool rowFitsColumns(const TableDef *t, const QVariantMap &row)
{
    if (!t)
        return true;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        const ColumnDef *c = t->column(it.key());
        if (!c || it.value().isNull())
            continue;
        // What the data layer refuses of any bound value.
        if (it.value().typeId() == QMetaType::QString && it.value().toString().contains(QChar(u'\0')))
            return false;
        if (c->isDecimal()) {
            const Decimal d = Decimal::fromVariant(it.value()).rounded(c->scale);
            // Digits past the 15 both engines keep exactly, as the data layer counts them.
            const bool wholeInteger = d.isWhole() && d.abs() < Decimal(std::numeric_limits<long long>::max());
            if (d.significantDigits() > 15 && !wholeInteger)
                return false;
            if (c->precision > 0 &&
                d.abs() >= Decimal::fromString(QStringLiteral("1") + QString(c->precision - c->scale, u'0')))
                return false;
        } else if (c->isText() && c->length > 0 && it.value().toString().size() > c->length) {
            return false;
        }
    }
    return true;
}

void queryInChunks(Connection &conn, const QString &head, const QVariantList &keys, const QString &tail,
                   const std::function<void(RecordSet &)> &each, int chunk)
{
    queryInChunks(conn, head, {}, keys, tail, {}, each, chunk);
}

void queryInChunks(Connection &conn, const QString &head, const QVariantList &headArgs, const QVariantList &keys,
                   const QString &tail, const QVariantList &tailArgs, const std::function<void(RecordSet &)> &each,
                   int chunk)
{
    for (qsizetype from = 0; from < keys.size(); from += chunk) {
        const QVariantList part = keys.mid(from, chunk);
        RecordSet rs = conn.query(head + Dialect::inList(int(part.size())) + tail, headArgs + part + tailArgs);
        if (each)
            each(rs);
    }
}

namespace {

// Whether `v` leaves column `c` as its default would: NULL in a nullable
// column without one (a value the column rules make NULL included), '' or 0
// where that is the default.
bool atDefault(const ColumnDef &c, const QVariant &v)
{
    const bool null = !v.isValid() || v.isNull();
    if (c.defaultSql.isEmpty()) {
        if (!c.nullable)
            return false;
        if (null)
            return true;
        const bool emptyIsNull = c.kind == ColKind::Code || c.kind == ColKind::Date || c.kind == ColKind::DateTime;
        return emptyIsNull && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
    }
    if (null)
        return false;
    if (c.defaultSql == QStringLiteral("''"))
        return c.isText() && v.typeId() == QMetaType::QString &&
               (c.kind == ColKind::Code ? v.toString().trimmed() : v.toString()).isEmpty();
    if (c.defaultSql == QStringLiteral("0") &&
        (c.isDecimal() || c.kind == ColKind::Int || c.kind == ColKind::Id)) {
        const std::optional<Decimal> d = Decimal::parse(RecordSet::variantText(v).trimmed());
        return d && d->isZero();
    }
    return false;
}

} // namespace

void insertRows(Connection &conn, const QString &table, const QVector<QVariantMap> &rows, int &rowNo)
{
    const TableDef *t = conn.catalog().table(table);
    if (!t)
        throw DbError(DbError::NotFound, QStringLiteral("no table ") + table);
    QVector<const QVariantMap *> together;
    together.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (rowFitsColumns(t, rows[i])) {
            together.append(&rows[i]);
            continue;
        }
        // Written alone, so that the refusal names this row.
        rowNo = i + 1;
        conn.insertRow(table, rows[i]);
    }
    rowNo = int(rows.size());
    if (together.isEmpty())
        return;
    // Every row has the same columns; the names are checked against the
    // catalog. A column every row leaves at its default is left out: the
    // rows are the same, with fewer values to send.
    const QStringList keys = together.first()->keys();
    for (const QVariantMap *r : together)
        if (r->keys() != keys)
            throw DbError(DbError::Other, QStringLiteral("insertRows: rows of different columns for ") + table);
    QStringList columns;
    QVector<int> kept;
    for (int k = 0; k < keys.size(); ++k) {
        const ColumnDef *c = t->column(keys[k]);
        if (!c)
            throw DbError(DbError::NotFound, QStringLiteral("no column %1 in %2").arg(keys[k], table));
        // (Not a column another is made from.)
        const bool source = std::any_of(t->columns.cbegin(), t->columns.cend(), [&](const ColumnDef &other) {
            return other.initialsOf.compare(c->name, Qt::CaseInsensitive) == 0;
        });
        const bool defaulted = !source && std::all_of(together.cbegin(), together.cend(), [&](const QVariantMap *r) {
            return atDefault(*c, r->value(keys[k]));
        });
        if (!defaulted) {
            columns << c->name;
            kept << k;
        }
    }
    if (columns.isEmpty()) { // a row of defaults only still names its first column
        columns << t->column(keys.first())->name;
        kept << 0;
    }
    QVariantList values;
    values.reserve(together.size() * columns.size());
    for (const QVariantMap *r : together) {
        const QList<QVariant> all = r->values();
        for (const int k : kept)
            values << all[k];
    }
    executeRows(conn, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(t->name, columns.join(QStringLiteral(", "))),
                Dialect::inList(int(columns.size())), int(columns.size()), values);
}

} // namespace ly
