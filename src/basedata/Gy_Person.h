#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> Gy_PersonKind{"Gy_Person"};

// 职员设置: the staff with their department and property. The list, the
// shown row and the saved row come from the view Gy_V_Person, which lists
// staff without a department too; the department field shows the name and
// writes the code it keeps.
class Gy_Person : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_Person(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

} // namespace ly
