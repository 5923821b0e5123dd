#include "basedata/MaterialQuery.h"

namespace ly {

QueryDialogDesign Gy_MaterialQuery::materialQueryDesign()
{
    using C = QueryCompare;
    using S = QueryValueSource;
    QueryDialogDesign d;
    d.name = QStringLiteral("Gy_MaterialQuery");
    d.caption = QStringLiteral("物料档案查询条件");
    d.enterLimit = 10;
    d.columns = {QStringLiteral("MNumber"), QStringLiteral("MName"),       QStringLiteral("model"),
                 QStringLiteral("pursortcode"), QStringLiteral("invsortcode"), QStringLiteral("whcode"),
                 QStringLiteral("stopflag"), QStringLiteral("abcsort")};
    d.fields = {
        {.index = 0, .label = QStringLiteral("物料编码:"), .column = QStringLiteral("MNumber"), .compare = C::Contains},
        {.index = 1, .label = QStringLiteral("物料名称:"), .column = QStringLiteral("MName"), .compare = C::Contains},
        {.index = 2, .label = QStringLiteral("规格型号:"), .column = QStringLiteral("model"), .compare = C::Contains},
        // The class and warehouse fields show the name and filter by the code in their tag.
        {.index = 3, .label = QStringLiteral("采购分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("pursortcode"), .compare = C::Equal, .source = S::Tag},
        {.index = 4, .label = QStringLiteral("库存分类:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("invsortcode"), .compare = C::Equal, .source = S::Tag},
        {.index = 5, .label = QStringLiteral("所属仓库:"), .lookupButtonInDesign = true,
         .column = QStringLiteral("whcode"), .compare = C::Equal, .source = S::Tag},
    };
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
