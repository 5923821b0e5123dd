#pragma once
#include "templates/CodeTableWindow.h"
#include "widgets/WindowRegistry.h"

namespace ly {

inline const QString kRightSellTypeEdit = QStringLiteral("Xs_B_SellTypeEdit");

// 销售类型设置: the sell types the headers of quotations, contracts, orders,
// deliveries and invoices name; a code table with a remark. Codes and names
// are kept unique by the table's keys, and a type a document header names is
// kept by the reference.
class Xs_B_SellType : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Xs_B_SellType(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

inline constexpr WindowKind<> Xs_B_SellTypeKind{"Xs_B_SellType"};

void registerSellTypeWindow(WindowRegistry &registry);

} // namespace ly
