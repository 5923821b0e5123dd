#pragma once
#include "templates/CodeTableWindow.h"
#include "templates/QueryDialog.h"
#include "templates/ReportWindow.h"

namespace ly {

class WindowRegistry;

// 回款明细表: one row per receipt by date, department, customer and
// salesperson, closed by the totals row; a receipt opens read-only.
class Xs_R_returnlist : public ReportWindow {
    Q_OBJECT
public:
    explicit Xs_R_returnlist(QWidget *parent = nullptr);
    static ReportWindowDesign reportDesign();
};

inline constexpr WindowKind<ListWindowParams> Xs_R_returnlistKind{"Xs_R_returnlist"};

// Its query dialog (field group "Xs_R_ReturnList").
class Xs_R_ReturnListQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_R_ReturnListQuery(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { DateFrom, DateTo, Department, Customer, Person, Type, Number };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_R_ReturnListQueryKind{"Xs_R_ReturnListQuery"};

// 回款类型设置: the receipt types, a code table with a remark.
class Xs_B_ReturnMoneyType : public CodeTableWindow {
    Q_OBJECT
public:
    explicit Xs_B_ReturnMoneyType(QWidget *parent = nullptr);
    static CodeTableDescription description();
};

inline constexpr WindowKind<> Xs_B_ReturnMoneyTypeKind{"Xs_B_ReturnMoneyType"};

// The receipt report, its query dialog and the receipt types.
void registerMoneyReceiptWindows(WindowRegistry &registry);

} // namespace ly
