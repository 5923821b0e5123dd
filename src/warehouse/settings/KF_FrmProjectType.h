#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline constexpr WindowKind<> KF_FrmProjectTypeKind{"KF_FrmProjectType"};

// 工程类型设置: the project types that projects name; a type a project still
// names stays.
class KF_FrmProjectType : public CodeTableWindow {
    Q_OBJECT
public:
    explicit KF_FrmProjectType(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

} // namespace ly
