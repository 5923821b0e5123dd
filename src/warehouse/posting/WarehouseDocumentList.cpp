#include "warehouse/posting/WarehouseDocumentList.h"

#include "db/RecordSet.h"
#include "templates/QueryRanges.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QColor>
#include <QTabWidget>

namespace ly {


ListWindowDesign documentListDesign(const DocumentListNames &n, QVector<ListColumn> columns, ListMessages messages)
{
    ListWindowDesign d;
    d.name = n.name;
    d.caption = n.caption;
    d.printTitle = n.caption;
    d.gridCode = n.gridCode;
    d.reportCode = n.gridCode;
    d.rightCode = n.rightCode;
    d.queryKind = n.queryKind;
    d.documentKind = n.documentKind;
    d.idField = n.idField;
    d.source = n.source;
    d.order = QStringLiteral("a.%1, a.%2").arg(n.idField, n.lineIdField);
    d.mainTable = n.mainTable;
    d.lineTable = n.lineTable;
    d.auditColumn = n.auditColumn;
    d.columns = std::move(columns);
    d.messages = std::move(messages);
    return d;
}

QueryDialogDesign listQueryDesign(const QString &name, const QString &fieldGroup, const QString &caption,
                                  QStringList columns)
{
    QueryDialogDesign d = queryDialogDesign(name, caption, 30, columns);
    d.fieldGroup = fieldGroup;
    d.limitOperatorWithoutRow = false;
    return d;
}

ListQueryRanges::ListQueryRanges(int dateFrom, const QString &dateLabel, const QString &dateMessage, int numberFrom,
                                 int amountFrom, const QString &amountColumn, int quantityFrom,
                                 const QString &quantityColumn, const QString &numberMessage)
    : dates(billDateRange(dateFrom, dateFrom + 1, dateLabel, dateMessage)),
      numbers(billNumberRange(numberFrom, numberFrom + 1, numberMessage)),
      amounts(amountRange(amountFrom, amountFrom + 1, amountColumn)),
      quantities(quantityRange(quantityFrom, quantityFrom + 1, quantityColumn))
{
}

QueryFieldDesign taggedCodeField(int index, const QString &label, const QString &column)
{
    return {.index = index, .label = label, .lookupButtonInDesign = true, .column = column,
            .compare = QueryCompare::Equal, .source = QueryValueSource::Tag};
}

QueryDialogDesign warehouseQueryDesign(const WarehouseListNames &n)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    const auto col = [](const QString &c) { return QStringLiteral("a.") + c; };
    int index = 0;
    const auto range = [&index] { return std::exchange(index, index + 2); }; // a range's "from", its "to" beside it
    const int dateFrom = range(), numberFrom = range();
    const int warehouse = index++, source = index++, partner = index++, materialClass = index++, material = index++;
    const int amountFrom = range(), quantityFrom = range();
    const int dept = n.deptField ? index++ : -1;
    const int area = index++;

    QStringList columns{col(QStringLiteral("BillDate")), col(QStringLiteral("BillNum")), col(QStringLiteral("WhCode")),
                        col(n.sourceColumn),             col(n.partnerColumn),          col(QStringLiteral("InvSortCode")),
                        col(QStringLiteral("MNumber")),  col(n.amountColumn),           col(n.quantityColumn)};
    if (n.deptField)
        columns << col(QStringLiteral("DeptCode"));
    columns << col(QStringLiteral("MArea")) << col(QStringLiteral("KFChecker"));
    QueryDialogDesign d = listQueryDesign(n.form + QStringLiteral("Query"), {},
                                          n.document + QStringLiteral("列表查询条件"), columns);
    const ListQueryRanges r(dateFrom, n.dateLabel, QStringLiteral("查询日期范围应由小到大!"), numberFrom, amountFrom,
                            col(n.amountColumn), quantityFrom, col(n.quantityColumn));
    const QueryStockFields stock{.warehouse = warehouse, .area = area, .materialClass = materialClass,
                                 .material = material, .warehouseColumn = QStringLiteral("a.WhCode"),
                                 .materialLookupButton = n.materialLookupButton};
    d.fields = queryFields(
        r.dates, r.numbers, stock.warehouseField(),
        QueryFieldDesign{.index = source, .label = n.sourceLabel, .lookupButtonInDesign = true,
                         .column = col(n.sourceColumn), .compare = C::Equal, .source = S::Tag, .kind = K::Number},
        taggedCodeField(partner, n.partnerLabel, col(n.partnerColumn)),
        stock.materialClassField(), stock.materialField(), r.amounts, r.quantities);
    if (n.deptField)
        d.fields.append(taggedCodeField(dept, QStringLiteral("部门:"), QStringLiteral("a.DeptCode")));
    d.fields.append(stock.areaField());
    d.optionGroups = {queryAuditStateGroup(QStringLiteral("a.KFChecker"))};
    d.ranges = {r.dates.check(), r.numbers.check(), r.quantities.check(), r.amounts.check()};
    return d;
}

