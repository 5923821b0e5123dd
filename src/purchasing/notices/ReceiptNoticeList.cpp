/*
 * Describes the list of receipt notices and the query dialog that narrows it, and registers both
 * windows. The shared design functions take kind, captions and columns from their caller, so they
 * are not tied to receipt notices. The list is based on the view Cg_V_PurRecipt, and the dialog
 * turns its fields into conditions on the alias a. Existence checks and deletes from the list go
 * through a store made for that one call.
 */
#include "purchasing/notices/ReceiptNoticeList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

ReceiptNoticeStore listStore(Connection &conn)
{
    // The session is read at the moment of the call, so a check or delete runs under the login of
    // that time and not one remembered from when the window opened.
    return ReceiptNoticeStore(conn, ReceiptNoticeContext::fromSession());
}

} // namespace

ListWindowDesign noticeListWindowDesign(const NoticeKind &kind, const QString &name, const QString &caption,
                                        const QString &queryKind, const QString &documentKind,
                                        const QStringList &fields, const std::function<ListCell(int)> &cellOf,
                                        const QString &noun)
{
    ListWindowDesign d = purchaseListDesign(name, caption, name, kind.editRight, queryKind, documentKind);
    setPurchaseBillTables(d, QStringLiteral("Cg_V_PurRecipt"), QStringLiteral("PurRecipt"));
    d.columns = numberedListColumns(fields, cellOf);
    d.messages = purchaseListMessages(noun, QStringLiteral("该单据已审核确认,不能删除!"));
    return d;
}

// Runs while the constructor prepares the base class's arguments, before that base exists, so it
// must not touch the window's own state.
ListWindowDesign Cg_GoodsInputList::noticeListDesign()
{
    using L = ListCell;
    // Cell kinds go by position in the field list, counted from zero: 0 and 22 are the two dates,
    // 19 to 21 quantity, price and amount. The constructor names the quantity column "020", its
    // place counted from one. A field inserted ahead of these shifts both.
    return noticeListWindowDesign(
        receiptNoticeKind(), QStringLiteral("Cg_GoodsInputList"), QStringLiteral("收料通知单列表"),
        QStringLiteral("Cg_GoodsInputQuery"), QStringLiteral("Cg_GoodsInput"),
        {QStringLiteral("PurReciptDate"), QStringLiteral("PurTypeName"),  QStringLiteral("WhName"),
         QStringLiteral("PurReciptNum"),  QStringLiteral("SupplierName"), QStringLiteral("DeptName"),
         QStringLiteral("PersonName"),    QStringLiteral("OrderFormNum"), QStringLiteral("PurPlanNum"),
         QStringLiteral("InOutClassName"), QStringLiteral("Remark"),      QStringLiteral("Maker"),
         QStringLiteral("Checker"),       QStringLiteral("ChalkitupMan"), QStringLiteral("MNumber"),
         QStringLiteral("MName"),         QStringLiteral("Model"),        QStringLiteral("PurUnitName"),
         QStringLiteral("BatchNum"),      QStringLiteral("Quantity"),     QStringLiteral("PriceBb"),
         QStringLiteral("MoneyBb"),       QStringLiteral("InvaildDate"),  QStringLiteral("PurSortName"),
         QStringLiteral("VehicleNum"),    QStringLiteral("IsCheck"),      QStringLiteral("CheckResult"),
         QStringLiteral("GradeName"),     QStringLiteral("NotCheck")},
        [](int i) { return (i == 0 || i == 22) ? L::Date : (i >= 19 && i <= 21) ? L::NonZero : L::Text; },
        QStringLiteral("收料通知单"));
}

// The store re-checks audit, posting and warehouse use under the lock.
Cg_GoodsInputList::Cg_GoodsInputList(QWidget *parent)
    : PurchaseListWindow(noticeListDesign(), {.quantity = {QStringLiteral("020")}},
                         {.exists = [](Connection &conn, qint64 id) { return listStore(conn).exists(id); },
                          .remove = [](Connection &conn, qint64 id) { return listStore(conn).remove(id); }},
                         parent)
{
}

