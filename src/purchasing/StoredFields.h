#pragma once
// A purchase document's header filled from a stored row through a table of
// its fields, so that each store lists which column a field shows and which
// one it keeps as its code, and the reading itself is written once.
#include "db/RecordSet.h"

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace ly {

struct StoredField {
    int field;
    QStringView text;     // the column the field shows
    QStringView tag = {}; // the column it keeps as its code; none: ""
    bool idTag = false;   // the code is a record id, kept as its number
};

// The id in `column` as its number, "" for NULL.
inline QString storedIdText(const RecordSet &rs, QStringView column)
{
    return rs.isNull(column) ? QString() : QString::number(rs.toInt64(column));
}

// Hands each field, in the table's order, the trimmed columns of the row's
// current record to `put(field, text, tag)`; a field without a code column
// gets "" as its code.
template <class Put>
void readStoredFields(const RecordSet &rs, std::initializer_list<StoredField> fields, Put put)
{
    for (const StoredField &f : fields) {
        const QString tag = f.tag.isEmpty() ? QString() : f.idTag ? storedIdText(rs, f.tag) : rs.trimmed(f.tag);
        put(f.field, rs.trimmed(f.text), tag);
    }
}

// The same into a header, through its own guarded setter.
template <class Header>
void setStoredFields(Header &h, const RecordSet &rs, std::initializer_list<StoredField> fields)
{
    readStoredFields(rs, fields, [&h](int field, const QString &text, const QString &tag) {
        if constexpr (requires { h.setField(field, text, tag); })
            h.setField(field, text, tag);
        else
            h.set(field, text, tag);
    });
}

// Where a stored row keeps a line's material: its code, name, model and
// purchase unit, by default as the purchase views spell them.
struct StoredMaterialColumns {
    QStringView code = u"MNumber";
    QStringView name = u"MName";
    QStringView model = u"Model";
    QStringView unit = u"PurUnitName";
};

// Cells "001" to "004" of a line (material, name, model, unit), trimmed.
template <class Line>
void setStoredMaterialCells(Line &line, const RecordSet &rs, const StoredMaterialColumns &c = {})
{
    line.setCell(u"001", rs.trimmed(c.code));
    line.setCell(u"002", rs.trimmed(c.name));
    line.setCell(u"003", rs.trimmed(c.model));
    line.setCell(u"004", rs.trimmed(c.unit));
}

} // namespace ly
