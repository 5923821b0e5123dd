#include "sales/settings/SellTypeWindow.h"

namespace ly {

CodeTableDescription Xs_B_SellType::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Xs_B_SellType");
    d.caption = d.reportTitle = QStringLiteral("销售类型设置");
    d.rightEdit = kRightSellTypeEdit;
    d.table = QStringLiteral("Xs_SellType");
    d.codeColumn = QStringLiteral("SellTypeCode");
    d.nameColumn = QStringLiteral("SellTypeName");
    d.entityWord = QStringLiteral("销售类型");
    d.messages = {QStringLiteral("销售类型编码重复!"), QStringLiteral("销售类型名称重复!"),
                  QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {CodeTableField{0, QStringLiteral("销售类型编码:"), QStringLiteral("SellTypeCode")},
                CodeTableField{1, QStringLiteral("销售类型名称:"), QStringLiteral("SellTypeName")},
                CodeTableField{2, QStringLiteral("备注:"), QStringLiteral("Remark")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("SellTypeCode")},
                 {QStringLiteral("002"), QStringLiteral("SellTypeName")},
                 {QStringLiteral("003"), QStringLiteral("Remark")}};
    return d;
}

Xs_B_SellType::Xs_B_SellType(QWidget *parent) : CodeTableWindow(description(), parent) {}

void registerSellTypeWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_B_SellTypeKind, [] { return freshWindow<Xs_B_SellType>(); });
}

} // namespace ly