// Field indexes depend on the number of source labels: dates take 0 and 1, the number 2, the
// sources start at 3, then come supplier, purchase sort and material. Two labels put those last
// three at 5, 6 and 7; three labels would put them at 6, 7 and 8.
QueryDialogDesign noticeQueryDialogDesign(const NoticeQueryWords &w)
{
    QueryDialogDesign d = queryDialogDesign(w.name, w.caption, 30, w.columns);
    const QueryRange dates =
        queryBusinessDateRange(0, 1, w.dateLabel, QStringLiteral("a.PurReciptDate"), w.rangeMessage, w.dateToLabel);
    d.fields =
        queryFields(dates, queryTextField(2, w.numberLabel, QStringLiteral("a.PurReciptNum"), QueryCompare::Contains));
    int index = 3;
    // These fields get a label but no column, so the dialog class has to add their conditions
    // itself.
    for (const QString &label : w.sourceLabels)
        d.fields.append({.index = index++, .label = label});
    d.fields += noticeCodeFields(index).fields({index, index + 1});
    d.fields.append(purchaseTextField(index + 2, PurchaseField::Material));
    d.optionGroups = {queryAuditStateGroup()};
    d.ranges = {dates.check()};
    return d;
}

PurchaseQueryFields noticeCodeFields(int supplier)
{
    // The supplier is marked as having its own term because addConditionTerms matches it against
    // code or name.
    return {{.index = supplier, .field = PurchaseField::Supplier, .ownTerm = true},
            {.index = supplier + 1, .field = PurchaseField::PurSort}};
}

QueryDialogDesign Cg_GoodsInputQuery::noticeQueryDesign()
{
    // The assertion guards the enum alone. A different number of source labels would move the
    // later fields without stopping the build, so enum and labels have to change together.
    static_assert(DateFrom == 0 && DateTo == 1 && Number == 2 && Plan == 3 && Material == 7);
    return noticeQueryDialogDesign(
        {.name = QStringLiteral("Cg_GoodsInputQuery"),
         .caption = QStringLiteral("收料通知单列表查询条件"),
         .columns = {QStringLiteral("a.BillCode"), QStringLiteral("a.PurReciptDate"), QStringLiteral("a.PurReciptNum"),
                     QStringLiteral("a.PurPlanMainID"), QStringLiteral("a.OrderFormMainID"),
                     QStringLiteral("a.SupplierCode"), QStringLiteral("a.SupplierName"), QStringLiteral("a.PurSortCode"),
                     QStringLiteral("a.MNumber"), QStringLiteral("a.Checker")},
         .dateLabel = QStringLiteral("收料日期:"),
         .dateToLabel = QStringLiteral("至"),
         .numberLabel = QStringLiteral("单据号:"),
         .sourceLabels = {QStringLiteral("采购计划:"), QStringLiteral("采购订单:")},
         .rangeMessage = QStringLiteral("查询收料日期范围应由小到大!")});
}

Cg_GoodsInputQuery::Cg_GoodsInputQuery(QWidget *parent) : QueryDialog(noticeQueryDesign(), parent) {}

void Cg_GoodsInputQuery::addConditionTerms(QueryConditionBuilder &builder)
{
    // Added unconditionally, because receipt and return notices share their tables and would
    // otherwise be listed together.
    builder.add(QStringLiteral("a.BillCode"), QueryCompare::Equal, receiptNoticeKind().billCode);
    // Plan and order count only when one was chosen: their ids are the tags.
    if (const QString plan = tag(Plan).trimmed(); !text(Plan).isEmpty() && !plan.isEmpty())
        builder.add(QStringLiteral("a.PurPlanMainID"), QueryCompare::Equal, plan.toLongLong());
    if (const QString order = tag(Order).trimmed(); !order.isEmpty())
        builder.add(QStringLiteral("a.OrderFormMainID"), QueryCompare::Equal, order.toLongLong());
    if (const QString supplier = text(Supplier); !supplier.isEmpty()) {
        // Code or name containing the text.
        const Dialect &dialect = Session::current().DataConnect().dialect();
        // One pattern is bound twice, for code and for name, and the brackets keep the OR from
        // reaching into neighbouring conditions.
        const QString like = Dialect::likeContains(supplier);
        builder.addRaw({QStringLiteral("(%1 OR %2)")
                            .arg(dialect.likeClause(QStringLiteral("a.SupplierCode")),
                                 dialect.likeClause(QStringLiteral("a.SupplierName"))),
                        {like, like}});
    }
    noticeCodeFields(Supplier).addTerms(*this, builder);
}

// The factories build a new window on each call; the list asks for a place in the workspace, while
// the query dialog takes the registry's default.
void registerReceiptNoticeListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_GoodsInputListKind, [] { return new Cg_GoodsInputList; }, Placement::Workspace);
    registry.registerKind(Cg_GoodsInputQueryKind, [] { return new Cg_GoodsInputQuery; });
}

} // namespace ly
