#include "warehouse/posting/WarehouseDocumentList.h"

#include "db/RecordSet.h"
#include "templates/QueryRanges.h"
#include "warehouse/posting/WarehouseQueryFields.h"

#include <QColor>

namespace ly {

QueryDialogDesign warehouseQueryDesign(const WarehouseListNames &n)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using S = QueryValueSource;
    const auto col = [](const QString &c) { return QStringLiteral("a.") + c; };
    int index = 0;
    const int dateFrom = index++, dateTo = index++, numberFrom = index++, numberTo = index++;
    const int warehouse = index++, source = index++, partner = index++, materialClass = index++, material = index++;
    const int amountFrom = index++, amountTo = index++, quantityFrom = index++, quantityTo = index++;
    const int dept = n.deptField ? index++ : -1;
    const int area = index++;

    QueryDialogDesign d;
    d.name = n.form + QStringLiteral("Query");
    d.caption = n.document + QStringLiteral("列表查询条件");
    d.enterLimit = 30;
    d.columns = {col(QStringLiteral("BillDate")), col(QStringLiteral("BillNum")), col(QStringLiteral("WhCode")),
                 col(n.sourceColumn),             col(n.partnerColumn),          col(QStringLiteral("InvSortCode")),
                 col(QStringLiteral("MNumber")),  col(n.amountColumn),           col(n.quantityColumn)};
    if (n.deptField)
        d.columns << col(QStringLiteral("DeptCode"));
    d.columns << col(QStringLiteral("MArea")) << col(QStringLiteral("KFChecker"));
    const QueryRange dates = billDateRange(dateFrom, dateTo, n.dateLabel, QStringLiteral("查询日期范围应由小到大!"));
    const QueryRange numbers = billNumberRange(numberFrom, numberTo);
    const QueryRange amounts = amountRange(amountFrom, amountTo, col(n.amountColumn));
    const QueryRange quantities = quantityRange(quantityFrom, quantityTo, col(n.quantityColumn));
    const QueryStockFields stock{.warehouse = warehouse, .area = area, .materialClass = materialClass,
                                 .material = material, .warehouseColumn = QStringLiteral("a.WhCode"),
                                 .materialLookupButton = n.materialLookupButton};
    d.fields = queryFields(
        dates, numbers, stock.warehouseField(),
        QueryFieldDesign{.index = source, .label = n.sourceLabel, .lookupButtonInDesign = true,
                         .column = col(n.sourceColumn), .compare = C::Equal, .source = S::Tag, .kind = K::Number},
        QueryFieldDesign{.index = partner, .label = n.partnerLabel, .lookupButtonInDesign = true,
                         .column = col(n.partnerColumn), .compare = C::Equal, .source = S::Tag},
        stock.materialClassField(), stock.materialField(), amounts, quantities);
    if (n.deptField)
        d.fields.append({.index = dept, .label = QStringLiteral("部门:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag});
    d.fields.append(stock.areaField());
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.KFChecker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {dates.check(), numbers.check(), quantities.check(), amounts.check()};
    d.limitOperatorWithoutRow = false;
    return d;
}

ListWindowDesign warehouseListDesign(const WarehouseListNames &n)
{
    using L = ListCell;
    ListWindowDesign d;
    d.name = n.form + QStringLiteral("List");
    d.caption = n.document + QStringLiteral("列表");
    d.printTitle = d.caption;
    d.gridCode = n.gridCode;
    d.reportCode = n.gridCode;
    d.rightCode = n.rightCode;
    d.queryKind = n.form + QStringLiteral("Query");
    d.documentKind = n.form;
    d.idField = QStringLiteral("InOutMainID");
    d.source = n.view;
    d.order = QStringLiteral("a.InOutMainID, a.InOutSubID");
    d.mainTable = QStringLiteral("Gy_InOutMain");
    d.auditColumn = QStringLiteral("KFChecker");
    d.columns = {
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
    };
    return d;
}

QColor WarehouseDocumentList::rowColour(const RecordSet &rs, int record) const
{
    const int flag = rs.fieldIndex(u"RedBlueFlag");
    if (flag >= 0 && rs.toInt64(record, flag) == 1)
        return QColor(255, 0, 0);
    return {};
}

} // namespace ly
