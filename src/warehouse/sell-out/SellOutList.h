#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// The sales issue query dialog "销售出库单列表查询条件": issue dates and
// numbers (ranges), warehouse, delivery, customer, material class and code,
// amount and quantity ranges, storage area and the audit state, as a
// structured condition over Kf_V_SellOut (alias a). The warehouse is checked
// among the operator's own warehouses and the area within the chosen
// warehouse; both lookups offer only those.
class KF_FrmSellOutQuery : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Delivery = 5, Customer = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12, Area = 13,
    };
    explicit KF_FrmSellOutQuery(QWidget *parent = nullptr);
    static QueryDialogDesign sellOutQueryDesign();
};

// The sales issue list "销售出库单列表": one row per issue line of
// Kf_V_SellOut by issue id, red issues drawn in red; opens an issue in
// KF_FrmSellOut or starts one. Issues are deleted in the document window.
class KF_FrmSellOutList : public WarehouseDocumentList {
    Q_OBJECT
public:
    explicit KF_FrmSellOutList(QWidget *parent = nullptr);
    static ListWindowDesign sellOutListDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmSellOutListKind{"KF_FrmSellOutList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmSellOutQueryKind{"KF_FrmSellOutQuery"};

void registerSellOutListWindows(WindowRegistry &registry);

} // namespace ly
