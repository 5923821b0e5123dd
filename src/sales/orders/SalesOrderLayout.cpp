#include "sales/orders/SalesOrderLayout.h"

#include "widgets/GridLayout.h"
#include "core/TextInputLayout.h"

namespace ly {

SalesOrderSaveRules salesOrderSaveRules(const TextInputLayout &fields, const GridLayout &grid)
{
    SalesOrderSaveRules rules;
    for (const FieldLayout &f : fields.fields())
        if (f.required != Required::No)
            rules.header.append({f.index, f.caption, f.required == Required::NotEmpty ? 1 : 2});
    for (int c = std::max(grid.Settings.BeginCol, 0); c <= grid.LastCol(); ++c) {
        const GridColumn &col = grid.col(c);
        rules.columns.append({col.Texts.ColIndex.trimmed(), col.Specs.NotAllowEmpty_Type, col.Texts.EmptyMessage});
    }
    return rules;
}

} // namespace ly
