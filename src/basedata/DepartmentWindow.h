#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

class QComboBox;

namespace ly {

inline constexpr WindowKind<> Gy_DepartmentKind{"Gy_Department"};

// 部门设置: the departments as a tree of hierarchical codes under the scheme
// item "Gy_Depar", with property, person in charge and telephone. The five
// module flags are only shown; "分配" opens the department allotment.
class Gy_Department : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit Gy_Department(QWidget *parent = nullptr);
    static CodeTreeDescription description();

    QComboBox *Combo1 = nullptr; // 部门属性 ("DeptProp")

    // The toolbar's "分配": the allotment, then the list read again.
    void OpenAllotment();

protected:
    void setOwnInitialValues() override;
    void showOwnValues(const RecordSet &row) override;
    void addOwnValues(QVariantMap &values, bool adding) override;
};

} // namespace ly
