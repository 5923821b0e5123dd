#pragma once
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
// operator may see through his warehouses; deletes a bill through its
// actions, which undo the settlement.
class Balance_KF_BillList : public ListWindow {
    Q_OBJECT
public:
    explicit Balance_KF_BillList(QWidget *parent = nullptr);
    static ListWindowDesign billListDesign();

    // The warehouse restriction of an operator: with costed receipts, the
    // bills sharing an invoice with a bill whose costed receipt lies in one
    // of his warehouses; without, those sharing an invoice with a bill that
    // settled a receipt of one of his warehouses, and every bill that settled
    // no receipt.
    static QueryCondition warehouseRestriction(const QString &operatorCode, bool costedReceipts);

protected:
    void listLoaded(Connection &conn) override;
    QueryCondition dialogCondition() override;
    std::optional<QString> deleteRefusal(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;

private:
    bool costedReceipts_ = false;
};

inline constexpr WindowKind<ListWindowParams> Balance_KF_BillListKind{"Balance_KF_BillList"};
inline constexpr WindowKind<NoParams, QueryDialogResult> Balance_KF_BillQueryKind{"Balance_KF_BillQuery"};

void registerSettlementBillListWindows(WindowRegistry &registry);

} // namespace ly
