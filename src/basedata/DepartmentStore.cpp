/*
 * Writes departments and their module flags to Gy_Department, each write in its own transaction
 * that counts only once commit is reached; an exception before that leaves the table as it was.
 * Creating and deleting both lock a department row before checking the tree, which keeps a parent
 * from vanishing under a new child. The allotment functions work on one flag column, chosen by
 * module number.
 */
#include "basedata/DepartmentStore.h"

#include "db/Connection.h"

#include <stdexcept>

namespace ly {

void DepartmentStore::insert(const DepartmentEntry &d)
{
    Transaction t(conn_);
    const QString parent = d.parentCode.trimmed();
    // The parent's row stays locked until the commit, so a remove of it at another workstation
    // waits and then counts this child. If that remove came first, no row is found and the insert
    // is refused. A blank parent skips the check.
    if (!parent.isEmpty() &&
        !conn_.scalar(QStringLiteral("SELECT DeptCode FROM Gy_Department WHERE DeptCode = ?") + conn_.dialect().forUpdate(),
                      {parent})
             .isValid())
        throw RuleRefusal(kNoParentMessage);
    conn_.insertRow(QStringLiteral("Gy_Department"),
                    {{QStringLiteral("DeptCode"), d.code.trimmed()},
                     {QStringLiteral("DeptName"), d.name.trimmed()},
                     {QStringLiteral("ParentCode"), parent},
                     {QStringLiteral("CodeLevel"), d.level},
                     {QStringLiteral("DeptProp"), d.prop.trimmed()},
                     {QStringLiteral("Principal"), d.principal.trimmed()},
                     {QStringLiteral("Telephone"), d.telephone.trimmed()}});
    t.commit();
}

bool DepartmentStore::update(const DepartmentEntry &d)
{
    Transaction t(conn_);
    const long long n = conn_.execute(QStringLiteral("UPDATE Gy_Department SET DeptName = ?, Principal = ?, Telephone = ?, "
                                                     "DeptProp = ? WHERE DeptCode = ?"),
                                      {d.name.trimmed(), d.principal.trimmed(), d.telephone.trimmed(), d.prop.trimmed(),
                                       d.code.trimmed()});
    t.commit();
    return n > 0;
}

void DepartmentStore::remove(const QString &code)
{
    Transaction t(conn_);
    // Locks the row first, so that a sub-department written meanwhile at
    // another workstation is either counted here or refused there.
    conn_.query(QStringLiteral("SELECT DeptCode FROM Gy_Department WHERE DeptCode = ?") + conn_.dialect().forUpdate(),
                {code.trimmed()});
    // Has to follow the lock above; counted earlier, a child inserted in between would be missed.
    if (subDepartmentCount(code) > 0)
        throw RuleRefusal(kHasSubDepartmentsMessage);
    conn_.execute(QStringLiteral("DELETE FROM Gy_Department WHERE DeptCode = ?"), {code.trimmed()});
    t.commit();
}

int DepartmentStore::subDepartmentCount(const QString &code) const
{
    return conn_.scalar(QStringLiteral("SELECT COUNT(*) FROM Gy_Department WHERE ParentCode = ?"), {code.trimmed()}).toInt();
}

namespace {

// A column name cannot be bound as an argument, so it is picked from the fixed list and put into
// the SQL text. Module 3 gives XsFlag, the flag FirstSalesDepartment filters on.
QString flagColumn(int module)
{
    if (module < 0 || module >= int(kAllotFlagColumns.size()))
        throw std::out_of_range("department allotment: no such module");
    return QString::fromLatin1(kAllotFlagColumns.at(std::size_t(module)));
}

} // namespace

QVector<AllotDepartment> loadDeptAllotment(Connection &conn, int module)
{
    const QString column = flagColumn(module);
    QVector<AllotDepartment> out;
    // The alias Flag lets the same reading code serve whichever column was chosen; a nonzero value
    // counts as allotted.
    for (RecordSet rs = conn.query(QStringLiteral("SELECT DeptCode, DeptName, ParentCode, %1 AS Flag FROM Gy_Department "
                                                  "ORDER BY DeptCode")
                                       .arg(column));
         !rs.eof(); rs.moveNext())
        out.append({rs.trimmed(u"DeptCode"), rs.trimmed(u"DeptName"), rs.trimmed(u"ParentCode"), rs.toInt(u"Flag") != 0});
    return out;
}

void saveDeptAllotment(Connection &conn, int module, const QVector<std::pair<QString, bool>> &flags)
{
    // Built before the transaction opens, so a wrong module number throws before anything is
    // written.
    const QString sql = QStringLiteral("UPDATE Gy_Department SET %1 = ? WHERE DeptCode = ?").arg(flagColumn(module));
    Transaction t(conn);
    // Departments not in the list keep their flag, and a code without a row changes nothing and
    // does not stop the others.
    for (const auto &[code, allotted] : flags)
        conn.execute(sql, {allotted ? 1 : 0, code.trimmed()});
    t.commit();
}

} // namespace ly
