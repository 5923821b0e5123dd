#include "templates/QueryRanges.h"

namespace ly {

QueryFieldDesign QueryRange::fromField() const
{
    return {.index = from, .label = label, .lookupButtonInDesign = lookupButtons, .column = column,
            .compare = column.isEmpty() ? QueryCompare::None : QueryCompare::AtLeast, .kind = kind, .preset = preset};
}

QueryFieldDesign QueryRange::toField() const
{
    return {.index = to, .label = toLabel, .lookupButtonInDesign = lookupButtons, .besidePrevious = true,
            .column = column, .compare = column.isEmpty() ? QueryCompare::None : QueryCompare::AtMost, .kind = kind,
            .preset = preset};
}

QueryRangeCheck QueryRange::check() const
{
    return {.from = from, .to = to, .kind = kind, .message = message, .guard = guard};
}

QueryFieldDesign QueryStockFields::warehouseField() const
{
    QueryFieldDesign f{.index = warehouse, .label = warehouseLabel, .lookupButtonInDesign = true};
    if (!warehouseColumn.isEmpty()) {
        f.column = warehouseColumn;
        f.compare = warehouseCompare;
        f.source = QueryValueSource::Tag;
    }
    return f;
}

QueryFieldDesign QueryStockFields::areaField() const
{
    return {.index = area, .label = areaLabel, .lookupButtonInDesign = true, .column = areaColumn,
            .compare = QueryCompare::CodePrefix, .source = QueryValueSource::Tag};
}

QueryFieldDesign QueryStockFields::materialClassField() const
{
    return {.index = materialClass, .label = QStringLiteral("物料分类:"), .lookupButtonInDesign = true,
            .column = materialClassColumn, .compare = QueryCompare::CodePrefix, .source = QueryValueSource::Tag};
}

QueryFieldDesign QueryStockFields::materialField() const
{
    return {.index = material, .label = QStringLiteral("物料编码:"), .lookupButtonInDesign = materialLookupButton,
            .column = materialColumn, .compare = QueryCompare::Equal};
}

QueryFieldDesign queryCodeField(int index, const QString &label, const QString &column)
{
    return {.index = index, .label = label, .lookupButtonInDesign = true, .column = column,
            .compare = QueryCompare::Equal, .source = QueryValueSource::Code};
}

QueryFieldDesign queryTextField(int index, const QString &label, const QString &column, QueryCompare compare)
{
    return {.index = index, .label = label, .column = column, .compare = compare};
}

} // namespace ly
