#pragma once
#include "warehouse/posting/PurchaseReceiptWindow.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<DocumentOpen, DocumentResult> KF_FrmStockInKind{"KF_FrmStockIn"};

// The purchase receipt window "采购入库单" (bill code "1201"): the warehouse
// document template with header fields 0 notice number (its hidden value the
// notice's id), 1 date, 2 number, 3 warehouse, 4 supplier, 5 receive/issue
// category, 6 department, 7 person, 8 transport way, 9 carrier, 10 remark,
// 11 maker, 12 warehouse auditor, 13 posted by. Naming a notice (a return
// notice on a red receipt) copies its open lines into the grid; what it
// checks, stores and posts is StockInStore's.
class KF_FrmStockIn final : public PurchaseReceiptWindow<StockInStore> {
    Q_OBJECT
public:
    explicit KF_FrmStockIn(QWidget *parent = nullptr);
};

void registerStockInWindows(WindowRegistry &registry);

} // namespace ly
