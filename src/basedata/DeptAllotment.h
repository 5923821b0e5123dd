#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

class Connection;

// The module flags of the allotment, in the order of the list "Gy_DeptAllot".
inline constexpr std::array<const char *, 5> kAllotFlagColumns{"CwzzFlag", "RsPmFlag", "CgFlag", "XsFlag", "KfFlag"};

struct AllotDepartment {
    QString code;
    QString name;
    QString parentCode; // '' for a first-level department
    bool allotted = false;
};

// Every department in code order with its flag of the module (0 to 4);
// std::out_of_range for another module.
QVector<AllotDepartment> loadDeptAllotment(Connection &conn, int module);
// Writes the module's flag of every department given (1 allotted, 0 not) in
// one transaction: all of them or none.
void saveDeptAllotment(Connection &conn, int module, const QVector<std::pair<QString, bool>> &flags);

} // namespace ly
