/*
 * Composes an operator's warehouse and customer limits as SQL conditions that carry their bound
 * values. Smaller conditions are nested as text in larger ones, and their values are appended in
 * the order their placeholders appear. Operator codes are trimmed before binding.
 */
#include "core/RangeTerms.h"

#include <QRegularExpression>
#include <stdexcept>

namespace ly {

namespace {

// A column name can't be bound, so it goes into the text itself: "WhCode" and "a.WhCode" pass,
// while "a.b.c" or an empty name throws.
const QString &checkedColumn(const QString &column)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!name.match(column).hasMatch())
        throw std::invalid_argument("operator range: not a column name");
    return column;
}

const QString kOperatorWarehouses = QStringLiteral("SELECT ly_l.whcode FROM gy_whlimit ly_l WHERE ly_l.czybm = ?");

} // namespace

QueryCondition managementExplainTest(const QString &explainColumn)
{
    // Without COALESCE a null role would make the NOT around this test null, and an operator with
    // no role would then pass as management.
    return {QStringLiteral("COALESCE(TRIM(%1), '') = ?").arg(explainColumn), {QStringLiteral("管理层")}};
}

QueryCondition operatorWarehouseCondition(const QString &column, const QString &operatorCode, bool alsoNone)
{
    const QString c = checkedColumn(column);
    QString sql = QStringLiteral("%1 IN (%2)").arg(c, kOperatorWarehouses);
    if (alsoNone)
        sql = QStringLiteral("(%1 IS NULL OR %1 = '' OR %2)").arg(c, sql);
    return {sql, {operatorCode.trimmed()}};
}

QueryCondition operatorCustomers(const QString &operatorCode, ReadPurpose purpose)
{
    return {QStringLiteral("SELECT ly_c.CusCode FROM Gy_Customer ly_c WHERE ly_c.PersonCode = ?%1")
                .arg(purpose == ReadPurpose::Take ? QStringLiteral(" AND ly_c.StopFlag = 0") : QString()),
            {operatorCode.trimmed()}};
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
    // The subquery finds a row only for an operator outside management, so NOT EXISTS lets through
    // management and codes without a row. The values follow the text: code, role text, code.
    return {QStringLiteral("(%1NOT EXISTS (SELECT 1 FROM Gy_Czygl ly_z WHERE ly_z.czybm = ? "
                           "AND NOT (%3)) OR %2 IN (%4))")
                .arg(alsoNone ? QStringLiteral("%1 IS NULL OR %1 = '' OR ").arg(c) : QString(), c, management.sql,
                     own.sql),
            args};
}

QueryCondition salespersonCustomerCondition(const QString &column, const QString &operatorCode)
{
    const QueryCondition his = operatorCustomerCondition(column, operatorCode, ReadPurpose::See, true);
    QVariantList args{operatorCode.trimmed()};
    args += his.args;
    // Stopped customers count here: a salesperson whose customers are all stopped is still
    // restricted. Four values are bound, his code first.
    return {QStringLiteral("(NOT EXISTS (SELECT 1 FROM Gy_Customer ly_s WHERE ly_s.PersonCode = ?) OR %1)").arg(his.sql),
            args};
}

} // namespace ly
