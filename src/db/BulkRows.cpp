#include "BulkRows.h"

#include "Catalog.h"
#include "Connection.h"
#include "RecordSet.h"

#include <algorithm>
#include <limits>

namespace ly {

namespace {

// The values one many-row statement binds: a couple of thousand, far below
// what the engines allow (SQLite 32,766, PostgreSQL 65,535). SQLite's Qt
// driver names every placeholder and SQLite looks each name up by a linear
// search, so that preparing a statement of n values takes time growing with
// n squared (2,000 values about 15 ms, 16,000 about 0.9 s, 32,000 about
// 3.6 s). Rows that must go in one statement whatever their number go as one
// bound text (Connection::insertRows).
constexpr qsizetype kValuesPerStatement = 2000;

} // namespace

long long executeRows(Connection &conn, const QString &head, const QString &row, int width, const QVariantList &values)
{
    return executeRows(conn, head, {}, row, width, values, {});
}

long long executeRows(Connection &conn, const QString &head, const QVariantList &headValues, const QString &row,
                      int width, const QVariantList &values, const QString &tail, int maxRows)
{
    if (width < 1 || values.size() % width != 0)
        throw DbError(DbError::Other,
                      QStringLiteral("executeRows: %1 values make no rows of %2").arg(values.size()).arg(width));
    const qsizetype rowsPer =
        std::clamp<qsizetype>((kValuesPerStatement - headValues.size()) / width, 1, std::max(maxRows, 1));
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

namespace {

// One update of many rows named by `keyColumns` (each typed in the derived
// table as its column: `integerKeys` or a number column as a number, a code
// as a code): each of `columns` gets its row's value added (`add`) or set,
// rounded to the column's scale; `alsoSet` with `alsoArgs` sets more columns
// of every row alike. As many rows to a statement as a couple of thousand
// values make.
long long updateKeyedRows(Connection &conn, const QString &table, const QStringList &keyColumns,
                          const QStringList &integerKeys, const QStringList &columns, const QVector<KeyedDelta> &rows,
                          bool add, const QString &alsoSet, const QVariantList &alsoArgs, const QString &condition,
                          const QVariantList &args)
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
        const bool number = integerKeys.contains(keyColumns[i], Qt::CaseInsensitive) || k->kind == ColKind::Id ||
                            k->kind == ColKind::Int;
        // A code compares without case as in a one-row update: on PostgreSQL
        // the derived table's text would compare with case. A record id may
        // pass what a 32-bit integer holds.
        cells << (number ? (k->kind == ColKind::Int ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("CAST(? AS BIGINT)"))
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
        sets << columns[i] + QStringLiteral(" = ") + d.round(add ? columns[i] + QStringLiteral(" + ") + v : v, c->scale);
    }
    if (!alsoSet.isEmpty())
        sets << alsoSet;
    const QString row = QStringLiteral("(") + cells.join(QStringLiteral(", ")) + QStringLiteral(")");
    const qsizetype chunk = std::clamp<qsizetype>(kValuesPerStatement / cells.size(), 1, 1000);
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
        bound << alsoArgs << args;
        const QString sql = QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE %3 SET %4 FROM v WHERE %5")
                                .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), table,
                                     sets.join(QStringLiteral(", ")), match.join(QStringLiteral(" AND "))) +
                            (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
        changed += conn.execute(sql, bound);
    }
    return changed;
}

// Rows whose key is a list of its parts, as the keyed form takes them.
QVector<KeyedDelta> keyedRows(const QVector<RowDelta> &rows, qsizetype parts)
{
    QVector<KeyedDelta> keyed;
    keyed.reserve(rows.size());
    for (const RowDelta &r : rows) {
        QVariantList keys = parts == 1 && r.key.typeId() != QMetaType::QVariantList ? QVariantList{r.key} : r.key.toList();
        if (keys.size() != parts)
            throw DbError(DbError::Other, QStringLiteral("BulkRows: a key of %1 parts wanted").arg(parts));
        keyed.append({std::move(keys), r.values});
    }
    return keyed;
}

} // namespace

long long addToRows(Connection &conn, const QString &table, const QString &keyColumn, bool integerKey,
                    const QStringList &columns, const QVector<RowDelta> &rows, const QString &condition,
                    const QVariantList &args)
{
    return updateKeyedRows(conn, table, {keyColumn}, integerKey ? QStringList{keyColumn} : QStringList{}, columns,
                           keyedRows(rows, 1), true, {}, {}, condition, args);
}

long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns,
                    const QStringList &integerKeys, const QStringList &columns, const QVector<KeyedDelta> &rows,
                    const QString &condition, const QVariantList &args)
{
    return updateKeyedRows(conn, table, keyColumns, integerKeys, columns, rows, true, {}, {}, condition, args);
}

long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                    const QVector<RowDelta> &rows, const QString &condition, const QVariantList &args)
{
    return updateKeyedRows(conn, table, keyColumns, {}, columns, keyedRows(rows, keyColumns.size()), true, {}, {},
                           condition, args);
}

