#include "core/OperatorRange.h"

#include "core/OperatorDept.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

namespace ly {

namespace {

const QString &checkedColumn(const QString &column)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!name.match(column).hasMatch())
        throw std::invalid_argument("operator range: not a column name");
    return column;
}

const QString kOperatorWarehouses = QStringLiteral("SELECT whcode FROM gy_whlimit WHERE czybm = ?");

} // namespace

QueryCondition operatorWarehouseCondition(const QString &column, const QString &operatorCode, bool alsoNone)
{
    const QString c = checkedColumn(column);
    QString sql = QStringLiteral("%1 IN (%2)").arg(c, kOperatorWarehouses);
    if (alsoNone)
        sql = QStringLiteral("(%1 IS NULL OR %1 = '' OR %2)").arg(c, sql);
    return {sql, {operatorCode.trimmed()}};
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
    return {QStringLiteral("SELECT CusCode, CusName FROM Gy_V_Customer WHERE StopFlag = 0 AND PersonCode = ?"),
            {operatorCode.trimmed()}};
}

std::optional<QueryCondition> operatorCodeRange(Connection &conn, const QString &helpCode,
                                                const QString &operatorCode)
{
    if (helpCode.trimmed() != kSalespersonScopeHelpCode)
        return std::nullopt;
    if (operatorStanding(conn, operatorCode.trimmed()) != OperatorStanding::Other)
        return std::nullopt;
    const QueryCondition own = ownCustomersQuery(operatorCode);
    return QueryCondition{QStringLiteral("SELECT o.CusCode FROM (%1) o").arg(own.sql), own.args};
}

QueryCondition operatorCustomerCondition(const QString &column, const QString &operatorCode)
{
    const QString c = checkedColumn(column);
    const QString op = operatorCode.trimmed();
    const QueryCondition management = managementExplainTest(QStringLiteral("z.Explain"));
    QVariantList args{op};
    args += management.args;
    args << op;
    return {QStringLiteral("(%1 IS NULL OR %1 = '' OR NOT EXISTS (SELECT 1 FROM Gy_Czygl z WHERE z.czybm = ? "
                           "AND NOT (%2)) OR %1 IN (SELECT c.CusCode FROM Gy_Customer c WHERE c.PersonCode = ?))")
                .arg(c, management.sql),
            args};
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
    const QueryCondition management = managementExplainTest(QStringLiteral("z.Explain"));
    const QueryCondition own = ownCustomersQuery(op);
    QVariantList args{op};
    args += management.args;
    args += own.args;
    args << code;
    const QVariant taken = conn.scalar(
        QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM Gy_Czygl z WHERE z.czybm = ? AND NOT (%1)) "
                       "OR EXISTS (SELECT 1 FROM (%2) o WHERE o.CusCode = ?) THEN 1 ELSE 0 END")
            .arg(management.sql, own.sql),
        args);
    return taken.toInt() != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

} // namespace ly
