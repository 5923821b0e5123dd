#include "sales/returns/ReturnList.h"

#include "core/MessageSeam.h"
#include "core/PeriodChecks.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "sales/deliveries/Delivery.h"
#include "sales/returns/ReturnStore.h"
#include "templates/QueryCodeTerms.h"
#include "templates/QueryRanges.h"
#include "widgets/EntryField.h"
#include "widgets/WindowRegistry.h"

namespace ly {

namespace {

// The code fields of the dialog and the view columns they compare.
constexpr QueryCodeField kCodeFields[] = {
    {Xs_Qcx_QuitWareList::Customer, "a.cusCode"},       {Xs_Qcx_QuitWareList::ReturnCode, "a.ConsignCode"},
    {Xs_Qcx_QuitWareList::WareCode, "a.wareCode"},      {Xs_Qcx_QuitWareList::Department, "a.deptCode"},
    {Xs_Qcx_QuitWareList::Salesperson, "a.personCode"}, {Xs_Qcx_QuitWareList::SellType, "a.SellTypeCode"},
};

} // namespace

ListWindowDesign Xs_Q_QuitWareList::returnListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_Q_QuitWareList");
    d.caption = QStringLiteral("退货单列表");
    d.printTitle = QStringLiteral("退货单列表");
    d.gridCode = QStringLiteral("Xs_Q_QuitWareList");
    d.reportCode = QStringLiteral("Xs_Q_QuitWareList");
    d.rightCode = kRightReturnListEdit;
    d.queryKind = QStringLiteral("Xs_Qcx_QuitWareList");
    d.documentKind = QStringLiteral("Xs_Q_QuitWare");
    d.idField = QStringLiteral("ConsignBillMainID");
    // Returns only, their stored negative quantities and amounts made positive.
    d.source = QStringLiteral("(SELECT v.*, ABS(v.quantity) AS ReturnQuantity, ABS(v.CapitalWhole) AS ReturnWhole, "
                              "ABS(v.CapitalTax) AS ReturnTax FROM Xs_V_ConsignBill v WHERE v.BillType = 1)");
    d.order = QStringLiteral("a.ConsignDate DESC, a.ConsignBillMainID, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("ConsignDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("ConsignCode")},
        {QStringLiteral("003"), QStringLiteral("returnsourceCode")},
        {QStringLiteral("004"), QStringLiteral("cusname")},
        {QStringLiteral("005"), QStringLiteral("Whname")},
        {QStringLiteral("006"), QStringLiteral("deptname")},
        {QStringLiteral("007"), QStringLiteral("personname")},
        {QStringLiteral("008"), QStringLiteral("MName")},
        {QStringLiteral("009"), QStringLiteral("Model")},
        {QStringLiteral("010"), QStringLiteral("saleUnitName")},
        {QStringLiteral("011"), QStringLiteral("ReturnQuantity"), L::NonZero},
        {QStringLiteral("012"), QStringLiteral("capitalUnitPrice"), L::NonZero},
        {QStringLiteral("013"), QStringLiteral("CapitalTaxUnitPrice"), L::NonZero},
        {QStringLiteral("014"), QStringLiteral("ReturnWhole"), L::NonZero},
        {QStringLiteral("015"), QStringLiteral("ReturnTax"), L::NonZero},
        {QStringLiteral("016"), QStringLiteral("Checker")},
    };
    d.messages = {
        .vanished = QStringLiteral("此退货单已被其他用户删除!"),
        .refresh = QStringLiteral("退货单发生变化,是否刷新退货单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前退货单?"),
        .audited = QStringLiteral("该退货单已审核,不能删除!"),
        .deleteFailed = QStringLiteral("删除退货单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Xs_Q_QuitWareList::Xs_Q_QuitWareList(QWidget *parent) : ListWindow(returnListDesign(), parent) {}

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
    if (o)
        return {};
    if (o.message == kReturnVanished)
        return {ListDeleteOutcome::Gone, o.message, o.icon};
    if (o.message == kReturnAuditedNoChange)
        return {ListDeleteOutcome::Refused, design().messages.audited, IconInformation};
    return {ListDeleteOutcome::Refused, o.message.isEmpty() ? design().messages.deleteFailed : o.message,
            IconStop};
}

QueryDialogDesign Xs_Qcx_QuitWareList::returnQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Qcx_QuitWareList");
    d.caption = QStringLiteral("退货单列表查询条件");
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),    QStringLiteral("a.ConsignCode"),
                 QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"),   QStringLiteral("a.personCode"),
                 QStringLiteral("a.SellTypeCode"), QStringLiteral("a.Checker")};
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("退货单日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.ConsignDate"), .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("退货单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Customer, .label = QStringLiteral("客户名称:")},
        {.index = ReturnCode, .label = QStringLiteral("退货单号:")},
        {.index = WareCode, .label = QStringLiteral("货物名称:")},
        {.index = Department, .label = QStringLiteral("部门名称:")},
        {.index = Salesperson, .label = QStringLiteral("销售员:")},
        {.index = SellType, .label = QStringLiteral("销售类型:")},
    };
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

Xs_Qcx_QuitWareList::Xs_Qcx_QuitWareList(QWidget *parent) : QueryDialog(returnQueryDesign(), parent) {}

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
    addCodeTerms(*this, builder, kCodeFields);
}

void registerReturnListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_Q_QuitWareListKind, [] { return new Xs_Q_QuitWareList; }, Placement::Workspace);
    registry.registerKind(Xs_Qcx_QuitWareListKind, [] { return new Xs_Qcx_QuitWareList; });
}

} // namespace ly
