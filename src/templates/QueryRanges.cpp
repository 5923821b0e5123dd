/*
 * Turns short descriptions of ranges, stock fields and option groups into the plain design values
 * a query dialog is made from. The builders keep no state and only fill in a design, so a copy can
 * adjust the result before handing it on. A range is described once and read three times: for its
 * two fields and for the check that names the same indexes. One function works on a live dialog
 * instead, reading the range checks back from its design to test what was typed.
 */
#include "templates/QueryRanges.h"

#include "core/FieldChecks.h"
#include "core/MessageSeam.h"

namespace ly {

QueryFieldDesign QueryRange::fromField() const
{
    // An empty column gives compare None, so the pair can stand in the dialog without adding a
    // term. Designated initializers must keep the order in which the members are declared.
    return {.index = from, .label = label, .lookupButtonInDesign = lookupButtons, .column = column,
            .compare = column.isEmpty() ? QueryCompare::None : QueryCompare::AtLeast, .kind = kind, .preset = preset};
}

QueryFieldDesign QueryRange::toField() const
{
    // besidePrevious ties this field to the one listed just before it, so it has to follow
    // fromField() in the dialog's field list, as fields() does.
    return {.index = to, .label = toLabel, .lookupButtonInDesign = lookupButtons, .besidePrevious = true,
            .column = column, .compare = column.isEmpty() ? QueryCompare::None : QueryCompare::AtMost, .kind = kind,
            .preset = preset};
}

QueryRangeCheck QueryRange::check() const
{
    // The indexes and the kind are those given to the two fields, so the check cannot drift from
    // the pair it guards.
    return {.from = from, .to = to, .kind = kind, .message = message, .guard = guard};
}

bool checkRangeNumbersFit(QueryDialog &dialog)
{
    // Stops at the first end that is refused, taking the ranges in design order and "from" before
    // "to", so one message is shown per attempt. With ranges 2-3 and 5-6 both wrong, field 2 is
    // reported and 5 waits for the next OK.
    for (const QueryRangeCheck &r : dialog.design().ranges) {
        if (r.kind != QueryValueKind::Number)
            continue;
        for (const int index : {r.from, r.to}) {
            EntryField *f = dialog.field(index);
            // An index without a field is passed over, as is a text that yields an exact number.
            if (!f || leadingExactDecimal(f->text().trimmed()))
                continue;
            ShowMsg(outOfRangeMessage(), MsgOk, IconStop);
            f->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

QueryFieldDesign QueryStockFields::warehouseField() const
{
    QueryFieldDesign f{.index = warehouse, .label = warehouseLabel, .lookupButtonInDesign = true};
    // Column, compare and source are set together or not at all: without a column the field keeps
    // the defaults, and a changed warehouseCompare has no effect.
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
    // The source stays at its default here, unlike the warehouse, area and class fields, which
    // compare the tag.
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

QueryRange queryBusinessDateRange(int from, int to, const QString &label, const QString &column,
                                  const QString &message, const QString &toLabel)
{
    // lookupButtons and guard are not parameters and keep the defaults of QueryRange, false and
    // ToNotEmpty. A caller that wants calendar buttons sets lookupButtons on the returned range
    // before taking its fields.
    return {.from = from, .to = to, .label = label, .toLabel = toLabel, .column = column, .kind = QueryValueKind::Date,
            .preset = QueryPreset::BusinessDate, .message = message};
}

QueryOptionGroupDesign queryBlankStateGroup(const QString &caption, const QString &blank, const QString &filled,
                                            const QString &column)
{
    // Options and rules pair up by position, so both lists must change together. The empty first
    // rule belongs to 全部 and sets no condition; option 1 takes Blank and option 2 NotBlank.
    return {.caption = caption,
            .options = {QStringLiteral("全部"), blank, filled},
            .column = column,
            .rules = {{}, {.compare = QueryCompare::Blank}, {.compare = QueryCompare::NotBlank}}};
}

QueryOptionGroupDesign queryZeroStateGroup(const QString &caption, const QString &zero, const QString &nonZero,
                                           const QString &column)
{
    return {.caption = caption,
            .options = {QStringLiteral("全部"), zero, nonZero},
            .column = column,
            .rules = {{},
                      {.compare = QueryCompare::Equal, .value = 0, .kind = QueryValueKind::Number},
                      {.compare = QueryCompare::NotEqual, .value = 0, .kind = QueryValueKind::Number}}};
}

QueryOptionGroupDesign queryAuditStateGroup(const QString &column)
{
    // A blank column means not yet audited, so 未审核 has to be passed before 已审核; swapped captions
    // would select the opposite rows.
    return queryBlankStateGroup(QStringLiteral("审核状态"), QStringLiteral("未审核"), QStringLiteral("已审核"), column);
}

QueryOptionGroupDesign queryCloseStateGroup(const QString &column)
{
    return queryBlankStateGroup(QStringLiteral("关闭状态"), QStringLiteral("未关闭"), QStringLiteral("已关闭"), column);
}

QueryFieldDesign reportDateField(int index, const char *label)
{
    // The label comes as a narrow string and is decoded as UTF-8, so source texts in another
    // encoding would show garbled.
    return {.index = index, .label = QString::fromUtf8(label), .kind = QueryValueKind::Date,
            .preset = QueryPreset::BusinessDate};
}

QueryFieldDesign reportDateToField(int index)
{
    return {.index = index, .label = QStringLiteral("—"), .besidePrevious = true, .kind = QueryValueKind::Date,
            .preset = QueryPreset::BusinessDate};
}

QueryFieldDesign reportTagField(int index, const char *label)
{
    return {.index = index, .label = QString::fromUtf8(label), .source = QueryValueSource::Tag};
}

QueryFieldDesign reportTextField(int index, const char *label, bool beside)
{
    return {.index = index, .label = QString::fromUtf8(label), .besidePrevious = beside};
}

QueryDialogDesign queryDialogDesign(const QString &name, const QString &caption, int enterLimit,
                                    const QStringList &columns)
{
    // Fields, ranges and option groups are left empty for the caller to fill in afterwards.
    QueryDialogDesign d;
    d.name = name;
    d.caption = caption;
    d.enterLimit = enterLimit;
    d.columns = columns;
    return d;
}

} // namespace ly
