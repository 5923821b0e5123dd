#pragma once
#include "sales/quotations/QuotationList.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The sales platform's quotation query dialog "报价单列表查询条件": the
// conditions of the quotation list (its field group "Xs_Q_QuotationQuery")
// over the lines of Xs_V_Quotation, with three option groups for overseas
// customers, urgent material and Cdown customers. An operator who is not
// management (or has no operator row) is fixed to himself as salesperson,
// also after 全清. Its OK leaves `confirmed` for the platform.
class Gy_CusDemandQuery : public QueryDialog, public QuotationQueryFields {
    Q_OBJECT
public:
    explicit Gy_CusDemandQuery(QWidget *parent = nullptr);
    static QueryDialogDesign cusDemandQueryDesign();

    enum Group { Overseas = 0, Urgent = 1, Cdown = 2 };

protected:
    // As the quotation list's: a buyer answers every customer's quotations.
    std::optional<QString> customerRangeOperator() override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Gy_CusDemandQueryKind{"Gy_CusDemandQuery"};

void registerCusDemandQueryDialog(WindowRegistry &registry);

} // namespace ly
