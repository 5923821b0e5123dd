/*
 * Reads a single department as a trimmed code and name, by sales flag or by code. Both lookups
 * return nullopt when the query finds no row, so callers test the optional, not the code.
 */
#include "basedata/DepartmentAccess.h"

#include "db/Connection.h"

namespace ly {

std::optional<DepartmentRef> FirstSalesDepartment(Connection &conn)
{
    // Sorting comes before the limit: with 02 and 05 flagged, 02 is returned.
    const RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE XsFlag = 1 "
                                                   "ORDER BY DeptCode") + Dialect::limit(1));
    if (rs.recordCount() == 0)
        return std::nullopt;
    return DepartmentRef{rs.trimmed(u"DeptCode"), rs.trimmed(u"DeptName")};
}

std::optional<DepartmentRef> FindDepartment(Connection &conn, const QString &code)
{
    const RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode, DeptName FROM Gy_Department WHERE DeptCode = ?"),
                                    {code.trimmed()});
    if (rs.recordCount() == 0)
        return std::nullopt;
    return DepartmentRef{rs.trimmed(u"DeptCode"), rs.trimmed(u"DeptName")};
}

} // namespace ly
