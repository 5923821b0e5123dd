#pragma once
#include "warehouse/stock-in/StockInList.h"

namespace ly {

class WindowRegistry;

// The opening purchase receipt query dialog "期初采购入库单列表查询条件"
// (field group "KF_StartStockInQuery") over KF_V_StartStockIn.
class KF_FrmStartStockInQuery : public PurchaseReceiptQuery {
    Q_OBJECT
public:
    explicit KF_FrmStartStockInQuery(QWidget *parent = nullptr);
    static QueryDialogDesign openingReceiptQueryDesign();
};

// The opening purchase receipt list "期初采购入库单列表": one row per receipt
// line of KF_V_StartStockIn, red receipts drawn in red; opens a receipt in
// KF_FrmStartStockIn, starts one, and deletes one (its rows only: nothing
// was posted) through the store, which re-checks every guard under its locks.
class KF_FrmStartStockInList : public WarehouseDocumentList {
    Q_OBJECT
public:
    explicit KF_FrmStartStockInList(QWidget *parent = nullptr);
    static ListWindowDesign openingReceiptListDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmStartStockInListKind{"KF_FrmStartStockInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStartStockInQueryKind{"KF_FrmStartStockInQuery"};

void registerOpeningPurchaseReceiptListWindows(WindowRegistry &registry);

} // namespace ly
