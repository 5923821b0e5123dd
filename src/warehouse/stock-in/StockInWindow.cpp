#include "warehouse/stock-in/StockInWindow.h"

#include "widgets/WindowRegistry.h"

namespace ly {

KF_FrmStockIn::KF_FrmStockIn(QWidget *parent)
    : PurchaseReceiptWindow({QStringLiteral("KF_FrmStockIn"), kStockInBillCode, kRightStockInEdit, kRightStockInCheck,
                             QStringLiteral("KF_V_StockIn")},
                            15, // Enter moves on from the fields up to tab index 14
                            {.view = QStringLiteral("KF_V_StockIn"), .billCode = kStockInBillCode}, parent)
{
}

void registerStockInWindows(WindowRegistry &registry)
{
    registry.registerKind(KF_FrmStockInKind, [] { return new KF_FrmStockIn; });
}

} // namespace ly
