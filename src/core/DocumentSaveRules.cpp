#include "core/DocumentSaveRules.h"

#include "core/FieldChecks.h"
#include "db/BulkRows.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace ly {

BillOutcome checkRequiredHeaderFields(const QVector<HeaderFieldRule> &rules,
                                      const std::function<QString(int)> &fieldText)
{
    QVector<HeaderFieldRule> ordered = rules;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HeaderFieldRule &a, const HeaderFieldRule &b) { return a.index < b.index; });
    for (const HeaderFieldRule &r : ordered) {
        const QString text = fieldText(r.index).trimmed();
        if (r.notAllowEmpty == 1 && text.isEmpty())
            return BillOutcome::refused(r.name + QStringLiteral("不能为空!")).atField(r.index);
        if (r.notAllowEmpty == 2 && leadingDecimal(text).isZero())
            return BillOutcome::refused(r.name + QStringLiteral("不能为零!")).atField(r.index);
    }
    return BillOutcome::done();
}

void insertDocumentLines(Connection &conn, const QString &table, const QVector<QVariantMap> &rows, int &lineNo)
{
    const TableDef *t = conn.catalog().table(table);
    if (!t)
        throw DbError(DbError::NotFound, QStringLiteral("no table ") + table);
    // Lines with the same columns go together, in line order.
    QMap<QStringList, QVector<int>> byColumns;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rowFitsColumns(t, rows[i])) {
            lineNo = i + 1;
            conn.insertRow(table, rows[i]);
            continue;
        }
        byColumns[rows[i].keys()].append(i);
    }
    for (auto it = byColumns.constBegin(); it != byColumns.constEnd(); ++it) {
        const QStringList &columns = it.key();
        for (const QString &c : columns)
            if (!t->column(c))
                throw DbError(DbError::NotFound, QStringLiteral("no column %1 in %2").arg(c, table));
        QVariantList values;
        values.reserve(it.value().size() * columns.size());
        for (int i : it.value())
            for (const QString &c : columns)
                values << rows[i].value(c);
        lineNo = it.value().first() + 1;
        executeRows(conn, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", "))),
                    Dialect::inList(int(columns.size())), int(columns.size()), values);
    }
    lineNo = 0;
}

namespace {

// The first line that fails alone for a value out of range, each tried in a
// savepoint rolled back at once; 0 when none does.
int lineOutOfRange(Connection &conn, const QString &insertOne, int width, const QVariantList &rows)
{
    for (int n = 0; qsizetype(n) * width < rows.size(); ++n) {
        Transaction trial(conn);
        try {
            conn.execute(insertOne, rows.mid(qsizetype(n) * width, width));
        } catch (const DbError &e) {
            if (e.kind() == DbError::OutOfRange)
                return n + 1;
            throw;
        }
    }
    return 0;
}

} // namespace

void insertLineValues(Connection &conn, const QString &insertHead, int width, const QVariantList &rows, int &lineNo)
{
    const QString row = Dialect::inList(width);
    try {
        Transaction lines(conn);
        executeRows(conn, insertHead, row, width, rows);
        lines.commit();
    } catch (const DbError &e) {
        if (e.kind() == DbError::OutOfRange)
            lineNo = lineOutOfRange(conn, insertHead + row, width, rows);
        throw;
    }
}

} // namespace ly
