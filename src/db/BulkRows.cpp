#include "BulkRows.h"

#include "Catalog.h"
#include "Connection.h"

#include <algorithm>

namespace ly {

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
    constexpr qsizetype kMaxValues = 2000;
    const qsizetype rowsPer = std::clamp<qsizetype>((kMaxValues - headValues.size()) / width, 1, std::max(maxRows, 1));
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

// One update of many rows named by `keys` (each a column and how its value
// is typed in the derived table): each column gets its row's value added
// (`add`) or set, rounded to the column's scale; `alsoSet` with `alsoArgs`
// sets more columns of every row alike.
long long updateKeyedRows(Connection &conn, const QString &table, const QVector<std::pair<QString, QString>> &keys,
                          const QStringList &columns, const QVector<RowDelta> &rows, bool add, const QString &alsoSet,
                          const QVariantList &alsoArgs, const QString &condition, const QVariantList &args)
{
    const Dialect &d = conn.dialect();
    const TableDef *t = conn.catalog().table(table);
    if (!t)
        throw DbError(DbError::Other, QStringLiteral("addToRows: unknown table ") + table);
    QStringList names, cells, matches, sets;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        if (!t->column(keys[k].first))
            throw DbError(DbError::Other, QStringLiteral("addToRows: unknown key ") + keys[k].first);
        const QString name = k == 0 ? QStringLiteral("k") : QStringLiteral("k%1").arg(k);
        names << name;
        cells << keys[k].second;
        matches << QStringLiteral("%1.%2 = v.%3").arg(table, keys[k].first, name);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnDef *c = t->column(columns[i]);
        if (!c)
            throw DbError(DbError::Other, QStringLiteral("addToRows: unknown column ") + columns[i]);
        const QString v = QStringLiteral("v.d%1").arg(i);
        names << QStringLiteral("d%1").arg(i);
        sets << columns[i] + QStringLiteral(" = ") +
                    d.round(add ? columns[i] + QStringLiteral(" + ") + v : v, c->scale);
        cells << d.castDecimal(QStringLiteral("?"));
    }
    if (!alsoSet.isEmpty())
        sets << alsoSet;
    const QString row = QStringLiteral("(") + cells.join(QStringLiteral(", ")) + QStringLiteral(")");
    // Set rows go as many to a statement as a couple of thousand values make.
    const qsizetype chunk = add ? 200 : std::max<qsizetype>(1, 2000 / cells.size());
    long long changed = 0;
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const qsizetype n = std::min<qsizetype>(chunk, rows.size() - from);
        QStringList values;
        QVariantList bound;
        for (qsizetype r = from; r < from + n; ++r) {
            values << row;
            if (rows[r].key.typeId() == QMetaType::QVariantList)
                bound += rows[r].key.toList();
            else
                bound << rows[r].key;
            for (const Decimal &v : rows[r].values)
                bound << v.toVariant();
        }
        bound << alsoArgs << args;
        const QString sql = QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE %3 SET %4 FROM v WHERE %5")
                                .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), table,
                                     sets.join(QStringLiteral(", ")), matches.join(QStringLiteral(" AND "))) +
                            (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
        changed += conn.execute(sql, bound);
    }
    return changed;
}

} // namespace

long long addToRows(Connection &conn, const QString &table, const QString &keyColumn, bool integerKey,
                    const QStringList &columns, const QVector<RowDelta> &rows, const QString &condition,
                    const QVariantList &args)
{
    return updateKeyedRows(conn, table,
                           {{keyColumn, integerKey ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("?")}}, columns,
                           rows, true, {}, {}, condition, args);
}

namespace {

// The keys of `table` by `keyColumns`, each typed as its column.
QVector<std::pair<QString, QString>> typedKeys(Connection &conn, const QString &table, const QStringList &keyColumns,
                                              const QVector<RowDelta> &rows)
{
    const TableDef *t = conn.catalog().table(table);
    QVector<std::pair<QString, QString>> keys;
    for (const QString &k : keyColumns) {
        const ColumnDef *c = t ? t->column(k) : nullptr;
        const ColKind kind = c ? c->kind : ColKind::Text;
        keys.append({k, kind == ColKind::Id    ? QStringLiteral("CAST(? AS BIGINT)")
                        : kind == ColKind::Int ? QStringLiteral("CAST(? AS INTEGER)")
                                               : QStringLiteral("?")});
    }
    for (const RowDelta &r : rows)
        if (r.key.toList().size() != keyColumns.size())
            throw DbError(DbError::Other, QStringLiteral("BulkRows: a key of %1 parts wanted").arg(keyColumns.size()));
    return keys;
}

} // namespace

long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                    const QVector<RowDelta> &rows, const QString &condition, const QVariantList &args)
{
    return updateKeyedRows(conn, table, typedKeys(conn, table, keyColumns, rows), columns, rows, true, {}, {}, condition,
                           args);
}

long long setRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                  const QVector<RowDelta> &rows, const QString &alsoSet, const QVariantList &alsoArgs)
{
    return updateKeyedRows(conn, table, typedKeys(conn, table, keyColumns, rows), columns, rows, false, alsoSet,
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
        if (c->isDecimal() && c->precision > 0) {
            const Decimal limit = Decimal::fromString(QStringLiteral("1") + QString(c->precision - c->scale, u'0'));
            if (Decimal::fromVariant(it.value()).rounded(c->scale).abs() >= limit)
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
    for (qsizetype from = 0; from < keys.size(); from += chunk) {
        const QVariantList part = keys.mid(from, chunk);
        RecordSet rs = conn.query(head + Dialect::inList(int(part.size())) + tail, part);
        if (each)
            each(rs);
    }
}

} // namespace ly
