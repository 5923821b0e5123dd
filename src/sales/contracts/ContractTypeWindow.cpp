#include "sales/contracts/ContractTypeWindow.h"

#include "sales/contracts/Contract.h"
#include "sales/SalesTypeTable.h"

namespace ly {

CodeTableDescription Xs_B_ContractType::description()
{
    CodeTableDescription d = salesTypeTableDescription(
        QStringLiteral("Xs_B_ContractType"), QStringLiteral("合同类型"), kRightContractTypeEdit,
        QStringLiteral("Xs_ContractType"), QStringLiteral("ContractTypeCode"), QStringLiteral("ContractTypeName"));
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
