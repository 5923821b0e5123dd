/*
 * Reads and writes one module's flag column in Gy_Department. Both functions get the column name
 * from flagColumn, which throws for an unknown module before any statement runs.
 */
#include "basedata/DeptAllotment.h"

#include "db/Connection.h"

#include <stdexcept>

namespace ly {

namespace {

QString flagColumn(int module)
{
    // A column name cannot be bound as a parameter and goes into the SQL text, so it may come only
    // from the fixed array. Module 2 gives "CgFlag"; 5 throws.
    if (module < 0 || module >= int(kAllotFlagColumns.size()))
        throw std::out_of_range("department allotment: no such module");
    return QString::fromLatin1(kAllotFlagColumns.at(std::size_t(module)));
}

} // namespace

QVector<AllotDepartment> loadDeptAllotment(Connection &conn, int module)
{
    const QString column = flagColumn(module);
    QVector<AllotDepartment> out;
    for (RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode, DeptName, ParentCode, %1 AS Flag FROM Gy_Department "
                                                  "ORDER BY DeptCode")
                                       .arg(column));
         !rs.eof(); rs.moveNext())
        out.append({rs.trimmed(u"DeptCode"), rs.trimmed(u"DeptName"), rs.trimmed(u"ParentCode"), rs.toInt(u"Flag") != 0});
    return out;
}

void saveDeptAllotment(Connection &conn, int module, const QVector<std::pair<QString, bool>> &flags)
{
    const QString sql = QStringLiteral("UPDATE Gy_Department SET %1 = ? WHERE DeptCode = ?").arg(flagColumn(module));
    // An execute that throws skips the commit, so the flags already updated do not stay.
    Transaction t(conn);
    for (const auto &[code, allotted] : flags)
        conn.execute(sql, {allotted ? 1 : 0, code.trimmed()});
    t.commit();
}

} // namespace ly
