#include "sales/deliveries/DeliveryList.h"

#include "core/DocumentFailure.h"
#include "core/MessageSeam.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Dialect.h"
#include "sales/deliveries/Delivery.h"
#include "sales/receipts/DeliveryOffSet.h"
#include "sales/deliveries/DeliveryStore.h"
#include "sales/SalesPeriodGuard.h"
#include "templates/QueryRanges.h"

#include <QDate>

namespace ly {

ListWindowDesign Xs_C_ConsignList::consignListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Xs_C_ConsignList");
    d.caption = QStringLiteral("INVOICE列表");
    d.printTitle = QStringLiteral("发货单列表");
    d.gridCode = d.reportCode = QStringLiteral("Xs_C_ConsignList");
    d.rightCode = QStringLiteral("Xs_C_ConsignListEdit");
    d.queryKind = QStringLiteral("Xs_Ccx_ConsignList");
    d.documentKind = QStringLiteral("Xs_C_ConsignBill");
    d.idField = QStringLiteral("ConsignBillMainID");
    d.source = QStringLiteral("Xs_V_ConsignBill");
    d.order = QStringLiteral("a.ConsignDate DESC, a.ConsignBillMainID DESC, a.ConsignBillSubID");
    d.mainTable = QStringLiteral("Xs_ConsignBillMain");
    d.lineTable = QStringLiteral("Xs_ConsignBillSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("ConsignDate"), L::Date},
        {QStringLiteral("002"), QStringLiteral("ConsignCode")},
        {QStringLiteral("003"), QStringLiteral("Cusname")},
        {QStringLiteral("004"), QStringLiteral("whname")},
        {QStringLiteral("005"), QStringLiteral("Deptname")},
        {QStringLiteral("006"), QStringLiteral("Personname")},
        {QStringLiteral("007"), QStringLiteral("Mname")},
        {QStringLiteral("008"), QStringLiteral("model")},
        {QStringLiteral("009"), QStringLiteral("saleunitname")},
        {QStringLiteral("010"), QStringLiteral("Quantity")},
        {QStringLiteral("011"), QStringLiteral("EmergeQuantity"), L::NonZero},
        {QStringLiteral("012"), QStringLiteral("RecQuantity")},
        {QStringLiteral("013"), QStringLiteral("CapitalUnitPrice")},
        {QStringLiteral("014"), QStringLiteral("CapitalTaxUnitPrice")},
        {QStringLiteral("015"), QStringLiteral("CapitalWhole")},
        {QStringLiteral("016"), QStringLiteral("CapitalTax")},
        {QStringLiteral("017"), QStringLiteral("CapitalDiscount"), L::NonZero},
        {QStringLiteral("018"), QStringLiteral("Maker")},
        {QStringLiteral("019"), QStringLiteral("Checker")},
    };
    d.ownKeys = {{QStringLiteral("fp"), QStringLiteral("发票")}, {QStringLiteral("hk"), QStringLiteral("回款")}};
    d.messages = {
        .vanished = QStringLiteral("此发货单已被其他用户删除!"),
        .refresh = QStringLiteral("发货单发生变化,是否刷新发货单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前发货单?"),
        .audited = QStringLiteral("该发货单已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除发货单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Xs_C_ConsignList::Xs_C_ConsignList(QWidget *parent) : ListWindow(consignListDesign(), parent) {}

QueryCondition Xs_C_ConsignList::dialogCondition()
{
    // Returns share the delivery tables and never show here.
    const QueryCondition terms = ListWindow::dialogCondition();
    return {QStringLiteral(" WHERE a.BillType = 0 AND ") + terms.sql.mid(QStringLiteral(" WHERE ").size()), terms.args};
}

ListDeleteOutcome Xs_C_ConsignList::deleteRecord(Connection &conn, qint64 id)
{
    // The store locks the header, re-reads its audit and removes the lines
    // first; the list has asked its own right already.
    const BillOutcome o = DeliveryStore(conn, DeliveryContext::fromSession()).remove(id);
    const ListMessages &m = design().messages;
    if (o)
        return {};
    if (o.message == kDeliveryVanished)
        return {ListDeleteOutcome::Gone, m.vanished, IconInformation};
    if (o.message == kDeliveryAuditedNoChange)
        return {ListDeleteOutcome::Refused, m.audited, IconInformation};
    if (isSalesPeriodRefusal(o) || o.message == kDocumentBusyMessage || o.message == kConnectionFailedMessage)
        return {ListDeleteOutcome::Refused, o.message, o.icon};
    return {ListDeleteOutcome::Refused, m.deleteFailed, IconStop};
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
    loadWindow();
    const qint64 id = currentId();
    if (id == 0)
        return;
    // Unaudited invoices do not count as invoicing the delivery.
    if (!Session::current()
             .DataConnect()
             .scalar(QStringLiteral("SELECT ConsignBillMainID FROM Xs_V_InvoiceConsign "
                                    "WHERE ConsignBillMainID = ? AND checker <> ''") +
                         Dialect::limit(1),
                     {id})
             .isValid()) {
        ShowMsg(QStringLiteral("此发货单还未开票!"), MsgOk, IconInformation);
        return;
    }
    openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, {DeliveryOffSetMode::Invoices, id});
}

void Xs_C_ConsignList::ShowWriteOffs()
{
    loadWindow();
    const qint64 id = currentId();
    if (id == 0)
        return;
    if (!Session::current()
             .DataConnect()
             .scalar(QStringLiteral("SELECT BillID FROM Xs_MoneyWare WHERE billtype = 1 AND BillID = ?") +
                         Dialect::limit(1),
                     {id})
             .isValid()) {
        ShowMsg(QStringLiteral("此发货单还未回款!"), MsgOk, IconInformation);
        return;
    }
    openParameterizedReport<Xs_CI_OffSet>(Xs_CI_OffSetKind, {DeliveryOffSetMode::WriteOffs, id});
}

// ---------------------------------------------------------------- query dialog

bool deliveryDatesInOrder(QueryDialog &dialog, int from, int to)
{
    const QString a = dialog.text(from);
    const QString b = dialog.text(to);
    if (a.isEmpty() || b.isEmpty())
        return true;
    const QDate start = QDate::fromString(a, Qt::ISODate);
    const QDate end = QDate::fromString(b, Qt::ISODate);
    if (start.isValid() && end.isValid() && end < start) {
        ShowMsg(QStringLiteral("发货单日期(起)不能大于发货单日期(止)"), MsgOk, IconStop);
        dialog.field(to)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

QueryDialogDesign Xs_Ccx_ConsignList::consignListQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("Xs_Ccx_ConsignList");
    d.caption = QStringLiteral("INVOICE列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.ConsignDate"), QStringLiteral("a.cusCode"),     QStringLiteral("a.OrderCode"),
                 QStringLiteral("a.ConsignCode"), QStringLiteral("a.wareCode"),    QStringLiteral("a.deptCode"),
                 QStringLiteral("a.personCode"),  QStringLiteral("a.SellTypeCode"), QStringLiteral("a.Checker")};
    // The coded fields compare the code a lookup or their check on OK found,
    // else the text as typed.
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("单据日期:"), .toLabel = QString(),
                           .lookupButtons = true, .column = QStringLiteral("a.ConsignDate"), .kind = K::Date,
                           .preset = P::BusinessDate, .message = QStringLiteral("发货单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Customer, .label = QStringLiteral("客户名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.cusCode"), .compare = C::Equal, .source = S::Code},
        {.index = OrderCode, .label = QStringLiteral("INVOICE#:"), .column = QStringLiteral("a.OrderCode"),
         .compare = C::Equal},
        {.index = ConsignCode, .label = QStringLiteral("发货单号:"), .column = QStringLiteral("a.ConsignCode"),
         .compare = C::Equal},
        {.index = WareCode, .label = QStringLiteral("货物名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.wareCode"), .compare = C::Equal, .source = S::Code},
        {.index = Department, .label = QStringLiteral("部门名称:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.deptCode"), .compare = C::Equal, .source = S::Code},
        {.index = Salesperson, .label = QStringLiteral("销售员:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.personCode"), .compare = C::Equal, .source = S::Code},
        {.index = SellType, .label = QStringLiteral("销售类型:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.SellTypeCode"), .compare = C::Equal, .source = S::Code},
    };
    d.optionGroups = {{.caption = QStringLiteral("审核状态"),
                       .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
                       .column = QStringLiteral("a.Checker"),
                       .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}}};
    d.ranges = {dates.check()};
    return d;
}

Xs_Ccx_ConsignList::Xs_Ccx_ConsignList(QWidget *parent) : QueryDialog(consignListQueryDesign(), parent) {}

bool Xs_Ccx_ConsignList::checkRanges()
{
    return QueryDialog::checkRanges() && deliveryDatesInOrder(*this, DateFrom, DateTo);
}

void registerDeliveryListWindows(WindowRegistry &registry)
{
    registry.registerKind(Xs_C_ConsignListKind, [] { return new Xs_C_ConsignList; }, Placement::Workspace);
    registry.registerKind(Xs_Ccx_ConsignListKind, [] { return new Xs_Ccx_ConsignList; });
    registerDeliveryOffSetWindow(registry);
}

} // namespace ly
