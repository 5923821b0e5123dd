/*
 * Looks up an operator's department and management standing, each with one read keyed by the
 * trimmed operator code. The numeric department is derived from the text one, so both share a
 * single query.
 */
#include "core/OperatorDept.h"

#include "core/AccountOptions.h"
#include "db/Connection.h"

namespace ly {

int readOperatorDept(Connection &conn, const QString &operatorCode)
{
    return leadingWholeNumber(readOperatorDeptCode(conn, operatorCode));
}

QString readOperatorDeptCode(Connection &conn, const QString &operatorCode)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode FROM Gy_Person WHERE PersonCode = ?"),
                                    {operatorCode.trimmed()});
    return rs.recordCount() > 0 ? rs.trimmed(u"DeptCode") : QString();
}

OperatorStanding operatorStanding(Connection &conn, const QString &operatorCode)
{
    const QueryCondition management = managementExplainTest(QStringLiteral("Explain"));
    // The management test stands before the czybm placeholder in the statement, so its values are
    // bound first; swapping them would bind the code to the wrong term.
    const RecordSet rs = conn.query(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END AS Management "
                                                   "FROM Gy_Czygl WHERE czybm = ?")
                                        .arg(management.sql),
                                    management.args + QVariantList{operatorCode.trimmed()});
    // Tested before the flag is read, so a missing row is not taken for Other.
    if (rs.eof())
        return OperatorStanding::NoRow;
    return rs.toInt(u"Management") != 0 ? OperatorStanding::Management : OperatorStanding::Other;
}

} // namespace ly
