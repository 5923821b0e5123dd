#pragma once
#include "templates/ListWindow.h"
#include "templates/QueryDialog.h"

namespace ly {

class WindowRegistry;
enum class DeliveryOffSetMode;

// The delivery list "INVOICE列表": one row per line of a delivery (bill type
// 0; returns never show) of Xs_V_ConsignBill under its dialog's conditions,
// newest delivery date first and a delivery's lines together in line order.
// Opens a delivery in Xs_C_ConsignBill with the list's condition as its
// navigation set, starts a new one, deletes an unaudited one through the
// delivery store, and shows the invoice lines (发票) or the money write-offs
// (回款) of the current row's delivery in the write-off view beside it.
class Xs_C_ConsignList : public ListWindow {
    Q_OBJECT
public:
    explicit Xs_C_ConsignList(QWidget *parent = nullptr);
    static ListWindowDesign consignListDesign();

    // 发票 and 回款: the view opens (or is refilled in place, or made afresh
    // in the other mode) when the delivery has an audited invoice, or a
    // goods-side write-off; otherwise the list says it has none.
    void ShowInvoices();
    void ShowWriteOffs();

protected:
    QueryCondition dialogCondition() override;
    ListDeleteOutcome deleteRecord(Connection &conn, qint64 id) override;
    void ownAction(const QString &key) override;

private:
    // Opens the write-off view in the mode for the current delivery when the
    // probe (its id bound) finds a row; otherwise tells `none`.
    void showOffSet(DeliveryOffSetMode mode, const QString &probe, const QString &none);
};

inline constexpr WindowKind<ListWindowParams> Xs_C_ConsignListKind{"Xs_C_ConsignList"};

// The delivery dialogs' second date check, after the range check on their
// texts: a to-date (field 1) earlier than the from-date (field 0), both read
// as dates, is refused with "发货单日期(起)不能大于发货单日期(止)" (stop
// icon), the focus on the to-date.
class DeliveryDateQuery : public QueryDialog {
    Q_OBJECT
public:
    using QueryDialog::QueryDialog;

protected:
    bool checkRanges() override;
};

// The dialog of the delivery list, "INVOICE列表查询条件": delivery dates,
// customer, sales order number, delivery number, goods, department,
// salesperson, sell type and the audit state.
class Xs_Ccx_ConsignList : public DeliveryDateQuery {
    Q_OBJECT
public:
    explicit Xs_Ccx_ConsignList(QWidget *parent = nullptr);
    static QueryDialogDesign consignListQueryDesign();

    enum Field {
        DateFrom = 0,
        DateTo = 1,
        Customer = 2,
        OrderCode = 3,
        ConsignCode = 4,
        WareCode = 5,
        Department = 6,
        Salesperson = 7,
        SellType = 8,
    };
};

inline constexpr WindowKind<NoParams, QueryDialogResult> Xs_Ccx_ConsignListKind{"Xs_Ccx_ConsignList"};

void registerDeliveryListWindows(WindowRegistry &registry);

} // namespace ly
