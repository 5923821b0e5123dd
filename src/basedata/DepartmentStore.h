#pragma once
#include "basedata/RuleRefusal.h"

#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace ly {

class Connection;

// What the department window writes of a department.
struct DepartmentEntry {
    QString code;
    QString name;
    QString parentCode; // '' for a first-level department (written only when it is created)
    int level = 1;      // CodeLevel (written only when it is created)
    QString prop;       // DeptProp
    QString principal;
    QString telephone;
};

inline const QString kNoParentMessage = QStringLiteral("没有上级编码!  ");
inline const QString kHasSubDepartmentsMessage = QStringLiteral("该项有下级,不能删除!");

// The writes of the department tree; each in one transaction of its own.
class DepartmentStore {
public:
    explicit DepartmentStore(Connection &conn) : conn_(conn) {}

    // Writes a new department. Its parent must still exist when the write
    // runs (another workstation may have deleted it since the code check):
    // RuleRefusal(kNoParentMessage) otherwise. The module flags keep the
    // table's defaults.
    void insert(const DepartmentEntry &d);
    // Writes name, property, person in charge and telephone of an existing
    // department; false when its row is gone (nothing written).
    bool update(const DepartmentEntry &d);
    // Deletes a department. Sub-departments are counted again inside the
    // transaction: RuleRefusal(kHasSubDepartmentsMessage). A department other
    // rows refer to throws DbError(InUse).
    void remove(const QString &code);

    int subDepartmentCount(const QString &code) const;

private:
    Connection &conn_;
};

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