long long setRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                  const QVector<RowDelta> &rows, const QString &alsoSet, const QVariantList &alsoArgs)
{
    return updateKeyedRows(conn, table, keyColumns, {}, columns, keyedRows(rows, keyColumns.size()), false, alsoSet,
                           alsoArgs, {}, {});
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

void requireRowFits(Connection &conn, const QString &table, const QVariantMap &row)
{
    if (!rowFitsColumns(conn.catalog().table(table), row))
        throw DbError(DbError::OutOfRange, QStringLiteral("a value does not fit its column of ") + table);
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
    // PostgreSQL prepares a list of any length quickly: a long document's keys
    // take one statement there.
    if (chunk == kAllKeys)
        chunk = int(std::max<qsizetype>((conn.dialect().isPostgres() ? conn.dialect().maxBoundValues()
                                                                      : kValuesPerStatement) -
                                            headArgs.size() - tailArgs.size(),
                                        1));
    for (qsizetype from = 0; from < keys.size(); from += chunk) {
        const QVariantList part = keys.mid(from, chunk);
        RecordSet rs = conn.query(head + Dialect::inList(int(part.size())) + tail, headArgs + part + tailArgs);
        if (each)
            each(rs);
    }
}

void queryByCodes(Connection &conn, const QString &sql, const QVariantList &codes, const QVariantList &args,
                  const std::function<void(RecordSet &)> &each)
{
    // A few codes are an IN list, which each engine takes as index lookups.
    constexpr qsizetype kListed = 16;
    // As many codes to a statement as queryInChunks takes keys.
    const Dialect &d = conn.dialect();
    const qsizetype chunk =
        std::max<qsizetype>((d.isPostgres() ? d.maxBoundValues() : kValuesPerStatement) - args.size(), 1);
    const QString cell = d.isPostgres() ? QStringLiteral("(CAST(? AS citext))") : QStringLiteral("(?)");
    QString full; // the text of a whole chunk, made once
    for (qsizetype from = 0; from < codes.size(); from += chunk) {
        const qsizetype n = std::min(chunk, codes.size() - from);
        QString text;
        if (n == chunk && !full.isEmpty()) {
            text = full;
        } else if (n <= kListed) {
            text = QString(sql)
                       .replace(QStringLiteral("%codes_from "), QString())
                       .replace(QStringLiteral("%codes_match"), QStringLiteral("IN ") + Dialect::inList(int(n)));
        } else {
            QStringList cells;
            cells.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                cells << cell;
            text = QStringLiteral("WITH v(k) AS (VALUES ") + cells.join(QStringLiteral(", ")) + QStringLiteral(") ") +
                   QString(sql)
                       .replace(QStringLiteral("%codes_from "), QStringLiteral("v CROSS JOIN "))
                       .replace(QStringLiteral("%codes_match"), QStringLiteral("= v.k"));
            if (n == chunk)
                full = text;
        }
        RecordSet rs = conn.query(text, codes.mid(from, n) + args);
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

namespace {

// Writes `rows` of `t` (each with the columns `keys`) many to a statement,
// leaving out a column that every row leaves at its default.
void insertAlike(Connection &conn, const TableDef *t, const QStringList &keys, const QVector<const QVariantMap *> &rows)
{
    QStringList columns;
    QVector<int> kept;
    for (int k = 0; k < keys.size(); ++k) {
        const ColumnDef *c = t->column(keys[k]);
        if (!c)
            throw DbError(DbError::NotFound, QStringLiteral("no column %1 in %2").arg(keys[k], t->name));
        // (Not a column another is made from.)
        const bool source = std::any_of(t->columns.cbegin(), t->columns.cend(), [&](const ColumnDef &other) {
            return other.initialsOf.compare(c->name, Qt::CaseInsensitive) == 0;
        });
        const bool defaulted = !source && std::all_of(rows.cbegin(), rows.cend(), [&](const QVariantMap *r) {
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
    values.reserve(rows.size() * columns.size());
    for (const QVariantMap *r : rows) {
        const QList<QVariant> all = r->values();
        for (const int k : kept)
            values << all[k];
    }
    executeRows(conn, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(t->name, columns.join(QStringLiteral(", "))),
                Dialect::inList(int(columns.size())), int(columns.size()), values);
}

} // namespace

void insertValueRows(Connection &conn, const QString &table, const QStringList &columns,
                     const QVector<QVariantList> &rows, int &rowNo)
{
    const TableDef *t = conn.catalog().table(table);
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
    const QString row = Dialect::inList(int(columns.size()));
    QVariantList together;
    together.reserve(rows.size() * columns.size());
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap named;
        for (int c = 0; c < columns.size(); ++c)
            named.insert(columns[c], rows[i].value(c));
        if (rowFitsColumns(t, named)) {
            together << rows[i];
            continue;
        }
        // Alone, so that the refusal names this row.
        rowNo = i + 1;
        conn.execute(head + row, rows[i]);
    }
    rowNo = int(rows.size());
    if (!together.isEmpty())
        executeRows(conn, head, row, int(columns.size()), together);
}

void insertRows(Connection &conn, const QString &table, const QVector<QVariantMap> &rows, int &rowNo)
{
    const TableDef *t = conn.catalog().table(table);
    if (!t)
        throw DbError(DbError::NotFound, QStringLiteral("no table ") + table);
    // Rows with the same columns go together, in row order.
    QVector<QStringList> columnSets;
    QVector<QVector<const QVariantMap *>> groups;
    QVector<int> firstOf;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rowFitsColumns(t, rows[i])) {
            // Written alone, so that the refusal names this row.
            rowNo = i + 1;
            conn.insertRow(table, rows[i]);
            continue;
        }
        const QStringList keys = rows[i].keys();
        const qsizetype g = columnSets.indexOf(keys);
        if (g >= 0) {
            groups[g].append(&rows[i]);
        } else {
            columnSets.append(keys);
            groups.append({&rows[i]});
            firstOf.append(i + 1);
        }
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        rowNo = firstOf[g];
        insertAlike(conn, t, columnSets[g], groups[g]);
    }
    rowNo = int(rows.size());
}

} // namespace ly
