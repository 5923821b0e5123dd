#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// 盘点单列表查询条件: dates and numbers (ranges), warehouse, department,
// material class and code on "基本条件"; amount and counted-quantity ranges and
// the storage area on "辅助条件"; the posting state 全部, 未记帐, 已记帐.
// Without a chosen warehouse: the operator's warehouses and stocktakes of
// none.
class KF_FrmPDDCxtj : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Dept = 5, MaterialClass = 6,
        Material = 7, AmountFrom = 8, AmountTo = 9, QuantityFrom = 10, QuantityTo = 11, Area = 12,
    };
    explicit KF_FrmPDDCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
};

// 盘点单列表: one row per stocktake line of KF_V_PDD by stocktake; opens a
// stocktake in KF_FrmPDD over the list's stocktakes, starts one, and deletes
// an unposted one through the stocktake store, which reads the generated
// documents and the warehouse from the stored stocktake under its lock.
class KF_FrmPDDcxjg : public StoreDeletingList {
    Q_OBJECT
public:
    explicit KF_FrmPDDcxjg(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmPDDcxjgKind{"KF_FrmPDDcxjg"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmPDDCxtjKind{"KF_FrmPDDCxtj"};

void registerStocktakeListWindows(WindowRegistry &registry);

} // namespace ly
