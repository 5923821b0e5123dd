#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> KF_FrmIssueUseKind{"KF_FrmIssueUse"};

// 领料用途设置: what material is drawn for, named by requisitions and
// material issues.
class KF_FrmIssueUse : public CodeTableWindow {
    Q_OBJECT
public:
    explicit KF_FrmIssueUse(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

} // namespace ly
