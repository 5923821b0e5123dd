#pragma once
#include "settlement/SettlementRecords.h"
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// "结算单查询条件": settlement dates, bill number, supplier (code or name),
// material class, material (code or name) and the audit state, as a
// structured condition over KF_V_Banlance (alias a).
class Balance_KF_BillQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field { DateFrom = 0, DateTo = 1, Number = 2, Supplier = 3, MaterialClass = 4, Material = 5 };
    explicit Balance_KF_BillQuery(QWidget *parent = nullptr);
    static QueryDialogDesign billQueryDesign();

protected:
    // Supplier and material match either their code or their name.
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

// "结算单列表": one row per settlement bill line of KF_V_Banlance that the
// operator may see through his warehouses (read within his range: a bill is
// his through the receipts it settled); deletes a bill through its actions,
// which undo the settlement.
class Balance_KF_BillList : public ListWindow {
    Q_OBJECT
public:
    explicit Balance_KF_BillList(QWidget *parent = nullptr);
    static ListWindowDesign billListDesign();

protected:
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

// "材料入库单列表查询条件": dates, numbers, warehouse (looked up and typed
// among the operator's; none: his warehouses and receipts without one),
// department, material class and code, money and quantity ranges and the
// audit state, over KF_V_MateIn.
class Balance_KF_MateInQuery : public QueryDialog {
    Q_OBJECT
public:
    enum Field {
        DateFrom = 0, DateTo = 1, NumberFrom = 2, NumberTo = 3, Warehouse = 4, Department = 5, MaterialClass = 6,
        Material = 7, MoneyFrom = 8, MoneyTo = 9, QuantityFrom = 10, QuantityTo = 11,
    };
    explicit Balance_KF_MateInQuery(QWidget *parent = nullptr);
    static QueryDialogDesign mateInQueryDesign();

protected:
    void applyPresets() override;
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

// "材料入库单列表": one row per costing receipt line of KF_V_MateIn.
class Balance_KF_MateInList : public ListWindow {
    Q_OBJECT
public:
    explicit Balance_KF_MateInList(QWidget *parent = nullptr);
    static ListWindowDesign mateInListDesign();
};

inline constexpr WindowKind<ListWindowParams> Balance_KF_MateInListKind{"Balance_KF_MateInList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> Balance_KF_MateInQueryKind{"Balance_KF_MateInQuery"};

inline constexpr WindowKind<ListWindowParams> Balance_KF_BillListKind{"Balance_KF_BillList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> Balance_KF_BillQueryKind{"Balance_KF_BillQuery"};

// The logged-in operator, business date and login period, as the settlement
// bills' and costing receipts' actions take them.
SettlementContext settlementSessionContext();

void registerSettlementBillListWindows(WindowRegistry &registry);

} // namespace ly
