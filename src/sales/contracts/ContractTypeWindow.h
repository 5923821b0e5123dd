#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

// 合同类型设置: the contract types, a code table with a remark. A type that a
// contract names is kept by the reference.
class Xs_B_ContractType : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Xs_B_ContractType(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

inline constexpr WindowKind<> Xs_B_ContractTypeKind{"Xs_B_ContractType"};

void registerContractTypeWindow(WindowRegistry &registry);

} // namespace ly
