#pragma once
#include "basedata/CustomerSearch.h"
#include "templates/QueryDialog.h"
#include "templates/QueryRanges.h"

namespace ly {


// 客户查询条件: name (code, name or English name), a contact's e-mail,
// telephone or fax, and the salesperson, fixed to himself for an operator who
// is not management. Its OK hands the structured condition to whoever opened
// it (the customer file's list, the customer platform's flag).
class Gy_CustomerQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Gy_CustomerQuery(QWidget *parent = nullptr);
    static QueryDialogDesign customerQueryDesign();

    // The dialog's fields as the search they stand for.
    CustomerSearch search();

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Gy_CustomerQueryKind{"Gy_CustomerQuery"};

// 供应商查询条件: name, class, area and trade, a range of the payable balance,
// certification and evaluation. Its OK starts the supplier file's query.
class Gy_SupplierQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Gy_SupplierQuery(QWidget *parent = nullptr);
    static QueryDialogDesign supplierQueryDesign();

    SupplierSearch search();

protected:
    void addConditionTerms(QueryConditionBuilder &builder) override;
    // Both balance bounds given and the upper below the lower: "应付余额范围应由小到大!".
    bool checkRanges() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Gy_SupplierQueryKind{"Gy_SupplierQuery"};

} // namespace ly
