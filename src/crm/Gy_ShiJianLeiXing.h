#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline const QString kRightEventTypeEdit = QStringLiteral("Gy_ShiJianLeiXing_Edit");

// 事件设置: the event types customer events name by code; a code table with a
// remark. Codes and names are kept unique by the table's keys (another
// workstation's equal code or name is refused by the database as well), a
// type an event names is kept by the reference, and a type deleted meanwhile
// is told when it is edited.
class Gy_ShiJianLeiXing : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Gy_ShiJianLeiXing(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

inline constexpr WindowKind<> Gy_ShiJianLeiXingKind{"Gy_ShiJianLeiXing"};

void registerEventTypeWindow(WindowRegistry &registry);

} // namespace ly
