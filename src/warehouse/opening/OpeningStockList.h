#pragma once
#include "warehouse/posting/WarehouseDocumentList.h"

namespace ly {

class WindowRegistry;

// 期初数据列表查询条件: warehouse, bill numbers (a range), material class,
// material, supplier and batch on "基本条件"; quantity and amount ranges,
// department and storage area on "辅助条件". No dates, no state. Without a
// chosen warehouse: the operator's warehouses.
class KF_FrmStartCxtj : public WarehouseListQuery {
    Q_OBJECT
public:
    enum Field {
        Warehouse = 0, NumberFrom = 1, NumberTo = 2, MaterialClass = 3, Material = 4, Supplier = 5, Batch = 6,
        QuantityFrom = 7, QuantityTo = 8, AmountFrom = 9, AmountTo = 10, Dept = 11, Area = 12,
    };
    explicit KF_FrmStartCxtj(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
};

// 期初数据列表: one row per opening stock line of KF_V_Start by bill, with
// the bill's sequence number in the result beside its id; opens a bill in
// KF_StartInput over the list's bills, starts one there, and deletes one
// through the opening stock store, which checks every guard again under its
// locks. Once the initialisation is complete 新增 and 删除 stay off.
class KF_FrmStartcxjg : public StoreDeletingList {
    Q_OBJECT
public:
    explicit KF_FrmStartcxjg(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();

protected:
    void listLoaded(Connection &conn) override;
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

inline constexpr WindowKind<ListWindowParams> KF_FrmStartcxjgKind{"KF_FrmStartcxjg"};
inline constexpr WindowKind<NoParams, QueryDialogResult> KF_FrmStartCxtjKind{"KF_FrmStartCxtj"};

void registerOpeningStockListWindows(WindowRegistry &registry);

} // namespace ly
