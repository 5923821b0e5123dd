#pragma once
#include <QString>
#include <optional>

namespace ly {

class Connection;

struct DepartmentRef {
    QString code; // DeptCode, trimmed
    QString name; // DeptName, trimmed
};

// The department new sales documents propose: the sales department (XsFlag 1)
// with the lowest code; nothing when no department is allotted to sales.
std::optional<DepartmentRef> FirstSalesDepartment(Connection &conn);

// A department by its code; nothing when there is none.
std::optional<DepartmentRef> FindDepartment(Connection &conn, const QString &code);

} // namespace ly
