/*
 * Looks up the department number of an operator by trimmed code; an unknown person and a
 * department code that starts with no number both give 0.
 */
#include "common/OperatorDept.h"

#include "common/AccountOptions.h"
#include "db/Connection.h"

namespace ly {

int readOperatorDept(Connection &conn, const QString &operatorCode)
{
    RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode FROM Gy_Person WHERE PersonCode = ?"),
                              {operatorCode.trimmed()});
    return rs.recordCount() > 0 ? leadingWholeNumber(rs.trimmed(u"DeptCode")) : 0;
}

} // namespace ly