ListWindowDesign warehouseListDesign(const WarehouseListNames &n)
{
    using L = ListCell;
    return documentListDesign(
        {.name = n.form + QStringLiteral("List"),
         .caption = n.document + QStringLiteral("列表"),
         .gridCode = n.gridCode,
         .rightCode = n.rightCode,
         .queryKind = n.form + QStringLiteral("Query"),
         .documentKind = n.form,
         .source = n.view,
         .idField = QStringLiteral("InOutMainID"),
         .lineIdField = QStringLiteral("InOutSubID"),
         .mainTable = QStringLiteral("Gy_InOutMain"),
         .auditColumn = QStringLiteral("KFChecker")},
        {
            {QStringLiteral("001"), QStringLiteral("BillDate"), L::Date},
            {QStringLiteral("002"), QStringLiteral("WhName")},
            {QStringLiteral("003"), QStringLiteral("BillNum")},
            {QStringLiteral("004"), n.partnerNameColumn},
            {QStringLiteral("005"), n.sourceNumberColumn},
            {QStringLiteral("006"), QStringLiteral("MNumber")},
            {QStringLiteral("007"), QStringLiteral("MName")},
            {QStringLiteral("008"), QStringLiteral("Model")},
            {QStringLiteral("009"), QStringLiteral("BatchNum")},
            {QStringLiteral("010"), QStringLiteral("MAreaName")},
            {QStringLiteral("011"), n.quantityColumn, L::NonZero},
            {QStringLiteral("012"), QStringLiteral("Price"), L::NonZero},
            {QStringLiteral("013"), n.amountColumn, L::NonZero},
            {QStringLiteral("014"), QStringLiteral("Maker")},
            {QStringLiteral("015"), QStringLiteral("KFChecker")},
            {QStringLiteral("016"), QStringLiteral("ChalkitupMan")},
            {QStringLiteral("017"), QStringLiteral("RedBlueFlag")},
        },
        {});
}

QVector<QueryPage> listQueryPages(int firstBasic, int lastBasic, int firstFurther, int last)
{
    return {{QStringLiteral("基本条件"), firstBasic, lastBasic}, {QStringLiteral("辅助条件"), firstFurther, last}};
}

WarehouseQueryRules ownWarehousesOrNoneRules(int warehouse, QVector<QueryPage> pages)
{
    return {.pages = std::move(pages),
            .warehouses = {{warehouse, -1}},
            .narrowEveryLookup = true,
            .warehouseTerm = WarehouseQueryRules::OwnWarehousesOrNone};
}

WarehouseListQuery::WarehouseListQuery(QueryDialogDesign design, WarehouseQueryRules rules, QWidget *parent)
    : QueryDialog(std::move(design), parent), rules_(std::move(rules))
{
    SSTab1 = placeQueryFieldsOnPages(Frame1, rules_.pages);
    for (const auto &[warehouse, area] : std::as_const(rules_.warehouses))
        if (area >= 0)
            clearAreaOnWarehouseChange(*this, warehouse, area);
}

void WarehouseListQuery::applyPresets()
{
    QueryDialog::applyPresets();
    for (const auto &[warehouse, area] : std::as_const(rules_.warehouses))
        narrowWarehouseQueryFields(*this, warehouse, area, rules_.narrowEveryLookup);
}

bool WarehouseListQuery::checkRanges()
{
    return rules_.rangesOpenAtZero ? checkRangesOpenAtZero(*this) : QueryDialog::checkRanges();
}

void WarehouseListQuery::addConditionTerms(QueryConditionBuilder &b)
{
    QueryDialog::addConditionTerms(b);
    for (const auto &[warehouse, area] : std::as_const(rules_.warehouses)) {
        QString column = QStringLiteral("a.WhCode");
        for (const QueryFieldDesign &f : design().fields)
            if (f.index == warehouse && !f.column.isEmpty())
                column = f.column;
        addWarehouseTerm(*this, b, warehouse, column, rules_.warehouseTerm == WarehouseQueryRules::OwnWarehousesOrNone);
    }
}

std::optional<QString> StoreDeletingList::deleteRefusal(Connection &conn, qint64 id)
{
    if (!rules_.check)
        return ListWindow::deleteRefusal(conn, id);
    const BillOutcome o = rules_.check(conn, id);
    if (o || rules_.passOnCheck.contains(o.message))
        return std::nullopt;
    return listWords(o.message);
}

ListDeleteOutcome StoreDeletingList::deleteRecord(Connection &conn, qint64 id)
{
    if (!rules_.remove)
        return ListWindow::deleteRecord(conn, id);
    const BillOutcome o = rules_.remove(conn, id);
    if (o)
        return {};
    if (o.refusal == BillOutcome::Refusal::Gone)
        return {ListDeleteOutcome::Gone, rules_.goneMessage, IconInformation};
    if (o.refusal == BillOutcome::Refusal::Failed)
        return {ListDeleteOutcome::Refused, design().messages.deleteFailed, IconStop};
    const int icon = rules_.toldAsInformation.contains(o.message) ? int(IconInformation) : o.icon;
    return {ListDeleteOutcome::Refused, listWords(o.message), icon};
}

QColor WarehouseDocumentList::rowColour(const RecordSet &rs, int record) const
{
    const int flag = rs.fieldIndex(u"RedBlueFlag");
    if (flag >= 0 && rs.toInt64(record, flag) == 1)
        return QColor(255, 0, 0);
    return {};
}

} // namespace ly
