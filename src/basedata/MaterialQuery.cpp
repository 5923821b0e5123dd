/*
 * Describes the material query dialog as data and hands that description to the QueryDialog base,
 * which is all the class adds. Each input is tied to a column, a way of comparing and a source for
 * its value, so no SQL is put together here. A further criterion therefore means another entry in
 * the design rather than new control flow.
 */
#include "basedata/MaterialQuery.h"

#include "basedata/BaseQueryDialogs.h"
#include "templates/QueryRanges.h"

namespace ly {

QueryDialogDesign Gy_MaterialQuery::materialQueryDesign()
{
    using C = QueryCompare;
    using S = QueryValueSource;
    // The columns that the fields and combos below filter on all appear in this list, so a column
    // used by a new entry belongs here too.
    QueryDialogDesign d = queryDialogDesign(QStringLiteral("Gy_MaterialQuery"), QStringLiteral("物料档案查询条件"), 10,
                                            {QStringLiteral("MNumber"), QStringLiteral("MName"),
                                             QStringLiteral("model"), QStringLiteral("pursortcode"),
                                             QStringLiteral("invsortcode"), QStringLiteral("whcode"),
                                             QStringLiteral("stopflag"), QStringLiteral("abcsort")});
    d.fields = {
        queryTextField(0, QStringLiteral("物料编码:"), QStringLiteral("MNumber"), C::Contains),
        queryTextField(1, QStringLiteral("物料名称:"), QStringLiteral("MName"), C::Contains),
        queryTextField(2, QStringLiteral("规格型号:"), QStringLiteral("model"), C::Contains),
        // The class and warehouse fields show the name and filter by the code in their tag.
        {.index = 3, .label = QStringLiteral("采购分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("pursortcode"), .compare = C::Equal, .source = S::Tag},
        {.index = 4, .label = QStringLiteral("库存分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("invsortcode"), .compare = C::Equal, .source = S::Tag},
        {.index = 5, .label = QStringLiteral("所属仓库:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("whcode"), .compare = C::Equal, .source = S::Tag},
    };
    // The rules run parallel to the items: the blank first item has an empty rule, 是 compares
    // stopflag with 1 and 否 with 0. Reordering the items without the rules would swap their
    // meaning.
    d.combos = {
        {.label = QStringLiteral("停用标志:"),
         .items = {QString(), QStringLiteral("是"), QStringLiteral("否")},
         .column = QStringLiteral("stopflag"),
         .rules = {{}, {.compare = C::Equal, .value = 1, .kind = QueryValueKind::Number},
                   {.compare = C::Equal, .value = 0, .kind = QueryValueKind::Number}}},
        {.label = QStringLiteral("ABC分类:"),
         .items = {QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         .column = QStringLiteral("abcsort"),
         .itemTextFrom = 1},
    };
    return d;
}

Gy_MaterialQuery::Gy_MaterialQuery(QWidget *parent) : QueryDialog(materialQueryDesign(), parent) {}

} // namespace ly
