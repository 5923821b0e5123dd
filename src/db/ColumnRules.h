#pragma once
#include <QVariant>

namespace ly {

struct ColumnDef;

// PostgreSQL cannot store a NUL character in any text; SQLite would cut the
// text there when it is read back. Refused on both, before the statement runs:
// OutOfRange, naming `col` when the value fills one (the column rules of
// Connection.h).
void refuseNul(const QVariant &bound, const ColumnDef *col);

} // namespace ly
