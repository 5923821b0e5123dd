#pragma once
#include "purchasing/PurchaseListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;
struct PurchaseOrderSaveRules;
class GridLayout;
class TextInputLayout;
class Grid;

// The purchase order list "采购订单列表": one row per order line of
// Cg_V_OrderForm, newest order date first; opens an order in Cg_orderinput,
// starts a new one, and deletes an unaudited one through the order store.
class Cg_orderlist : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit Cg_orderlist(QWidget *parent = nullptr);
    static ListWindowDesign orderListDesign();
};

inline constexpr WindowKind<ListWindowParams> Cg_orderlistKind{"Cg_orderlist"};

// Its query dialog "采购订单列表查询条件": order date range, supplier, order
// number, purchase class (the class and its subclasses), material, payment
// terms, transport way, currency, buyer, order type, audit and close state.
class Cg_OrderListQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_OrderListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign orderQueryDesign();
    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Supplier = 2,
        Number = 3,
        PurSort = 4,
        Material = 5,
        Payment = 6,
        TransferWay = 7,
        Currency = 8,
        Buyer = 9,
        OrderType = 10,
    };

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_OrderListQueryKind{"Cg_OrderListQuery"};

// The list and its query dialog.
void registerPurchaseOrderListWindows(WindowRegistry &registry);

// The save's rules from the layouts: required header fields, and the
// required cells of the grid's visible columns.
PurchaseOrderSaveRules purchaseOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid,
                                              const Grid &shown);

} // namespace ly
