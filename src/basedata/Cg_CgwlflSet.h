#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> Cg_CgwlflSetKind{"Cg_CgwlflSet"};

// 采购物料分类设置: the purchase material classes, a tree under the coding
// scheme item "Cg_CgwlflSet". Whoever may open the window may keep the
// classes; a class with subclasses, or one that materials name, stays.
class Cg_CgwlflSet : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit Cg_CgwlflSet(QWidget *parent = nullptr);
    static CodeTreeDescription description();
};

} // namespace ly
