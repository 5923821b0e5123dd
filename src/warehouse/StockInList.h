#pragma once
#include "warehouse/WarehouseDocumentList.h"

class QTabWidget;

namespace ly {

class WindowRegistry;

// The purchase receipt query dialog "采购入库单列表查询条件": receipt dates and
// numbers (ranges), warehouse, notice, supplier, material class and code,
// amount and quantity ranges, department, storage area and the audit state,
// as a structured condition over KF_V_StockIn (alias a).
class KF_FrmStockInQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Notice = 5, Supplier = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
        Dept = 13, Area = 14,
    };
    explicit KF_FrmStockInQuery(QWidget *parent = nullptr);
    static QueryDialogDesign stockInQueryDesign();

    // The pages "基本条件" (fields 0 to 8) and "辅助条件" (9 to 14).
    QTabWidget *SSTab1 = nullptr;

protected:
    // The warehouse is checked and looked up among the operator's own
    // warehouses, the area and every other lookup within the chosen one.
    void applyPresets() override;

private:
    void placeOnPages();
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

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> KF_FrmStockInListKind{"KF_FrmStockInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStockInQueryKind{"KF_FrmStockInQuery"};

void registerStockInListWindows(WindowRegistry &registry);

} // namespace ly
