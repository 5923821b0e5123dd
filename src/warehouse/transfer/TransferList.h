#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// 调拨单列表查询条件: dates and numbers (ranges), the sending and the
// receiving warehouse, material class and code on the first page; amount and
// quantity ranges and each side's storage area on the second; the audit
// state. Each warehouse is looked up among the operator's own, each area
// within its side's; an amount or quantity bound of 0 is none.
class KF_FrmDBDCxtj : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse1 = 4, Warehouse2 = 5,
        MaterialClass = 6, Material = 7, AmountFrom = 8, AmountTo = 9, QuantityFrom = 10, QuantityTo = 11,
        Area1 = 12, Area2 = 13,
    };
    explicit KF_FrmDBDCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
};

// 调拨单列表: one row per transfer line of KF_V_DBD by transfer id; opens a
// transfer in KF_FrmDBD or starts one there, and deletes one through
// TransferStore, which checks every guard again under its locks and takes
// back both generated documents.
class KF_FrmDBDcxjg : public StoreDeletingList {
    Q_OBJECT
public:
    explicit KF_FrmDBDcxjg(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();
};

inline constexpr WindowKind<ListWindowParams> KF_FrmDBDcxjgKind{"KF_FrmDBDcxjg"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmDBDCxtjKind{"KF_FrmDBDCxtj"};

void registerTransferListWindows(WindowRegistry &registry);

} // namespace ly
