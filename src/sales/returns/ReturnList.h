#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;

// The return list "退货单列表": one row per return line, newest return date
// first, quantities and amounts shown positive; opens a return in the
// return window Xs_Q_QuitWare, starts a new one and deletes an unaudited one
// through the return store. Only returns (BillType 1) are listed, opened or
// deleted.
class Xs_Q_QuitWareList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_Q_QuitWareList(QWidget *parent = nullptr);

    static ListWindowDesign returnListDesign();

protected:
    bool recordExists(Connection &conn, qint64 id) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_Q_QuitWareListKind{"Xs_Q_QuitWareList"};

// The list's query dialog "退货单列表查询条件": return date range, customer,
// return number, goods, department, salesperson, sell type and audit state.
// A field with a code compares its code, else its text; every value is bound.
class Xs_Qcx_QuitWareList : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_Qcx_QuitWareList(QWidget *parent = nullptr);

    static QueryDialogDesign returnQueryDesign();

    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Customer = 2,
        ReturnCode = 3,
        WareCode = 4,
        Department = 5,
        Salesperson = 6,
        SellType = 7,
    };

protected:
    bool checkRanges() override;
    void addConditionTerms(QueryConditionBuilder &builder) override;
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Qcx_QuitWareListKind{"Xs_Qcx_QuitWareList"};

void registerReturnListWindows(WindowRegistry &registry);

} // namespace ly
