#pragma once
#include "templates/ListWindow.h"
#include "sales/deliveries/DeliveryList.h"

namespace ly {

class WindowRegistry;

// The delivery receipt list "发货单回执列表": the lines of audited deliveries
// (never returns) under its dialog's conditions, by delivery and line, with
// what was issued and received and why less arrived. 单据 and the double
// click open the delivery in its receipt mode ("4") with the list's condition
// as its navigation set; the list neither adds nor deletes.
class Xs_C_ConsignDisp : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_C_ConsignDisp(QWidget *parent = nullptr);
    static ListWindowDesign receiptListDesign();
    // 单据 and the double click.
    void OpenDeliveryReceipt() { OpenSelectedBill(); }

protected:
    QueryCondition dialogCondition() override;
};

inline constexpr WindowKind<ListWindowParams> Xs_C_ConsignDispKind{"Xs_C_ConsignDisp"};

// The dialog of the receipt list, "INVOICE回执查询条件": delivery dates,
// customer, delivery number, goods, department, sell type, salesperson and
// the receipt state.
class Xs_Ccx_ConsignDisp : public DeliveryDateQuery {
    Q_OBJECT
public:
    explicit Xs_Ccx_ConsignDisp(QWidget *parent = nullptr);
    static QueryDialogDesign receiptQueryDesign();

    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Customer = 2,
        ConsignCode = 3,
        WareCode = 4,
        Department = 5,
        Salesperson = 6,
        SellType = 7,
    };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Ccx_ConsignDispKind{"Xs_Ccx_ConsignDisp"};

void registerDeliveryReceiptListWindows(WindowRegistry &registry);

} // namespace ly
