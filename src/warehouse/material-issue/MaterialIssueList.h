#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// The material issue query dialog "材料出库单列表查询条件": issue dates and
// numbers (ranges), warehouse, requisition (its id), requisitioning
// department, material class and code on the first page; amount and
// quantity ranges and the storage area on the second; the audit state. The
// fields' rows are the group "KF_MateOutQuery". The warehouse is checked and
// looked up among the operator's own warehouses, the area and the other
// lookups within the chosen one.
class KF_FrmMateOutQuery : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Requisition = 5, Dept = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12, Area = 13,
    };
    explicit KF_FrmMateOutQuery(QWidget *parent = nullptr);
    static QueryDialogDesign mateOutQueryDesign();
};

// The material issue list "材料出库单列表": one row per issue line of
// KF_V_MateOut by issue id, red issues drawn in red; opens an issue in
// KF_FrmMateOut or starts one (right "Kf_MateOut_edit"), and deletes one
// through the issue's store, which checks the guards again under its locks
// and takes back what the stored lines posted (stock, the requisition lines
// they came from, the reservations, the batch sources).
class KF_FrmMateOutList : public WarehouseDocumentList {
    Q_OBJECT
public:
    explicit KF_FrmMateOutList(QWidget *parent = nullptr);
    static ListWindowDesign mateOutListDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmMateOutListKind{"KF_FrmMateOutList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmMateOutQueryKind{"KF_FrmMateOutQuery"};

void registerMaterialIssueListWindows(WindowRegistry &registry);

} // namespace ly
