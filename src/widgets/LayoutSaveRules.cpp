/*
 * Turns the requirements held in the header and grid layouts into plain rule lists for a
 * document's save, keeping the layouts' order.
 */
#include "widgets/LayoutSaveRules.h"

#include "core/TextInputLayout.h"
#include "widgets/GridLayout.h"

#include <algorithm>

namespace ly {

QVector<HeaderFieldRule> headerFieldRules(const TextInputLayout &fields)
{
    QVector<HeaderFieldRule> rules;
    for (const FieldLayout &f : fields.fields())
        if (f.required != Required::No)
            rules.append({f.index, f.caption, f.required == Required::NotEmpty ? 1 : 2});
    return rules;
}

QVector<LineColumnRule> lineColumnRules(const GridLayout &grid, const std::function<bool(int)> &hidden)
{
    QVector<LineColumnRule> rules;
    // A negative BeginCol starts at column 0; LastCol is included.
    for (int c = std::max(grid.Settings.BeginCol, 0); c <= grid.LastCol(); ++c) {
        if (hidden && hidden(c))
            continue;
        const GridColumn &col = grid.col(c);
        // Columns that may stay empty are listed too, with their NotAllowEmpty_Type as it stands.
        rules.append({col.Texts.ColIndex.trimmed(), col.Specs.NotAllowEmpty_Type, col.Texts.EmptyMessage,
                      {col.Specs.Text_Data_Type, col.Specs.Text_Int_Length, col.Specs.Text_Deci_Length},
                      col.Flags.Edit_Flag});
    }
    return rules;
}

} // namespace ly
