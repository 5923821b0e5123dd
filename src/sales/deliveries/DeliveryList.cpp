/*
 * Sets up the delivery list and its query dialog as designs that the shared list and dialog
 * templates run. The dialog's conditions reach the list through dialogCondition, which narrows
 * them to bill type 0. Deletions go through DeliveryStore, and its refusals come back as the
 * list's own messages. The two extra actions first probe the database for a matching row and open
 * the write-off view when one is found.
 */
#include "sales/deliveries/DeliveryList.h"
#include "core/FieldChecks.h"

#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/deliveries/Delivery.h"
#include "sales/receipts/DeliveryOffSet.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"

#include <QDate>

namespace ly {

ListWindowDesign Xs_C_ConsignList::consignListDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_C_ConsignList"), QStringLiteral("INVOICE列表"));
    d.printTitle = QStringLiteral("发货单列表");
    d.rightCode = QStringLiteral("Xs_C_ConsignListEdit");
    d.queryKind = QStringLiteral("Xs_Ccx_ConsignList");
    d.documentKind = QStringLiteral("Xs_C_ConsignBill");
    d.idField = QStringLiteral("ConsignBillMainID");
    d.source = QStringLiteral("Xs_V_ConsignBill");
    d.order = QStringLiteral("a.ConsignDate DESC, a.ConsignBillMainID DESC, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.columns = numberedListColumns({{"ConsignDate", L::Date}, {"ConsignCode"}, {"Cusname"}, {"whname"}, {"Deptname"},
                                     {"Personname"}, {"Mname"}, {"model"}, {"saleunitname"}, {"Quantity"},
                                     {"EmergeQuantity", L::NonZero}, {"RecQuantity"}, {"CapitalUnitPrice"},
                                     {"CapitalTaxUnitPrice"}, {"CapitalWhole"}, {"CapitalTax"},
                                     {"CapitalDiscount", L::NonZero}, {"Maker"}, {"Checker"}});
    // These keys are the ones ownAction compares with; a key changed here must be changed there
    // too, or its button does nothing.
    d.ownKeys = {{QStringLiteral("fp"), QStringLiteral("发票")}, {QStringLiteral("hk"), QStringLiteral("回款")}};
    d.messages = billListMessages(QStringLiteral("发货单"));
    return d;
}

Xs_C_ConsignList::Xs_C_ConsignList(QWidget *parent) : ListWindow(consignListDesign(), parent) {}

QueryCondition Xs_C_ConsignList::dialogCondition()
{
    // Returns share the delivery tables and never show here.
    return scopedCondition(QStringLiteral("a.BillType = 0"), ListWindow::dialogCondition());
}

ListDeleteOutcome Xs_C_ConsignList::deleteRecord(Connection &conn, qint64 id)
{
    // The store locks the header, re-reads its audit and removes the lines
    // first; the list has asked its own right already.
    const BillOutcome o = DeliveryStore(conn, DeliveryContext::fromSession()).remove(id);
    const ListMessages &m = design().messages;
    if (o)
        return {};
    // An empty outcome above means deleted. Here the store's refusal is matched to the list's
    // wording for a vanished delivery, an audited one or a failed delete.
    return storeDeleteRefusal(o, {m.vanished, m.audited, m.deleteFailed});
}

void Xs_C_ConsignList::ownAction(const QString &key)
{
    if (key == u"fp")
        ShowInvoices();
    else if (key == u"hk")
        ShowWriteOffs();
}

void Xs_C_ConsignList::ShowInvoices()
{
    // Unaudited invoices do not count as invoicing the delivery.
    showOffSet(DeliveryOffSetMode::Invoices,
               QStringLiteral("SELECT ConsignBillMainID FROM Xs_V_InvoiceConsign "
                              "WHERE ConsignBillMainID = ? AND checker <> ''"),
               QStringLiteral("此发货单还未开票!"));
}

