#include "warehouse/posting/WarehouseDocumentList.h"

#include "db/RecordSet.h"

#include <QColor>

namespace ly {

QueryDialogDesign warehouseQueryDesign(const WarehouseListNames &n)
{
    using C = QueryCompare;
    using K = QueryValueKind;
    using P = QueryPreset;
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
    d.fields = {
        {.index = dateFrom, .label = n.dateLabel, .lookupButtonInDesign = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtLeast, .kind = K::Date, .preset = P::BusinessDate},
        {.index = dateTo, .label = QStringLiteral("-"), .lookupButtonInDesign = true, .besidePrevious = true,
         .column = QStringLiteral("a.BillDate"), .compare = C::AtMost, .kind = K::Date, .preset = P::BusinessDate},
        {.index = numberFrom, .label = QStringLiteral("单据号:"), .column = QStringLiteral("a.BillNum"),
         .compare = C::AtLeast},
        {.index = numberTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = QStringLiteral("a.BillNum"),
         .compare = C::AtMost},
        {.index = warehouse, .label = QStringLiteral("仓库:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.WhCode"), .compare = C::Equal, .source = S::Tag},
        {.index = source, .label = n.sourceLabel, .lookupButtonInDesign = true, .column = col(n.sourceColumn),
         .compare = C::Equal, .source = S::Tag, .kind = K::Number},
        {.index = partner, .label = n.partnerLabel, .lookupButtonInDesign = true, .column = col(n.partnerColumn),
         .compare = C::Equal, .source = S::Tag},
        {.index = materialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("a.InvSortCode"), .compare = C::CodePrefix, .source = S::Tag},
        {.index = material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = n.materialLookupButton,
         .column = QStringLiteral("a.MNumber"), .compare = C::Equal},
        {.index = amountFrom, .label = QStringLiteral("金额:"), .column = col(n.amountColumn), .compare = C::AtLeast,
         .kind = K::Number},
        {.index = amountTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = col(n.amountColumn),
         .compare = C::AtMost, .kind = K::Number},
        {.index = quantityFrom, .label = QStringLiteral("数量:"), .column = col(n.quantityColumn),
         .compare = C::AtLeast, .kind = K::Number},
        {.index = quantityTo, .label = QStringLiteral("-"), .besidePrevious = true, .column = col(n.quantityColumn),
         .compare = C::AtMost, .kind = K::Number},
    };
    if (n.deptField)
        d.fields.append({.index = dept, .label = QStringLiteral("部门:"), .lookupButtonInDesign = true,
                         .column = QStringLiteral("a.DeptCode"), .compare = C::Equal, .source = S::Tag});
    d.fields.append({.index = area, .label = QStringLiteral("货区:"), .lookupButtonInDesign = true,
                     .column = QStringLiteral("a.MArea"), .compare = C::CodePrefix, .source = S::Tag});
    d.optionGroups = {
        {.caption = QStringLiteral("审核状态"),
         .options = {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")},
         .column = QStringLiteral("a.KFChecker"),
         .rules = {{}, {.compare = C::Blank}, {.compare = C::NotBlank}}},
    };
    d.ranges = {
        {.from = dateFrom, .to = dateTo, .kind = K::Date, .message = QStringLiteral("查询日期范围应由小到大!")},
        {.from = numberFrom, .to = numberTo, .message = QStringLiteral("查询单据范围应由小到大!")},
        {.from = quantityFrom, .to = quantityTo, .kind = K::Number, .message = QStringLiteral("查询数量范围应由小到大!")},
        {.from = amountFrom, .to = amountTo, .kind = K::Number, .message = QStringLiteral("查询金额范围应由小到大!")},
    };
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
