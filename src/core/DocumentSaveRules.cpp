/*
 * Checks header fields and line figures against their layout rules, and writes a document's lines.
 * Both checks stop at the first broken rule and return a refusal that carries the field or cell
 * concerned. insertLineValues reports by exception instead, with the line number in `lineNo`.
 */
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

BillOutcome checkLineFigures(const QVector<LineColumnRule> &rules, const std::function<QString(const QString &)> &cell,
                             int n, const NumberPrecisions &digits)
{
    for (const LineColumnRule &r : rules)
        if (r.editable && isFigureType(r.figure.dataType) && !typedFigureTaken(cell(r.code).trimmed(), r.figure, digits))
            return lineOutOfRangeRefusal(n).atCell(n, r.code);
    return BillOutcome::done();
}

BillOutcome checkRequiredHeaderFields(const QVector<HeaderFieldRule> &rules,
                                      const std::function<QString(int)> &fieldText)
{
    QVector<HeaderFieldRule> ordered = rules;
    // Sorts a copy, leaving the caller's order alone; rules that share an index keep their given
    // order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HeaderFieldRule &a, const HeaderFieldRule &b) { return a.index < b.index; });
    for (const HeaderFieldRule &r : ordered) {
        const QString text = fieldText(r.index).trimmed();
        if (r.notAllowEmpty == 1 && text.isEmpty())
            return BillOutcome::refused(r.name + QStringLiteral("不能为空!")).atField(r.index);
        // Only the leading number counts: "0.00", "abc" and an empty text are all zero, while
        // "12abc" is 12.
        if (r.notAllowEmpty == 2 && leadingDecimal(text).isZero())
            return BillOutcome::refused(r.name + QStringLiteral("不能为零!")).atField(r.index);
    }
    return BillOutcome::done();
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
            // Any other failure leaves from here and replaces the error insertLineValues was
            // handling.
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
        // Declared inside the try so that it is undone before the handler runs: PostgreSQL accepts
        // no further statement in a failed transaction until it is rolled back to a savepoint.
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
