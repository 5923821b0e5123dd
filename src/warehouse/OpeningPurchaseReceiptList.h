#pragma once
#include "warehouse/WarehouseDocumentList.h"

class QTabWidget;

namespace ly {

class WindowRegistry;

// The opening purchase receipt query dialog "期初采购入库单列表查询条件"
// (field group "KF_StartStockInQuery"): receipt dates and numbers (ranges),
// warehouse, notice, supplier, material class and code, amount and quantity
// ranges, department, storage area and the audit state, as a structured
// condition over KF_V_StartStockIn (alias a).
class KF_FrmStartStockInQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Notice = 5, Supplier = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
        Dept = 13, Area = 14,
    };
    explicit KF_FrmStartStockInQuery(QWidget *parent = nullptr);
    static QueryDialogDesign openingReceiptQueryDesign();

    // The pages "基本条件" (fields 0 to 8) and "辅助条件" (9 to 14).
    QTabWidget *SSTab1 = nullptr;

protected:
    // The warehouse lookup offers the operator's warehouses, the area and
    // every other lookup what the chosen one holds.
    void applyPresets() override;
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

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> KF_FrmStartStockInListKind{"KF_FrmStartStockInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStartStockInQueryKind{"KF_FrmStartStockInQuery"};

void registerOpeningPurchaseReceiptListWindows(WindowRegistry &registry);

} // namespace ly
