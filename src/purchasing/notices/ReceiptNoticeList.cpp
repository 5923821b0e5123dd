#include "purchasing/notices/ReceiptNoticeList.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "purchasing/orders/PurchaseOrderList.h"
#include "purchasing/notices/ReceiptNoticeStore.h"
#include "templates/QueryRanges.h"

namespace ly {

namespace {

ReceiptNoticeStore listStore(Connection &conn)
{
    return ReceiptNoticeStore(conn, ReceiptNoticeContext::fromSession());
}

} // namespace

ListWindowDesign noticeListWindowDesign(const NoticeKind &kind, const QString &name, const QString &caption,
                                        const QString &queryKind, const QString &documentKind,
                                        const QStringList &fields, const std::function<ListCell(int)> &cellOf)
{
    ListWindowDesign d;
    d.name = name;
    d.caption = caption;
    d.printTitle = caption;
    d.gridCode = name;
    d.reportCode = name;
    d.rightCode = kind.editRight;
    d.queryKind = queryKind;
    d.documentKind = documentKind;
    d.idField = QStringLiteral("PurReciptMainID");
    d.source = QStringLiteral("Cg_V_PurRecipt");
    d.order = QStringLiteral("a.PurReciptDate DESC, a.PurReciptMainID, a.PurReciptSubID");
    d.mainTable = QStringLiteral("Cg_PurReciptMain");
    d.lineTable = QStringLiteral("Cg_PurReciptSub");
    for (int i = 0; i < fields.size(); ++i)
        d.columns.append({QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), fields[i], cellOf(i)});
    return d;
}

ListWindowDesign Cg_GoodsInputList::noticeListDesign()
{
    using L = ListCell;
    ListWindowDesign d = noticeListWindowDesign(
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
        [](int i) { return (i == 0 || i == 22) ? L::Date : (i >= 19 && i <= 21) ? L::NonZero : L::Text; });
    d.messages = {
        .vanished = QStringLiteral("此收料通知单已被其他用户删除!"),
        .refresh = QStringLiteral("收料通知单发生变化,是否刷新收料通知单列表?"),
        .confirmDelete = QStringLiteral("请确认是否删除当前收料通知单?"),
        .audited = QStringLiteral("该单据已审核确认,不能删除!"),
        .deleteFailed = QStringLiteral("删除收料通知单过程中出现未知错误,程序自动恢复删除前状态!"),
    };
    return d;
}

Cg_GoodsInputList::Cg_GoodsInputList(QWidget *parent) : ListWindow(noticeListDesign(), parent) {}

void Cg_GoodsInputList::listLoaded(Connection &)
{
    formatListColumns(*this, {QStringLiteral("020")}, quantityListFormat());
}

bool Cg_GoodsInputList::recordExists(Connection &conn, qint64 id)
{
    return listStore(conn).exists(id);
}

ListDeleteOutcome Cg_GoodsInputList::deleteRecord(Connection &conn, qint64 id)
{
    // The store re-checks audit, posting and warehouse use under the lock.
    const BillOutcome o = listStore(conn).remove(id);
    return noticeListDeleteOutcome(o, design(), [&] {
        return o.message == kNoticeChangedMessage && !listStore(conn).exists(id);
    });
}

ListDeleteOutcome noticeListDeleteOutcome(const BillOutcome &o, const ListWindowDesign &design,
                                          const std::function<bool()> &gone)
{
    if (o)
        return {};
    if (gone())
        return {ListDeleteOutcome::Gone, design.messages.vanished, o.icon};
    if (o.message == kNoticeAuditedMessage)
        return {ListDeleteOutcome::Refused, design.messages.audited, o.icon};
    if (o.message == kNoticePostedMessage)
        return {ListDeleteOutcome::Refused, QStringLiteral("该单据已记帐,不能删除!"), o.icon};
    if (o.message == kNoticeDeleteFailed)
        return {ListDeleteOutcome::Refused, design.messages.deleteFailed, IconStop};
    return {ListDeleteOutcome::Refused, o.message, o.icon};
}

QueryDialogDesign noticeQueryDialogDesign(const NoticeQueryWords &w)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
    QueryDialogDesign d;
    d.name = w.name;
    d.caption = w.caption;
    d.enterLimit = 30;
    d.columns = w.columns;
    const QueryRange dates{.from = 0, .to = 1, .label = w.dateLabel, .toLabel = w.dateToLabel,
                           .column = QStringLiteral("a.PurReciptDate"), .kind = K::Date, .preset = P::BusinessDate,
                           .message = w.rangeMessage};
    d.fields = queryFields(dates, QueryFieldDesign{.index = 2, .label = w.numberLabel,
                                                   .column = QStringLiteral("a.PurReciptNum"), .compare = C::Contains});
    int index = 3;
    for (const QString &label : w.sourceLabels)
        d.fields.append({.index = index++, .label = label});
    d.fields.append({.index = index++, .label = QStringLiteral("供应商:")});
    d.fields.append({.index = index++, .label = QStringLiteral("采购物料分类:")});
    d.fields.append(
        {.index = index, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("a.MNumber"), .compare = C::Equal});
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.Checker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check()};
    return d;
}

QueryDialogDesign Cg_GoodsInputQuery::noticeQueryDesign()
{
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
    builder.add(QStringLiteral("a.BillCode"), QueryCompare::Equal, receiptNoticeKind().billCode);
    // Plan and order count only when one was chosen: their ids are the tags.
    if (const QString plan = tag(Plan).trimmed(); !text(Plan).isEmpty() && !plan.isEmpty())
        builder.add(QStringLiteral("a.PurPlanMainID"), QueryCompare::Equal, plan.toLongLong());
    if (const QString order = tag(Order).trimmed(); !order.isEmpty())
        builder.add(QStringLiteral("a.OrderFormMainID"), QueryCompare::Equal, order.toLongLong());
    if (const QString supplier = text(Supplier); !supplier.isEmpty()) {
        // Code or name containing the text.
        const Dialect &dialect = Session::current().DataConnect().dialect();
        const QString like = Dialect::likeContains(supplier);
        builder.addRaw({QStringLiteral("(%1 OR %2)")
                            .arg(dialect.likeClause(QStringLiteral("a.SupplierCode")),
                                 dialect.likeClause(QStringLiteral("a.SupplierName"))),
                        {like, like}});
    }
    if (const QString shown = text(PurSort); !shown.isEmpty()) {
        const QString code = tag(PurSort);
        builder.add(QStringLiteral("a.PurSortCode"), QueryCompare::CodePrefix, code.isEmpty() ? shown : code);
    }
}

void registerReceiptNoticeListWindows(WindowRegistry &registry)
{
    registry.registerKind(Cg_GoodsInputListKind, [] { return new Cg_GoodsInputList; }, Placement::Workspace);
    registry.registerKind(Cg_GoodsInputQueryKind, [] { return new Cg_GoodsInputQuery; });
}

} // namespace ly
