#pragma once
#include "templates/QueryDialog.h"

namespace ly {

// The query dialog of the order list, "合同/PI列表查询条件": order date
// range, order number prefix, customer, material, contract, department,
// salesperson, sell type, quotation, buyer, audit and close state. Its OK
// starts the order list's query (the list hands it its timer).
//
// An operator outside management is fixed to himself: a salesperson
// (department 1) in the salesperson field, anyone else in the buyer field;
// both fields and their lookups stay disabled for him, and 全清 never empties
// them.
class Xs_O_OrderQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_O_OrderQuery(QWidget *parent = nullptr);

    static QueryDialogDesign orderQueryDesign();

    // Field numbers the list and the tests address.
    enum Field {
        DateFrom = 0,
        DateTo = 1,
        OrderCode = 2,
        Customer = 3,
        WareCode = 4,
        ContractCode = 5,
        Department = 6,
        Salesperson = 7,
        SellType = 8,
        QuotationCode = 9,
        Buyer = 10,
    };

protected:
    void applyOperatorLimit() override;
    void addConditionTerms(QueryConditionBuilder &builder) override;
    // A buyer answers every customer's documents: no range (answerRangeOf).
    std::optional<QString> customerRangeOperator() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_O_OrderQueryKind{"Xs_O_OrderQuery"};

} // namespace ly
