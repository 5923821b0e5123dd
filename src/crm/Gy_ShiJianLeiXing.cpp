/*
 * Describes one code table as data and leaves the window's behaviour to CodeTableWindow. The
 * description is handed to the base constructor before the derived object exists, which is why
 * description() is static. Registration stores only a factory under the window kind; a window is
 * made when that factory runs.
 */
#include "crm/Gy_ShiJianLeiXing.h"

namespace ly {

CodeTableDescription Gy_ShiJianLeiXing::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Gy_ShiJianLeiXing");
    d.caption = d.reportTitle = QStringLiteral("事件设置");
    d.rightEdit = kRightEventTypeEdit;
    d.table = QStringLiteral("Gy_ShiJianLeiXing");
    d.codeColumn = QStringLiteral("ShiJianCode");
    d.nameColumn = QStringLiteral("ShiJianName");
    d.entityWord = QStringLiteral("事件类型");
    d.fields = {CodeTableField{0, QStringLiteral("事件编号:"), QStringLiteral("ShiJianCode")},
                CodeTableField{1, QStringLiteral("事件名称:"), QStringLiteral("ShiJianName")},
                CodeTableField{2, QStringLiteral("备注:"), QStringLiteral("baizhu")}};
    // Names the same three database columns as the fields above, so a renamed column must change
    // in both lists.
    d.columns = {{QStringLiteral("001"), QStringLiteral("ShiJianCode")},
                 {QStringLiteral("002"), QStringLiteral("ShiJianName")},
                 {QStringLiteral("003"), QStringLiteral("baizhu")}};
    return d;
}

Gy_ShiJianLeiXing::Gy_ShiJianLeiXing(QWidget *parent) : CodeTableWindow(description(), parent) {}

void registerEventTypeWindow(WindowRegistry &registry)
{
    registry.registerKind(Gy_ShiJianLeiXingKind, [] { return freshWindow<Gy_ShiJianLeiXing>(); });
}

} // namespace ly
