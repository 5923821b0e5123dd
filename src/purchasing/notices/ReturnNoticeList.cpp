/*
 * Describes the return notice list and its query dialog and leaves the behaviour to the shared
 * list and dialog classes. The dialog turns its fields into conditions on the columns of the
 * list's query, under the alias a. Looking up and deleting a notice go through the return notice
 * store, so the list follows the same rules as the notice window.
 */
#include "purchasing/notices/ReturnNoticeList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeList.h"
#include "purchasing/notices/ReturnNoticeStore.h"

namespace ly {

namespace {

// The context is taken from the session at each call, so the operator's present rights and period
// apply. The store's load also filters on the bill code, so the id of a receipt notice counts as
// not existing here.
ReturnNoticeStore listStore(Connection &conn)
{
    return ReturnNoticeStore(conn, ReceiptNoticeContext::fromSession());
}

} // namespace

ListWindowDesign Cg_GoodsOutputList::returnListDesign()
{
    using L = ListCell;
    // The cell kinds go by position in the column list, counted from 0: 20 is Quantity and 22
    // PurReciptMoney, both stored negative and shown negated, so -25 appears as 25; 21 is Price. A
    // column inserted before them shifts these numbers, which must then be changed too.
    return noticeListWindowDesign(
        returnNoticeKind(), QStringLiteral("Cg_GoodsOutputList"), QStringLiteral("退货通知单列表"),
        QStringLiteral("Cg_GoodsOutputQuery"), QStringLiteral("Cg_GoodsOutput"),
        {QStringLiteral("PurReciptDate"), QStringLiteral("WhName"),          QStringLiteral("PurReciptNum"),
         QStringLiteral("ReturnSourceNum"), QStringLiteral("SupplierName"),  QStringLiteral("DeptName"),
         QStringLiteral("PersonName"),    QStringLiteral("OrderFormNum"),    QStringLiteral("PurPlanNum"),
         QStringLiteral("InOutClassName"), QStringLiteral("ReturnReason"),   QStringLiteral("Remark"),
         QStringLiteral("Maker"),         QStringLiteral("Checker"),         QStringLiteral("ChalkitupMan"),
         QStringLiteral("MNumber"),       QStringLiteral("MName"),           QStringLiteral("Model"),
         QStringLiteral("PurUnitName"),   QStringLiteral("BatchNum"),        QStringLiteral("Quantity"),
         QStringLiteral("Price"),         QStringLiteral("PurReciptMoney"),  QStringLiteral("PurSortName"),
         QStringLiteral("VehicleNum")},
        [](int i) { return i == 0 ? L::Date : (i == 20 || i == 22) ? L::Negated : i == 21 ? L::NonZero : L::Text; },
        QStringLiteral("退货通知单"));
}

// The store re-checks audit, posting and warehouse use under the lock.
Cg_GoodsOutputList::Cg_GoodsOutputList(QWidget *parent)
    : PurchaseListWindow(returnListDesign(), {.quantity = {QStringLiteral("021")}},
                         {.exists = [](Connection &conn, qint64 id) { return listStore(conn).load(id).has_value(); },
                          .remove = [](Connection &conn, qint64 id) { return listStore(conn).remove(id); }},
                         parent)
{
}

QueryDialogDesign Cg_GoodsOutputQuery::returnQueryDesign()
{
    // Renumbering one of these fields stops the build here instead of quietly attaching a
    // condition to the wrong field.
    static_assert(DateFrom == 0 && DateTo == 1 && Number == 2 && ReceiptNumber == 3 && Material == 8);
    // The three source labels stand in the order of the fields ReceiptNumber, Plan and Order.
    return noticeQueryDialogDesign(
        {.name = QStringLiteral("Cg_GoodsOutputQuery"),
         .caption = QStringLiteral("退货通知单列表查询条件"),
         .columns = {QStringLiteral("a.BillCode"), QStringLiteral("a.PurReciptDate"), QStringLiteral("a.PurReciptNum"),
                     QStringLiteral("a.ReturnSourceNum"), QStringLiteral("a.PurPlanMainID"),
                     QStringLiteral("a.OrderFormMainID"), QStringLiteral("a.SupplierCode"),
                     QStringLiteral("a.SupplierName"), QStringLiteral("a.PurSortCode"), QStringLiteral("a.MNumber"),
                     QStringLiteral("a.Checker")},
         .dateLabel = QStringLiteral("退货日期:"),
         .dateToLabel = QStringLiteral("-"),
         .numberLabel = QStringLiteral("退货单号:"),
         .sourceLabels = {QStringLiteral("收料单号:"), QStringLiteral("计划单号:"), QStringLiteral("订单号:")},
         .rangeMessage = QStringLiteral("查询退货日期范围应由小到大!")});
}

Cg_GoodsOutputQuery::Cg_GoodsOutputQuery(QWidget *parent) : QueryDialog(returnQueryDesign(), parent) {}

void Cg_GoodsOutputQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Added whatever the operator enters: receipt notices and return notices share the view, and
    // without this term both would be listed.
    builder.add(QStringLiteral("a.BillCode"), QueryCompare::Equal, returnNoticeKind().billCode);
    // Plan and order count only when one was chosen: their ids are the tags.
    if (const QString plan = tag(Plan).trimmed(); !text(Plan).isEmpty() && !plan.isEmpty())
        builder.add(QStringLiteral("a.PurPlanMainID"), QueryCompare::Equal, plan.toLongLong());
    // Text and tag must both be filled. A number typed without choosing an order has no id, and an
    // id left behind after the text was cleared is ignored, so neither narrows the list.
    if (const QString order = tag(Order).trimmed(); !text(Order).isEmpty() && !order.isEmpty())
        builder.add(QStringLiteral("a.OrderFormMainID"), QueryCompare::Equal, order.toLongLong());
    if (const QString supplier = text(Supplier); !supplier.isEmpty()) {
        // The code in the tag or the name in the text, each contained.
        const Dialect &dialect = Session::current().DataConnect().dialect();
        // Without a tag the typed text is tried on the code as well. With tag "S01" and text
        // "North", a row matches when its code contains S01 or its name contains North.
        const QString code = tag(Supplier).trimmed();
        // The brackets keep the OR from loosening the other conditions, and the two values must
        // follow the order of the clauses, code before name.
        builder.addRaw({QStringLiteral("(%1 OR %2)")
                            .arg(dialect.likeClause(QStringLiteral("a.SupplierCode")),
                                 dialect.likeClause(QStringLiteral("a.SupplierName"))),
                        {Dialect::likeContains(code.isEmpty() ? supplier : code), Dialect::likeContains(supplier)}});
    }
    noticeCodeFields(Supplier).addTerms(*this, builder);
    // Matches the whole number, not a part of it. A return made straight from an order or a plan
    // has no receipt number stored, so it drops out once this field is filled.
    if (const QString receipt = text(ReceiptNumber); !receipt.isEmpty())
        builder.addRaw({QStringLiteral("TRIM(a.ReturnSourceNum) = ?"), {receipt}});
}

void registerReturnNoticeListWindows(WindowRegistry &registry)
{
    // The list opens in the workspace, while the query dialog keeps the default placement.
    registry.registerKind(Cg_GoodsOutputListKind, [] { return new Cg_GoodsOutputList; }, Placement::Workspace);
    registry.registerKind(Cg_GoodsOutputQueryKind, [] { return new Cg_GoodsOutputQuery; });
}

} // namespace ly
