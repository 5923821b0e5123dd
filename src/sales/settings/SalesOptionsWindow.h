#pragma once
#include "widgets/WindowRegistry.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace ly {

inline constexpr WindowKind<> Xs_SysControlKind{"Xs_SysControl"};

// 系统帐套参数设置: the two sales options. OK stores both and refreshes the
// login's copy; a failure is told and the dialog stays open.
class Xs_SysControl : public QDialog {
    Q_OBJECT
public:
    explicit Xs_SysControl(QWidget *parent = nullptr);

    void SaveSalesParams();

    QGroupBox *Frame1 = nullptr;
    std::array<QCheckBox *, 2> Chk_IfConsign{};
    std::array<QPushButton *, 2> cmdOK{};
};

void registerSalesOptionsWindows(WindowRegistry &registry);

} // namespace ly