void Xs_C_ConsignList::ShowWriteOffs()
{
    showOffSet(DeliveryOffSetMode::WriteOffs,
               QStringLiteral("SELECT BillID FROM Xs_MoneyWare WHERE billtype = 1 AND BillID = ?"),
               QStringLiteral("此发货单还未回款!"));
}

// The probe is a single SELECT with one placeholder for the delivery id and no row limit of its
// own, because the limit is appended to its end. Its value is not used, just whether a row came
// back.
void Xs_C_ConsignList::showOffSet(DeliveryOffSetMode mode, const QString &probe, const QString &none)
{
    if (!loadWindow())
        return;
    const qint64 id = currentId();
    // No current row gives id 0, and the action ends without a message.
    if (id == 0)
        return;
    if (!Session::current().DataConnect().scalar(probe + Dialect::limit(1), {id}).isValid()) {
        ShowMsg(none, MsgOk, IconInformation);
        return;
    }
    openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, {mode, id});
}

// ---------------------------------------------------------------- query dialog

bool DeliveryDateQuery::checkRanges()
{
    // The template's own range check runs first, and its refusal ends the check before the dates
    // are compared here.
    if (!QueryDialog::checkRanges())
        return false;
    const QString a = text(0);
    const QString b = text(1);
    // A range open at one end has nothing to compare.
    if (a.isEmpty() || b.isEmpty())
        return true;
    // Text that cannot be read as a date becomes an invalid QDate, which the test below passes
    // over rather than refuses.
    const QDate start = readTypedDate(a).value_or(QDate());
    const QDate end = readTypedDate(b).value_or(QDate());
    // From the 10th to the 9th is refused; the same day at both ends passes.
    if (start.isValid() && end.isValid() && end < start) {
        ShowMsg(QStringLiteral("发货单日期(起)不能大于发货单日期(止)"), MsgOk, IconStop);
        field(1)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

QueryDialogDesign Xs_Ccx_ConsignList::consignListQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Ccx_ConsignList");
    d.caption = QStringLiteral("INVOICE列表查询条件");
    // Both date fields share the first column, so from Customer on a column's index is one less
    // than its field number: Customer is field 2 and column 1. The last column, the checker, has
    // no Field number.
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),     QStringLiteral("a.OrderCode"),
                 QStringLiteral("a.ConsignCode"), QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"),
                 QStringLiteral("a.personCode"),  QStringLiteral("a.SellTypeCode"), QStringLiteral("a.Checker")};
    // The coded fields compare the code a lookup or their check on OK found,
    // else the text as typed.
    QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("单据日期:"), QStringLiteral("a.ConsignDate"),
                                      QStringLiteral("发货单日期范围应由小到大!"));
    dates.toLabel = QString();
    dates.lookupButtons = true;
    // The shared sales fields take their numbers from this dialog's Field enum.
    const SalesQueryFields sales{.customer = Customer, .ware = WareCode, .department = Department,
                                 .salesperson = Salesperson, .sellType = SellType};
    // The fields are listed in the order of the enum. The dates have to stay at 0 and 1, since
    // DeliveryDateQuery::checkRanges reads them by those numbers.
    d.fields = queryFields(dates, sales.customerField(),
                           queryTextField(OrderCode, QStringLiteral("INVOICE#:"), QStringLiteral("a.OrderCode")),
                           queryTextField(ConsignCode, QStringLiteral("发货单号:"), QStringLiteral("a.ConsignCode")),
                           sales.wareField(), sales.departmentField(), sales.salespersonField(), sales.sellTypeField());
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {dates.check()};
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.cusCode");
    return d;
}

Xs_Ccx_ConsignList::Xs_Ccx_ConsignList(QWidget *parent) : DeliveryDateQuery(consignListQueryDesign(), parent) {}

void registerDeliveryListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Xs_C_ConsignList, Xs_Ccx_ConsignList>(registry, Xs_C_ConsignListKind, Xs_Ccx_ConsignListKind);
    // Registered together with the list, whose 发票 and 回款 actions open this window.
    registerDeliveryOffSetWindow(registry);
}

} // namespace ly
