/*
 * Sets up the list of return lines and its query dialog, mostly by filling design structures that
 * the ListWindow and QueryDialog bases are constructed with. The dialog's fields are addressed by
 * their positions in its Field enum, and their terms compare columns of the list's source under
 * the alias a. Returns share their tables with deliveries, so the source query and the existence
 * check both filter on BillType = 1. Deleting goes through ReturnStore, whose refusal is turned
 * into the list's own outcome.
 */
#include "sales/returns/ReturnList.h"

#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/deliveries/Delivery.h"
#include "sales/returns/ReturnStore.h"
#include "sales/SalesListDesigns.h"
#include "sales/SalesQueryFields.h"
#include "templates/QueryRanges.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// The coded fields of the dialog and the view columns their terms compare.
SalesQueryFields salesFields()
{
    using Q = Xs_Qcx_QuitWareList;
    // These are positions in the dialog's Field enum; returnQueryDesign has to pass the fields in
    // that same order. The number column is named because a return's number is stored in
    // ConsignCode, as a delivery's is.
    return {.customer = Q::Customer, .billNumber = Q::ReturnCode, .ware = Q::WareCode, .department = Q::Department,
            .salesperson = Q::Salesperson, .sellType = Q::SellType, .match = SalesCodeMatch::Terms,
            .lookupButtons = false, .billNumberLabel = QStringLiteral("退货单号:"),
            .billNumberColumn = QStringLiteral("a.ConsignCode")};
}

} // namespace

ListWindowDesign Xs_Q_QuitWareList::returnListDesign()
{
    using L = ListCell;
    ListWindowDesign d = salesListDesign(QStringLiteral("Xs_Q_QuitWareList"), QStringLiteral("退货单列表"));
    d.rightCode = kRightReturnListEdit;
    // The same text as the name in Xs_Qcx_QuitWareListKind, under which the dialog is registered;
    // change them together.
    d.queryKind = QStringLiteral("Xs_Qcx_QuitWareList");
    d.documentKind = QStringLiteral("Xs_Q_QuitWare");
    d.idField = QStringLiteral("ConsignBillMainID");
    // Returns only, their stored negative quantities and amounts made positive.
    d.source = QStringLiteral("(SELECT v.*, ABS(v.quantity) AS ReturnQuantity, ABS(v.CapitalWhole) AS ReturnWhole, "
                              "ABS(v.CapitalTax) AS ReturnTax FROM Xs_V_ConsignBill v WHERE v.BillType = 1)");
    // The two ids after the date keep the lines of one return together and in line order when
    // several returns share a date.
    d.order = QStringLiteral("a.ConsignDate DESC, a.ConsignBillMainID, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    // Quantity and the two amounts come from the positive columns added in the source; the unit
    // prices are shown as the view has them.
    d.columns = numberedListColumns(
        {{"ConsignDate", L::Date}, {"ConsignCode"}, {"returnsourceCode"}, {"cusname"}, {"Whname"}, {"deptname"},
         {"personname"}, {"MName"}, {"Model"}, {"saleUnitName"}, {"ReturnQuantity", L::NonZero},
         {"capitalUnitPrice", L::NonZero}, {"CapitalTaxUnitPrice", L::NonZero}, {"ReturnWhole", L::NonZero},
         {"ReturnTax", L::NonZero}, {"Checker"}});
    d.messages = billListMessages(QStringLiteral("退货单"));
    // Set after billListMessages, whose result would otherwise replace it; deleteRecord hands this
    // text on for an audited return.
    d.messages.audited = QStringLiteral("该退货单已审核,不能删除!");
    return d;
}

Xs_Q_QuitWareList::Xs_Q_QuitWareList(QWidget *parent) : ListWindow(returnListDesign(), parent) {}

// The id of a delivery gives false here, although it is in the same table.
bool Xs_Q_QuitWareList::recordExists(Connection &conn, qint64 id)
{
    return conn.scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_ConsignBillMain "
                                      "WHERE ConsignBillMainID = ? AND BillType = 1"),
                       {id})
        .isValid();
}

ListDeleteOutcome Xs_Q_QuitWareList::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-checks under the header's lock that the return is not
    // audited, and removes the lines first.
    const BillOutcome o = ReturnStore(conn, DeliveryContext::fromSession()).remove(id);
    // An empty outcome stands for a completed delete.
    if (o)
        return {};
    // Gone, the list tells it in the store's words.
    return storeDeleteRefusal(o, {o.message, design().messages.audited, design().messages.deleteFailed});
}

QueryDialogDesign Xs_Qcx_QuitWareList::returnQueryDesign()
{
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Qcx_QuitWareList");
    d.caption = QStringLiteral("退货单列表查询条件");
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),    QStringLiteral("a.ConsignCode"),
                 QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"),   QStringLiteral("a.personCode"),
                 QStringLiteral("a.SellTypeCode"), QStringLiteral("a.Checker")};
    // 0 and 1 are DateFrom and DateTo, the positions checkRanges reads.
    const QueryRange dates = queryBusinessDateRange(0, 1, QStringLiteral("退货单日期:"), QStringLiteral("a.ConsignDate"),
                                            QStringLiteral("退货单日期范围应由小到大!"));
    const SalesQueryFields sales = salesFields();
    d.fields = queryFields(dates, sales.customerField(), sales.billNumberField(), sales.wareField(),
                           sales.departmentField(), sales.salespersonField(), sales.sellTypeField());
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {dates.check()};
    d.limitOperatorWithoutRow = false;
    // A salesperson lists the documents of his own customers, as their actions take them.
    d.operatorCustomerColumn = QStringLiteral("a.cusCode");
    return d;
}

Xs_Qcx_QuitWareList::Xs_Qcx_QuitWareList(QWidget *parent) : QueryDialog(returnQueryDesign(), parent) {}

// Runs the base check first and adds the order of the two dates. Equal dates pass, and if either
// text gives no valid date the two are not compared here.
bool Xs_Qcx_QuitWareList::checkRanges()
{
    if (!QueryDialog::checkRanges())
        return false;
    // Taken as dates too, whatever their texts: the to-date never before the from-date.
    const QDate from = parseDocumentDate(text(DateFrom));
    const QDate to = parseDocumentDate(text(DateTo));
    if (from.isValid() && to.isValid() && to < from) {
        ShowMsg(QStringLiteral("退货单日期(起)不能大于退货单日期(止)"), MsgOk, IconStop);
        if (EntryField *f = field(DateTo))
            f->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void Xs_Qcx_QuitWareList::addConditionTerms(QueryConditionBuilder &builder)
{
    // A field compares the code its lookup or check left; typed without
    // either, its text.
    salesFields().addTerms(*this, builder);
}

void registerReturnListWindows(WindowRegistry &registry)
{
    registerListWithQuery<Xs_Q_QuitWareList, Xs_Qcx_QuitWareList>(registry, Xs_Q_QuitWareListKind, Xs_Qcx_QuitWareListKind);
}

} // namespace ly
