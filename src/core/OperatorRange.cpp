/*
 * Turns an operator's warehouse and customer rights into SQL conditions, 1/0 flag columns and
 * direct checks. The flag builders only return SQL with its bound values, for a caller to place in
 * its own read, while the two checks that take a connection run one statement, or none when
 * nothing is asked. Values are positional, so each args list must follow the order of the
 * placeholders in its SQL.
 */
#include "core/OperatorRange.h"

#include "db/Connection.h"
#include "db/Dialect.h"

#include <QSet>

namespace ly {

QueryCondition operatorRightRows(const QString &operatorCode)
{
    return {QStringLiteral("czybm = ?"), {operatorCode.trimmed()}};
}

QueryCondition operatorWarehousesFlag(const QStringList &columns, const QString &operatorCode)
{
    QStringList terms;
    QVariantList args;
    for (const QString &column : columns) {
        const QueryCondition c = operatorWarehouseCondition(column, operatorCode, true);
        terms << c.sql;
        args += c.args;
    }
    if (terms.isEmpty())
        return {QStringLiteral("1"), {}};
    return {QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(terms.join(QStringLiteral(" AND "))), args};
}

bool operatorMayUseWarehouses(Connection &conn, const QString &operatorCode, const QStringList &codes)
{
    QVariantList asked;
    QSet<QString> seen;
    // Repeats are dropped regardless of case because the count below is compared with the size of
    // this list: "A1 ", "a1" and "" ask for one code, so one distinct right is enough. A repeat
    // left in would raise the expected count and refuse a permitted operator.
    for (const QString &code : codes)
        if (const QString c = code.trimmed(); !c.isEmpty() && !seen.contains(c.toLower())) {
            seen.insert(c.toLower());
            asked << c;
        }
    if (asked.isEmpty())
        return true;
    QVariantList args{operatorCode.trimmed()};
    args += asked;
    const RecordSet rs = conn.query(QStringLiteral("SELECT COUNT(DISTINCT whcode) FROM gy_whlimit "
                                                   "WHERE czybm = ? AND whcode IN %1")
                                        .arg(Dialect::inList(int(asked.size()))),
                                    args);
    return rs.toInt64(0, 0) == asked.size();
}

QueryCondition ownCustomersQuery(const QString &operatorCode)
{
    const QueryCondition own = operatorCustomers(operatorCode, ReadPurpose::Take);
    return {QStringLiteral("SELECT CusCode, CusName FROM Gy_V_Customer WHERE CusCode IN (%1)").arg(own.sql), own.args};
}

QueryCondition operatorCustomerFlag(const QString &column, const std::optional<QString> &rangeOf)
{
    if (!rangeOf)
        return {QStringLiteral("1"), {}};
    const QueryCondition c = operatorCustomerCondition(column, *rangeOf);
    return {QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(c.sql), c.args};
}

BillOutcome confirmNewEntryCustomer(Connection &conn, const QString &customerCode,
                                    const std::optional<QString> &rangeOf)
{
    const QString code = customerCode.trimmed();
    if (!rangeOf || code.isEmpty())
        return BillOutcome::done();
    const QString op = rangeOf->trimmed();
    const QueryCondition management = managementExplainTest(QStringLiteral("ly_z.Explain"));
    const QueryCondition own = operatorCustomers(op, ReadPurpose::Take);
    // Order of the placeholders: the operator, the management test, his own customers, then the
    // customer code.
    QVariantList args{op};
    args += management.args;
    args += own.args;
    args << code;
    // The first branch passes when he has no Gy_Czygl row failing the management test, which
    // includes a code with no row at all; otherwise the customer must be among his own.
    const QVariant in = conn.scalar(
        QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM Gy_Czygl ly_z WHERE ly_z.czybm = ? AND NOT (%1)) "
                       "OR EXISTS (SELECT 1 FROM (%2) o WHERE o.CusCode = ?) THEN 1 ELSE 0 END")
            .arg(management.sql, own.sql),
        args);
    return in.toInt() != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

} // namespace ly
