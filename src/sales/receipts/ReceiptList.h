#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

#include <optional>

namespace ly {

class WindowRegistry;

// 回款列表: the receipts its query dialog selects, opened, entered, deleted,
// printed, and written off (核销 "hx") in the write-off window for the
// customer of the current receipt.
class Xs_M_ReturnMoneyList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_M_ReturnMoneyList(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();

    // The customer of the receipt chosen for write-off (the write-off window's).
    QString CustomCode;
    // The checks of 核销: the right, a current receipt that still exists and
    // is audited (told otherwise). The receipt's customer, or nothing.
    std::optional<QString> WriteOffBill();

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
    void ownAction(const QString &key) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_M_ReturnMoneyListKind{"Xs_M_ReturnMoneyList"};

class Xs_Mcx_ReturnMoneyList : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_Mcx_ReturnMoneyList(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { DateFrom, DateTo, Customer, Number, Type, Department, Person, Settlement };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Mcx_ReturnMoneyListKind{"Xs_Mcx_ReturnMoneyList"};

// 回款核销明细列表: the rows of posted write-offs; reads only.
class Xs_M_MoneyWareList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_M_MoneyWareList(QWidget *parent = nullptr);
    static ListWindowDesign listDesign();

protected:
    RecordSet queryRows(Connection &conn, const QueryCondition &condition) override;
};

inline constexpr WindowKind<ListWindowParams> Xs_M_MoneyWareListKind{"Xs_M_MoneyWareList"};

class Xs_Mcx_MoneyWareList : public QueryDialog {
    Q_OBJECT
public:
    explicit Xs_Mcx_MoneyWareList(QWidget *parent = nullptr);
    static QueryDialogDesign queryDesign();
    enum Field { DateFrom, DateTo, Customer, Number };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Mcx_MoneyWareListKind{"Xs_Mcx_MoneyWareList"};

void registerReceiptListWindows(WindowRegistry &registry);

} // namespace ly
