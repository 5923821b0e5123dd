/*
 * Describes the receipt list and its query dialog as design data that the shared list and dialog
 * classes work from. Registration ties the two together: the dialog's answer becomes a condition,
 * the list narrows it to audited deliveries, and the rows come from the delivery view. Conditions
 * and sort order name their columns with the prefix "a.", so a new column needs the same prefix.
 */
#include "sales/deliveries/DeliveryReceiptList.h"

#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

namespace ly {

ListWindowDesign Xs_C_ConsignDisp::receiptListDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_C_ConsignDisp"), QStringLiteral("发货单回执列表"));
    // The same name as the dialog's window kind, Xs_Ccx_ConsignDispKind; the two must be changed
    // together.
    d.queryKind = QStringLiteral("Xs_Ccx_ConsignDisp");
    d.documentKind = QStringLiteral("Xs_C_ConsignBill");
    d.openMode = OpenMode::Process;
    d.canAdd = false;
    d.canDelete = false;
    // The id is the delivery's, not the line's, so each row of a delivery with several lines leads
    // to the same document.
    d.idField = QStringLiteral("ConsignBillMainID");
    d.source = QStringLiteral("Xs_V_ConsignBill");
    d.order = QStringLiteral("a.ConsignBillMainID, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.columns = numberedListColumns({{"ConsignDate", L::Date}, {"ConsignCode"}, {"Cusname"}, {"whname"}, {"Deptname"},
                                     {"Personname"}, {"Mname"}, {"model"}, {"saleunitname"}, {"EmergeQuantity"},
                                     {"RecQuantity"}, {"CapitalUnitPrice"}, {"CapitalTaxUnitPrice"}, {"CapitalWhole"},
                                     {"CapitalTax"}, {"CapitalDiscount"}, {"KdFlag"}, {"LoseCause"}});
    // Nothing is deleted here: only the words for a vanished or changed delivery.
    const ListMessages m = billListMessages(QStringLiteral("发货单"));
    d.messages = {.vanished = m.vanished, .refresh = m.refresh};
    return d;
}

Xs_C_ConsignDisp::Xs_C_ConsignDisp(QWidget *parent) : ListWindow(receiptListDesign(), parent) {}

// Deliveries are saved with BillType 0, and an unaudit empties Checker, so an unaudited delivery
// drops out of the list at the next query. The dialog's own conditions are combined with this one
// and cannot widen it.
QueryCondition Xs_C_ConsignDisp::dialogCondition()
{
    // Only audited deliveries take a receipt; returns never show.
    return scopedCondition(QStringLiteral("a.BillType = 0 AND a.Checker <> ''"), ListWindow::dialogCondition());
}

// ---------------------------------------------------------------- query dialog

QueryDialogDesign Xs_Ccx_ConsignDisp::receiptQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Ccx_ConsignDisp");
    d.caption = QStringLiteral("INVOICE回执查询条件");
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),  QStringLiteral("a.ConsignCode"),
                 QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"), QStringLiteral("a.personCode"),
                 QStringLiteral("a.SellTypeCode"), QStringLiteral("a.ReceiveFlag")};
    // Sell type stands left of the salesperson on the last row.
    QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("单据日期:"), QStringLiteral("a.ConsignDate"),
                                      QStringLiteral("查询订单日期范围应由小到大!"));
    // The range is adjusted before the fields and the check are built from it, so both work from
    // the same settings.
    dates.toLabel = QString();
    dates.lookupButtons = true;
    // Each field carries its number from the Field enum, and that number is not its place on
    // screen: Salesperson is 6 and SellType 7, yet sell type is listed first below.
    const SalesQueryFields sales{.customer = Customer, .ware = WareCode, .department = Department,
                                 .salesperson = Salesperson, .sellType = SellType, .salespersonBesidePrevious = true};
    d.fields = queryFields(dates, sales.customerField(),
                           queryTextField(ConsignCode, QStringLiteral("INVOICE单号:"), QStringLiteral("a.ConsignCode")),
                           sales.wareField(), sales.departmentField(), sales.sellTypeField(), sales.salespersonField());
    // The receipt flag is a yes/no: 0 until the receipt is saved.
    d.optionGroups = {queryZeroStateGroup(QStringLiteral("审核状态"), QStringLiteral("未回执"), QStringLiteral("已回执"),
                                          QStringLiteral("a.ReceiveFlag"))};
    // A start date later than the end date is answered with the message given to the range above.
    d.ranges = {dates.check()};
    // A salesperson lists the documents of his own customers, as their actions take them.
    return d;
}

Xs_Ccx_ConsignDisp::Xs_Ccx_ConsignDisp(QWidget *parent) : DeliveryDateQuery(receiptQueryDesign(), parent) {}

void registerDeliveryReceiptListWindows(WindowRegistry &registry)
{
    // Both kinds are registered in one call, which pairs the list with the dialog that supplies
    // its conditions.
    registerListWithQuery<Xs_C_ConsignDisp, Xs_Ccx_ConsignDisp>(registry, Xs_C_ConsignDispKind, Xs_Ccx_ConsignDispKind);
}

} // namespace ly
