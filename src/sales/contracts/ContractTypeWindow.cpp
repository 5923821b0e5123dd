#include "sales/contracts/ContractTypeWindow.h"

#include "sales/contracts/Contract.h"

namespace ly {

CodeTableDescription Xs_B_ContractType::description()
{
    CodeTableDescription d;
    d.windowName = QStringLiteral("Xs_B_ContractType");
    d.caption = d.reportTitle = QStringLiteral("合同类型设置");
    d.rightEdit = kRightContractTypeEdit;
    d.table = QStringLiteral("Xs_ContractType");
    d.codeColumn = QStringLiteral("ContractTypeCode");
    d.nameColumn = QStringLiteral("ContractTypeName");
    d.entityWord = QStringLiteral("合同类型");
    d.messages = {QStringLiteral("合同类型编码重复!"), QStringLiteral("合同类型名称重复!"),
                  QStringLiteral("该编码已经被使用,不能删除!"), QStringLiteral("出现未知情况,该编码不能被删除!")};
    d.fields = {CodeTableField{0, QStringLiteral("合同类型编码:"), QStringLiteral("ContractTypeCode")},
                CodeTableField{1, QStringLiteral("合同类型名称:"), QStringLiteral("ContractTypeName")},
                CodeTableField{2, QStringLiteral("备注:"), QStringLiteral("Remark")}};
    d.columns = {{QStringLiteral("001"), QStringLiteral("ContractTypeCode")},
                 {QStringLiteral("002"), QStringLiteral("ContractTypeName")},
                 {QStringLiteral("003"), QStringLiteral("Remark")}};
    // 修改 without the edit right says so, then shows the type with saving locked.
    d.editRefusalShown = true;
    return d;
}

Xs_B_ContractType::Xs_B_ContractType(QWidget *parent) : CodeTableWindow(description(), parent) {}

void registerContractTypeWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_B_ContractTypeKind, [] { return freshWindow<Xs_B_ContractType>(); });
}

} // namespace ly
