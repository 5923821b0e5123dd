#pragma once
#include "templates/QueryDialog.h"

#include <span>

namespace ly {

// A field that shows a name and keeps the code its lookup or check left.
struct QueryCodeField {
    int index;
    const char *column;
};

// The field compares the code it keeps; a name typed without one is compared
// as typed, so an unknown name finds nothing rather than everything.
inline void addCodeTerm(QueryDialog &dialog, QueryConditionBuilder &builder, int index, const QString &column,
                        QueryCompare compare = QueryCompare::Equal)
{
    const QString shown = dialog.text(index);
    if (shown.isEmpty())
        return;
    const QString code = dialog.tag(index);
    builder.add(column, compare, code.isEmpty() ? shown : code);
}

inline void addCodeTerms(QueryDialog &dialog, QueryConditionBuilder &builder, std::span<const QueryCodeField> fields)
{
    for (const QueryCodeField &f : fields)
        addCodeTerm(dialog, builder, f.index, QString::fromLatin1(f.column));
}

} // namespace ly
