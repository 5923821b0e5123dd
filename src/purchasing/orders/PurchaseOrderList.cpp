#include "purchasing/orders/PurchaseOrderList.h"

#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "purchasing/ListContext.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "templates/QueryCodeTerms.h"
#include "templates/QueryRanges.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"

namespace ly {

namespace {


// Fields that show a name and compare the code their lookup or check left.
constexpr QueryCodeField kCodeFields[] = {
    {Cg_OrderListQuery::Supplier, "a.SupplierCode"},   {Cg_OrderListQuery::Payment, "a.PayCode"},
    {Cg_OrderListQuery::TransferWay, "a.TransferWayCode"}, {Cg_OrderListQuery::Currency, "a.ForeignCurrCode"},
    {Cg_OrderListQuery::Buyer, "a.PersonCode"},        {Cg_OrderListQuery::OrderType, "a.OrderTypeCode"},
};

} // namespace

ListWindowDesign Cg_orderlist::orderListDesign()
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = QStringLiteral("Cg_orderlist");
    d.caption = QStringLiteral("采购订单列表");
    d.printTitle = QStringLiteral("采购订单列表");
    d.gridCode = QStringLiteral("Cg_OrderList");
    d.reportCode = QStringLiteral("Cg_OrderList");
    d.rightCode = kRightPurchaseOrderEdit;
    d.queryKind = QStringLiteral("Cg_OrderListQuery");
    d.documentKind = QStringLiteral("Cg_orderinput");
    d.idField = QStringLiteral("OrderFormMainID");
    d.source = QStringLiteral("Cg_V_OrderForm");
    d.order = QStringLiteral("a.OrderFormDate DESC, a.OrderFormMainID, a.OrderFormSubID");
    d.mainTable = QStringLiteral("Cg_OrderFormMain");
    d.lineTable = QStringLiteral("Cg_OrderFormSub");
    d.columns = {
        {QStringLiteral("001"), QStringLiteral("OrderFormNum")},
        {QStringLiteral("002"), QStringLiteral("OrderFormDate"), L::Date},
        {QStringLiteral("003"), QStringLiteral("PurPlanNum")},
        {QStringLiteral("004"), QStringLiteral("SupplierName")},
        {QStringLiteral("005"), QStringLiteral("DeptName")},
        {QStringLiteral("006"), QStringLiteral("ElseSupplierName")},
        {QStringLiteral("007"), QStringLiteral("OrderTypeName")},
        {QStringLiteral("008"), QStringLiteral("OldOrderNum")},
        {QStringLiteral("009"), QStringLiteral("PayName")},
        {QStringLiteral("010"), QStringLiteral("SSName")},
        {QStringLiteral("011"), QStringLiteral("Earnest")},
        {QStringLiteral("012"), QStringLiteral("PersonName")},
        {QStringLiteral("013"), QStringLiteral("ArriveAddress")},
        {QStringLiteral("014"), QStringLiteral("TransferWayName")},
        {QStringLiteral("015"), QStringLiteral("TrafficCharge")},
        {QStringLiteral("016"), QStringLiteral("ForeignCurrName")},
        {QStringLiteral("017"), QStringLiteral("AccRate")},
        {QStringLiteral("018"), QStringLiteral("Maker")},
        {QStringLiteral("019"), QStringLiteral("Checker")},
        {QStringLiteral("020"), QStringLiteral("CloseMan")},
        {QStringLiteral("021"), QStringLiteral("Remark")},
        {QStringLiteral("022"), QStringLiteral("MName")},
        {QStringLiteral("023"), QStringLiteral("TaxPriceBb")},
        {QStringLiteral("024"), QStringLiteral("MoneyTotalBb")},
        {QStringLiteral("025"), QStringLiteral("Quantity")},
    };
    d.messages = {
        .vanished = QStringLiteral("此采购订单已被其他用户删除!"),
        .refresh = QStringLiteral("采购订单发生变化,是否刷新采购订单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前采购订单?"),
        .audited = QStringLiteral("该采购订单已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除采购订单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Cg_orderlist::Cg_orderlist(QWidget *parent) : ListWindow(orderListDesign(), parent) {}

void formatListColumns(ListWindow &list, const QStringList &codes, const QString &format)
{
    for (const QString &code : codes)
        if (const int col = list.gridLayout().ColOf(code); col > 0)
            list.CxbbGrid->setColFormat(col, format);
}

QString quantityListFormat()
{
    return QStringLiteral("#,##0.") + QString(std::max(Session::current().params.Int_QuantityDecimals, 0), u'0');
}

// The rate always with four decimals, the quantity with the account set's.
void Cg_orderlist::listLoaded(Connection &)
{
    formatListColumns(*this, {QStringLiteral("017")}, QStringLiteral("###0.0000"));
    formatListColumns(*this, {QStringLiteral("025")}, quantityListFormat());
}

bool Cg_orderlist::recordExists(Connection &conn, qint64 id)
{
    return PurchaseOrderStore(conn, listContext<PurchaseOrderContext>()).exists(id);
}

ListDeleteOutcome Cg_orderlist::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-checks the audit and the notices and invoices under the
    // order's lock, and removes the lines first.
    const BillOutcome o = PurchaseOrderStore(conn, listContext<PurchaseOrderContext>()).remove(id);
    if (o)
        return {};
    if (o.message == kPurchaseOrderVanishedMessage)
        return {ListDeleteOutcome::Gone, design().messages.vanished, o.icon};
    if (o.message == kPurchaseOrderAuditedMessage)
        return {ListDeleteOutcome::Refused, design().messages.audited, o.icon};
    if (o.message == kPoDeleteFailed)
        return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

QueryDialogDesign Cg_OrderListQuery::orderQueryDesign()
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = QStringLiteral("Cg_OrderListQuery");
    d.caption = QStringLiteral("采购订单列表查询条件");
    d.enterLimit = 30;
    d.columns = {QStringLiteral("a.OrderFormDate"),   QStringLiteral("a.SupplierCode"),  QStringLiteral("a.OrderFormNum"),
                 QStringLiteral("a.PurSortCode"),     QStringLiteral("a.MNumber"),       QStringLiteral("a.PayCode"),
                 QStringLiteral("a.TransferWayCode"), QStringLiteral("a.ForeignCurrCode"), QStringLiteral("a.PersonCode"),
                 QStringLiteral("a.OrderTypeCode"),   QStringLiteral("a.Checker"),       QStringLiteral("a.CloseMan")};
    const QueryRange dates{.from = DateFrom, .to = DateTo, .label = QStringLiteral("订单日期:"),
                           .toLabel = QStringLiteral("至"), .column = QStringLiteral("a.OrderFormDate"),
                           .kind = K::Date, .preset = P::BusinessDate,
                           .message = QStringLiteral("查询订单日期范围应由小到大!")};
    d.fields = dates.fields();
    d.fields += {
        {.index = Supplier, .label = QStringLiteral("供应商:")},
        {.index = Number, .label = QStringLiteral("订单号:"), .column = QStringLiteral("a.OrderFormNum"),
         .compare = C::Prefix},
        {.index = PurSort, .label = QStringLiteral("采购物料分类:")},
        {.index = Material, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.MNumber"),
         .compare = C::Equal},
        {.index = Payment, .label = QStringLiteral("付款条件:")},
        {.index = TransferWay, .label = QStringLiteral("运输方式:")},
        {.index = Currency, .label = QStringLiteral("币种:")},
        {.index = Buyer, .label = QStringLiteral("业务员:")},
        {.index = OrderType, .label = QStringLiteral("订单类型:")},
    };
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
        {.caption = QStringLiteral("关闭状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未关闭"), QStringLiteral("已关闭")},
         .column = QStringLiteral("a.CloseMan"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check()};
    return d;
}

Cg_OrderListQuery::Cg_OrderListQuery(QWidget *parent) : QueryDialog(orderQueryDesign(), parent) {}

void Cg_OrderListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    addCodeTerms(*this, builder, kCodeFields);
    // A purchase class takes in its subclasses.
    addCodeTerm(*this, builder, PurSort, QStringLiteral("a.PurSortCode"), QueryCompare::CodePrefix);
}

void registerPurchaseOrderListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_orderlistKind, [] { return new Cg_orderlist; }, Placement::Workspace);
    registry.registerKind(Cg_OrderListQueryKind, [] { return new Cg_OrderListQuery; });
}

PurchaseOrderSaveRules purchaseOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid, const Grid &shown)
{
    PurchaseOrderSaveRules rules;
    for (const FieldLayout &f : fields.fields())
        if (f.required != Required::No)
            rules.header.append({f.index, f.caption, f.required == Required::NotEmpty ? 1 : 2});
    for (int c = std::max(grid.Settings.BeginCol, 0); c <= grid.LastCol(); ++c) {
        if (shown.ColHidden(c))
            continue; // a hidden column never refuses a line
        const GridColumn &col = grid.col(c);
        rules.columns.append({col.Texts.ColIndex.trimmed(), col.Specs.NotAllowEmpty_Type, col.Texts.EmptyMessage});
    }
    return rules;
}

} // namespace ly
