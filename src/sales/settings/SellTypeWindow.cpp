/*
 * Sets up the sell type editor by description alone: table, columns, caption and edit right go to
 * the shared sales type helper.
 */
#include "sales/settings/SellTypeWindow.h"

#include "sales/SalesTypeTable.h"

namespace ly {

CodeTableDescription Xs_B_SellType::description()
{
    return salesTypeTableDescription(QStringLiteral("Xs_B_SellType"), QStringLiteral("销售类型"), kRightSellTypeEdit,
                                     QStringLiteral("Xs_SellType"), QStringLiteral("SellTypeCode"),
                                     QStringLiteral("SellTypeName"));
}

// description() is static, so it can be called before the base is constructed.
Xs_B_SellType::Xs_B_SellType(QWidget *parent) : CodeTableWindow(description(), parent) {}

void registerSellTypeWindow(WindowRegistry &registry)
{
    registry.registerKind(Xs_B_SellTypeKind, [] { return freshWindow<Xs_B_SellType>(); });
}

} // namespace ly
