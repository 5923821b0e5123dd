/*
 * Reads one stored document's checker and a computed warehouse flag in a single query, then turns
 * them into an outcome.
 */
#include "warehouse/posting/PostedInRange.h"

#include "core/OperatorRange.h"
#include "db/Connection.h"
#include "db/RecordSet.h"

namespace ly {

BillOutcome postedOrOutOfRange(Connection &conn, const QString &operatorCode, const QString &table,
                               const QString &idColumn, long long id, const QString &postedMessage)
{
    const QueryCondition range = operatorWarehousesFlag({QStringLiteral("WhCode")}, operatorCode);
    // The range is selected as a column, not put in WHERE, so an out-of-range document differs
    // from a missing one; its placeholders come first, hence the argument order.
    const RecordSet rs = conn.query(
        QStringLiteral("SELECT ChalkitupMan, %1 AS InRange FROM %2 WHERE %3 = ?").arg(range.sql, table, idColumn),
        range.args + QVariantList{id});
    if (rs.eof())
        return BillOutcome::done();
    if (rs.toInt(u"InRange") == 0)
        return BillOutcome::refused(kWarehouseOutOfRangeMessage);
    // A checker of blanks alone counts as not posted.
    if (!rs.trimmed(u"ChalkitupMan").isEmpty())
        return BillOutcome::told(postedMessage);
    return BillOutcome::done();
}

} // namespace ly
