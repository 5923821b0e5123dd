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
    const RecordSet rs =
        conn.query(QStringLiteral("SELECT Explain FROM Gy_Czygl WHERE czybm = ?"), {operatorCode.trimmed()});
    if (rs.eof())
        return OperatorStanding::NoRow;
    return rs.trimmed(u"Explain") == QStringLiteral("管理层") ? OperatorStanding::Management : OperatorStanding::Other;
}

} // namespace ly
