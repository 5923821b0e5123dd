#pragma once
#include "purchasing/PurchaseListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The return notice list "退货通知单列表": one row per line of the return
// notices (bill code "1105") in Cg_V_PurRecipt, newest date first, quantities
// and amounts shown positive. Opens a notice in Cg_GoodsOutput, starts a new
// one, and deletes an unaudited, unposted one through the return notice store.
class Cg_GoodsOutputList : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit Cg_GoodsOutputList(QWidget *parent = nullptr);
    static ListWindowDesign returnListDesign();
};

inline constexpr WindowKind<ListWindowParams> Cg_GoodsOutputListKind{"Cg_GoodsOutputList"};

// Its query dialog "退货通知单列表查询条件": date range, number, the receipt
// notice returned against, plan, order, supplier, purchase class (with its
// subclasses), material, audit state.
class Cg_GoodsOutputQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_GoodsOutputQuery(QWidget *parent = nullptr);
    static QueryDialogDesign returnQueryDesign();
    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Number = 2,
        ReceiptNumber = 3,
        Plan = 4,
        Order = 5,
        Supplier = 6,
        PurSort = 7,
        Material = 8,
    };

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_GoodsOutputQueryKind{"Cg_GoodsOutputQuery"};

void registerReturnNoticeListWindows(WindowRegistry &registry);

} // namespace ly
