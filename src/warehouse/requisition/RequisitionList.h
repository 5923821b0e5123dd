#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmIssueApplyCxtjKind{"KF_FrmIssueApplyCxtj"};
inline constexpr WindowKind<ListWindowParams> KF_FrmIssueApplyCxjgKind{"KF_FrmIssueApplyCxjg"};

// The requisition list's query dialog "领料申请单列表查询条件": dates, numbers,
// warehouse, use, department, material class and material on "基本条件";
// amount and quantity ranges on "辅助条件"; the audit state. No warehouse
// chosen: the operator's own warehouses and requisitions without one; a
// chosen one by the code its check or lookup left.
class KF_FrmIssueApplyCxtj : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Use = 5, Dept = 6,
        MaterialClass = 7, Material = 8, AmountFrom = 9, AmountTo = 10, QuantityFrom = 11, QuantityTo = 12,
    };
    explicit KF_FrmIssueApplyCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
};

// The requisition list "领料申请单列表": one row per requisition line of
// KF_V_IssueApply; its delete is the requisition store's.
class KF_FrmIssueApplyCxjg : public StoreDeletingList {
    Q_OBJECT
public:
    explicit KF_FrmIssueApplyCxjg(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();
};

void registerRequisitionListWindows(WindowRegistry &registry);

} // namespace ly
