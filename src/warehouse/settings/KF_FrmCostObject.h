#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> KF_FrmCostObjectKind{"KF_FrmCostObject"};

// 成本对象设置: the cost objects chosen on material issues and requisitions,
// each optionally standing for a material, listed through KF_V_CostObject.
class KF_FrmCostObject : public CodeTableWindow {
    Q_OBJECT
public:
    explicit KF_FrmCostObject(QWidget *parent = nullptr);
    static CodeTableDescription description();

    // The material's lookup asks the lookup filter first, with the context
    // "whcode" and the material kept by the field.
    void LookupHeaderField(int index) override;
};

} // namespace ly
