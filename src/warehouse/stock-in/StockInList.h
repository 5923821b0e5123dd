#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// The names of a receipt listed like the purchase receipt: its own document,
// window, grid, view and edit right; dates, notice, supplier, amount and
// quantity as the purchase receipt shows them.
WarehouseListNames purchaseReceiptListNames(const QString &document, const QString &form, const QString &gridCode,
                                            const QString &view, const QString &rightCode);

// The query dialog of such a receipt: receipt dates and numbers (ranges),
// warehouse, notice, supplier, material class and code, amount and quantity
// ranges, department, storage area and the audit state, as a structured
// condition over its view (alias a). The warehouse is checked and looked up
// among the operator's own warehouses, the area and every other lookup
// within the chosen one.
class PurchaseReceiptQuery : public WarehouseListQuery {
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Notice = 5, Supplier = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
        Dept = 13, Area = 14,
    };

protected:
    // The pages "基本条件" (fields 0 to 8) and "辅助条件" (9 to 14).
    PurchaseReceiptQuery(QueryDialogDesign design, QWidget *parent);
};

// The purchase receipt query dialog "采购入库单列表查询条件" over KF_V_StockIn.
class KF_FrmStockInQuery : public PurchaseReceiptQuery {
    Q_OBJECT
public:
    explicit KF_FrmStockInQuery(QWidget *parent = nullptr);
    static QueryDialogDesign stockInQueryDesign();
};

// The purchase receipt list "采购入库单列表": one row per receipt line of
// KF_V_StockIn, red receipts drawn in red; opens a receipt in KF_FrmStockIn,
// starts one, and deletes one with the reversal of its postings (the store
// reads the lines from the tables, under its locks).
class KF_FrmStockInList : public WarehouseDocumentList {
    Q_OBJECT
public:
    explicit KF_FrmStockInList(QWidget *parent = nullptr);
    static ListWindowDesign stockInListDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmStockInListKind{"KF_FrmStockInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStockInQueryKind{"KF_FrmStockInQuery"};

void registerStockInListWindows(WindowRegistry &registry);

} // namespace ly
