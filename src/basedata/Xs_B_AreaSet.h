#pragma once
#include "templates/CodeTreeWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> Xs_B_AreaSetKind{"Xs_B_AreaSet"};

// 地区设置: the sales areas of customers, a tree under the coding scheme
// item "Xs_AreaSet". An area that has sub-areas, or that a customer names,
// is not deleted.
class Xs_B_AreaSet : public CodeTreeWindow {
    Q_OBJECT
public:
    explicit Xs_B_AreaSet(QWidget *parent = nullptr);
    static CodeTreeDescription description();

protected:
    bool mayDelete() override;
};

} // namespace ly
