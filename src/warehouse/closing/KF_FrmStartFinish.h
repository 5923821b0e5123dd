#pragma once
#include "widgets/WindowRegistry.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace ly {

inline constexpr WindowKind<> KF_FrmStartFinishKind{"KF_FrmStartFinish"};

// 初始化完成: the window is the confirmation; 确定 runs the completion
// (StockInitialisation), tells its outcome and hides the window, 取消 closes
// it without a write.
class KF_FrmStartFinish : public QWidget {
    Q_OBJECT
public:
    explicit KF_FrmStartFinish(QWidget *parent = nullptr);

    // 确定.
    void confirm();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *QdCommand0 = nullptr; // 确定(&O)
    QPushButton *QdCommand1 = nullptr; // 取消(&C)
};

} // namespace ly
