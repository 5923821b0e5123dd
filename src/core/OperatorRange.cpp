#include "core/OperatorRange.h"

#include "core/OperatorDept.h"
#include "core/OperatorReads.h"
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

const QString kOperatorWarehouses = QStringLiteral("SELECT ly_l.whcode FROM gy_whlimit ly_l WHERE ly_l.czybm = ?");

} // namespace

QueryCondition operatorWarehouseCondition(const QString &column, const QString &operatorCode, bool alsoNone)
{
    const QString c = checkedColumn(column);
    QString sql = QStringLiteral("%1 IN (%2)").arg(c, kOperatorWarehouses);
    if (alsoNone)
        sql = QStringLiteral("(%1 IS NULL OR %1 = '' OR %2)").arg(c, sql);
    return {sql, {operatorCode.trimmed()}};
}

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

QueryCondition operatorCustomers(const QString &operatorCode, ReadPurpose purpose)
{
    return {QStringLiteral("SELECT ly_c.CusCode FROM Gy_Customer ly_c WHERE ly_c.PersonCode = ?%1")
                .arg(purpose == ReadPurpose::Take ? QStringLiteral(" AND ly_c.StopFlag = 0") : QString()),
            {operatorCode.trimmed()}};
}

QueryCondition ownCustomersQuery(const QString &operatorCode)
{
    const QueryCondition own = operatorCustomers(operatorCode, ReadPurpose::Take);
    return {QStringLiteral("SELECT CusCode, CusName FROM Gy_V_Customer WHERE CusCode IN (%1)").arg(own.sql), own.args};
}

std::optional<QueryCondition> operatorCodeRange(Connection &conn, const QString &helpCode,
                                                const QString &operatorCode)
{
    const QVariant sql =
        conn.scalar(QStringLiteral("SELECT sql_string FROM Xt_tyhelp WHERE help_code = ?"), {helpCode.trimmed()});
    if (!sql.isValid() || sql.isNull())
        return std::nullopt;
    const QStringList read = rowSources(sql.toString());
    const RangedRelation *relation = read.isEmpty() ? nullptr : rangedRelation(read.first());
    if (!relation || !relation->master)
        return std::nullopt;
    return codesInRange(relation->kind, ReadRange::of(operatorCode, ReadPurpose::Take));
}

QueryCondition operatorCustomerCondition(const QString &column, const QString &operatorCode)
{
    return operatorCustomerCondition(column, operatorCode, ReadPurpose::See, true);
}

QueryCondition operatorCustomerCondition(const QString &column, const QString &operatorCode, ReadPurpose purpose,
                                         bool alsoNone)
{
    const QString c = checkedColumn(column);
    const QString op = operatorCode.trimmed();
    const QueryCondition management = managementExplainTest(QStringLiteral("ly_z.Explain"));
    const QueryCondition own = operatorCustomers(op, purpose);
    QVariantList args{op};
    args += management.args;
    args += own.args;
    return {QStringLiteral("(%1NOT EXISTS (SELECT 1 FROM Gy_Czygl ly_z WHERE ly_z.czybm = ? "
                           "AND NOT (%3)) OR %2 IN (%4))")
                .arg(alsoNone ? QStringLiteral("%1 IS NULL OR %1 = '' OR ").arg(c) : QString(), c, management.sql,
                     own.sql),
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
    const QueryCondition management = managementExplainTest(QStringLiteral("ly_z.Explain"));
    const QueryCondition own = operatorCustomers(op, ReadPurpose::Take);
    QVariantList args{op};
    args += management.args;
    args += own.args;
    args << code;
    const QVariant in = conn.scalar(
        QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM Gy_Czygl ly_z WHERE ly_z.czybm = ? AND NOT (%1)) "
                       "OR EXISTS (SELECT 1 FROM (%2) o WHERE o.CusCode = ?) THEN 1 ELSE 0 END")
            .arg(management.sql, own.sql),
        args);
    return in.toInt() != 0 ? BillOutcome::done() : BillOutcome::refused(kCustomerOutOfRangeMessage);
}

} // namespace ly
