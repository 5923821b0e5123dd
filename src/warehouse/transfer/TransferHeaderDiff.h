#pragma once
#include <QVariantMap>

namespace ly {

class RecordSet;
struct TableDef;

// A header row as a re-save's lock read it: every column of `rs`'s current
// row, by its name in lower case.
QVariantMap storedHeader(const RecordSet &rs);

// The entries of `values` (a header's columns as a save writes them) whose
// column in `table` would not keep the value `stored` holds: a re-save
// writes those alone, so that an unchanged column, and every index on it, is
// left as it was. A column `stored` does not hold counts as changed.
QVariantMap changedHeaderColumns(const TableDef &table, const QVariantMap &values, const QVariantMap &stored);

} // namespace ly
