#include "BulkRows.h"

#include "Connection.h"

#include <algorithm>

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

} // namespace ly
