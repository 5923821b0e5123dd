#pragma once
#include "purchasing/PurchaseListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The purchase plan list "采购计划列表": one row per plan line of
// Cg_V_PlanBill among the released plans (PurPlanStyle not 0), newest plan
// date first; opens a plan in Cg_planinput, starts a new one, and deletes an
// unaudited plan entered by hand through the plan store.
class Cg_planlist : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit Cg_planlist(QWidget *parent = nullptr);
    static ListWindowDesign planListDesign();
};

inline constexpr WindowKind<ListWindowParams> Cg_planlistKind{"Cg_planlist"};

// The query dialogs of both plan lists: year, month, plan date range, plan
// number, purchase class (with its subclasses), material; the plan list adds
// supplier, department, planner and buyer and the audit, urgency, issue and
// close states.
class Cg_PlanListQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Cg_PlanListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign planQueryDesign();
    enum Field {
        Year = 0,
        Month = 1,
        DateFrom = 2,
        DateTo = 3,
        Number = 4,
        PurSort = 5,
        Material = 6,
        Supplier = 7,
        Department = 8,
        Planner = 9,
        Buyer = 10,
    };

protected:
    Cg_PlanListQuery(QueryDialogDesign design, QWidget *parent);
    void addConditionTerms(QueryConditionBuilder &builder) override;
    bool checkRanges() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_PlanListQueryKind{"Cg_PlanListQuery"};

// The list of plans made by requirements planning "采购计划（MRP生成）列表":
// the lines of Cg_V_FullPlanBill whose type is "MRP生成", released or not,
// read only; a plan opens in Cg_planinput in mode "4".
class Cg_ScxqList : public PurchaseListWindow {
    Q_OBJECT
public:
    explicit Cg_ScxqList(QWidget *parent = nullptr);
    static ListWindowDesign requirementsListDesign();
};

inline constexpr WindowKind<ListWindowParams> Cg_ScxqListKind{"Cg_ScxqList"};

class Cg_ScxqListQuery : public Cg_PlanListQuery {
    Q_OBJECT
public:
    explicit Cg_ScxqListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign requirementsQueryDesign();
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Cg_ScxqListQueryKind{"Cg_ScxqListQuery"};

// The plan lists' columns on the plan lines, "001" on (from `first`), the
// first `count` of them; the requirements list shows the primary unit.
QVector<ListColumn> planListColumns(bool requirements, int first = 1, int count = 19);

void registerPurchasePlanListWindows(WindowRegistry &registry);

} // namespace ly
