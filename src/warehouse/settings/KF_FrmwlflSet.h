#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> KF_FrmwlflSetKind{"KF_FrmwlflSet"};

// 物料分类设置: the stock material classes, a tree under the coding scheme
// item "KF_KfwlflSet". 增加 starts a child of the current class; a class that
// materials name stays.
class KF_FrmwlflSet : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit KF_FrmwlflSet(QWidget *parent = nullptr);
    static CodeTreeDescription description();
};

} // namespace ly
