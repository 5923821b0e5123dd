#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The contract list "销售合同列表": one row per contract line of
// Xs_V_Contract and order line made from its contract for the same goods,
// with what was ordered and delivered on that order line; a line no order
// names shows once, its order quantities empty. Opens a contract in
// Xs_C_Contract with the list's condition as its navigation set, starts a new
// one and deletes an unaudited one.
class Xs_C_ContractList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_C_ContractList(QWidget *parent = nullptr);
    static ListWindowDesign contractListDesign();
    // The list's statement for a condition on Xs_V_Contract under the alias a.
    static QString listStatement(const QueryCondition &condition);

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_C_ContractListKind{"Xs_C_ContractList"};

// The query dialog of the contract list, "销售合同列表查询条件": contract date
// range, number prefix, customer, goods code, contract type, department,
// salesperson, sell type, due date range, audit state and close state.
class Xs_C_ContractQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_C_ContractQuery(QWidget *parent = nullptr);
    static QueryDialogDesign contractQueryDesign();

    enum Field {
        DateFrom = 0,
        DateTo = 1,
        ContractCode = 2,
        Customer = 3,
        WareCode = 4,
        ContractType = 5,
        Department = 6,
        Salesperson = 7,
        SellType = 8,
        FinishFrom = 9,
        FinishTo = 10,
    };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_C_ContractQueryKind{"Xs_C_ContractQuery"};

void registerContractListWindows(WindowRegistry &registry);

} // namespace ly
