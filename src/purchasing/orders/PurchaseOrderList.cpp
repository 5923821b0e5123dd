/*
 * Describes the purchase order list and its query dialog as design data that the shared base
 * windows run on. The list's design is built once per window and names the view, the columns and
 * the messages, while opening a store for the existence check and the delete is left to callbacks
 * that get the connection. The dialog's design and its condition terms both draw on one table of
 * coded fields, so what is shown and what is compared stay together. The registration at the end
 * ties both windows to their kinds, and the save rules for the order entry are put together from
 * its layouts.
 */
#include "purchasing/orders/PurchaseOrderList.h"

#include "core/Session.h"
#include "core/TextInputLayout.h"
#include "db/Connection.h"
#include "purchasing/ListContext.h"
#include "purchasing/orders/PurchaseOrderStore.h"
#include "purchasing/PurchaseQueryFields.h"
#include "templates/QueryRanges.h"
#include "widgets/Grid.h"
#include "widgets/GridLayout.h"
#include "widgets/LayoutSaveRules.h"

namespace ly {

namespace {

// Fields that show a name and compare the code their lookup or check left;
// a purchase class takes in its subclasses.
const PurchaseQueryFields &codeFields()
{
    using F = PurchaseField;
    using Q = Cg_OrderListQuery;
    // Built on the first call and shared by every dialog after it. A coded field missing here has
    // neither a design entry to look up nor a condition term.
    static const PurchaseQueryFields fields{
        {Q::Supplier, F::Supplier}, {Q::Payment, F::Payment},     {Q::TransferWay, F::TransferWay},
        {Q::Currency, F::Currency}, {Q::Buyer, F::Person},        {Q::OrderType, F::OrderType},
        {Q::PurSort, F::PurSort},
    };
    return fields;
}

// A store is made for each call, on the connection the caller passes, with the context taken at
// that moment, so no store outlives the check or delete it serves.
PurchaseOrderStore listStore(Connection &conn)
{
    return PurchaseOrderStore(conn, listContext<PurchaseOrderContext>());
}

} // namespace

ListWindowDesign Cg_orderlist::orderListDesign()
{
    ListWindowDesign d = purchaseListDesign(QStringLiteral("Cg_orderlist"), QStringLiteral("采购订单列表"),
                                            QStringLiteral("Cg_OrderList"), kRightPurchaseOrderEdit,
                                            QStringLiteral("Cg_OrderListQuery"), QStringLiteral("Cg_orderinput"));
    setPurchaseBillTables(d, QStringLiteral("Cg_V_OrderForm"), QStringLiteral("OrderForm"));
    // The order of the names fixes each column's number. Counted from 0, position 1 is
    // OrderFormDate, the one date cell. Counted from 1, AccRate is column 17 and Quantity column
    // 25, the "017" and "025" that the constructor formats. A name inserted or moved here means
    // changing those numbers too.
    d.columns = numberedListColumns(
        {QStringLiteral("OrderFormNum"),    QStringLiteral("OrderFormDate"),   QStringLiteral("PurPlanNum"),
         QStringLiteral("SupplierName"),    QStringLiteral("DeptName"),        QStringLiteral("ElseSupplierName"),
         QStringLiteral("OrderTypeName"),   QStringLiteral("OldOrderNum"),     QStringLiteral("PayName"),
         QStringLiteral("SSName"),          QStringLiteral("Earnest"),         QStringLiteral("PersonName"),
         QStringLiteral("ArriveAddress"),   QStringLiteral("TransferWayName"), QStringLiteral("TrafficCharge"),
         QStringLiteral("ForeignCurrName"), QStringLiteral("AccRate"),         QStringLiteral("Maker"),
         QStringLiteral("Checker"),         QStringLiteral("CloseMan"),        QStringLiteral("Remark"),
         QStringLiteral("MName"),           QStringLiteral("TaxPriceBb"),      QStringLiteral("MoneyTotalBb"),
         QStringLiteral("Quantity")},
        [](int i) { return i == 1 ? ListCell::Date : ListCell::Text; });
    d.messages = purchaseListMessages(QStringLiteral("采购订单"), QStringLiteral("该采购订单已审核确认,不能删除!"));
    return d;
}

// The rate always with four decimals, the quantity with the account set's.
// The store re-checks the audit and the notices and invoices under the
// order's lock, and removes the lines first.
Cg_orderlist::Cg_orderlist(QWidget *parent)
    : PurchaseListWindow(orderListDesign(), {.quantity = {QStringLiteral("025")}, .rate = {QStringLiteral("017")}},
                         {.exists = [](Connection &conn, qint64 id) { return listStore(conn).exists(id); },
                          .remove = [](Connection &conn, qint64 id) { return listStore(conn).remove(id); }},
                         parent)
{
}

QueryDialogDesign Cg_OrderListQuery::orderQueryDesign()
{
    QueryDialogDesign d = queryDialogDesign(
        QStringLiteral("Cg_OrderListQuery"), QStringLiteral("采购订单列表查询条件"), 30,
        {QStringLiteral("a.OrderFormDate"), QStringLiteral("a.SupplierCode"), QStringLiteral("a.OrderFormNum"),
         QStringLiteral("a.PurSortCode"), QStringLiteral("a.MNumber"), QStringLiteral("a.PayCode"),
         QStringLiteral("a.TransferWayCode"), QStringLiteral("a.ForeignCurrCode"), QStringLiteral("a.PersonCode"),
         QStringLiteral("a.OrderTypeCode"), QStringLiteral("a.Checker"), QStringLiteral("a.CloseMan")});
    // Kept in a variable because it is used twice: for the two date fields and for the check that
    // the range runs from small to large.
    const QueryRange dates = queryBusinessDateRange(DateFrom, DateTo, QStringLiteral("订单日期:"),
                                               QStringLiteral("a.OrderFormDate"),
                                               QStringLiteral("查询订单日期范围应由小到大!"));
    // The fields follow the numbers of the Field enum: the range gives 0 and 1, then come supplier
    // 2, order number 3, purchase class 4, material 5, and payment to order type 6 to 10. The
    // order number compares by its beginning, so "PO12" also finds "PO1205".
    d.fields = queryFields(dates, codeFields().field(Supplier),
                           queryTextField(Number, QStringLiteral("订单号:"), QStringLiteral("a.OrderFormNum"),
                                          QueryCompare::Prefix),
                           codeFields().field(PurSort), purchaseTextField(Material, PurchaseField::Material),
                           codeFields().fields({Payment, TransferWay, Currency, Buyer, OrderType}));
    d.optionGroups = {queryAuditStateGroup(), queryCloseStateGroup(QStringLiteral("a.CloseMan"))};
    d.ranges = {dates.check()};
    return d;
}

Cg_OrderListQuery::Cg_OrderListQuery(QWidget *parent) : QueryDialog(orderQueryDesign(), parent) {}

void Cg_OrderListQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Adds the terms of the seven coded fields only; the date range, order number, material and
    // state groups are set up in the design.
    codeFields().addTerms(*this, builder);
}

void registerPurchaseOrderListWindows(WindowRegistry &registry)
{
    // Both factories create their window without a parent. The list asks for a place in the
    // workspace, while the dialog keeps the registry's default placement.
    registry.registerKind(Cg_orderlistKind, [] { return new Cg_orderlist; }, Placement::Workspace);
    registry.registerKind(Cg_OrderListQueryKind, [] { return new Cg_OrderListQuery; });
}

// Header rules come first and column rules second, as the result's members are filled by position.
// Whether a column is hidden is asked of the grid on screen, not of its layout.
// PurchaseOrderStore::save drops the rate's rule from the header part and judges the rate itself.
PurchaseOrderSaveRules purchaseOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid, const Grid &shown)
{
    // A hidden column never refuses a line.
    return {headerFieldRules(fields), lineColumnRules(grid, [&](int c) { return shown.ColHidden(c); })};
}

} // namespace ly
