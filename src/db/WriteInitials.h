#pragma once
#include "WriteTargets.h"

#include <QString>
#include <functional>

namespace ly {

struct ColumnDef;
struct TableDef;

// A name whose initials its table keeps (ColumnDef::initialsOf) has them
// written by the statement that writes the name (see Connection.h).

struct ExtraInitials {
    QString sql;
    int from = -1; // the argument of the name
    const ColumnDef *source = nullptr;
};

// A statement that writes a name whose initials the table keeps, and does not
// write the initials itself, writes them too.
ExtraInitials initialsWrite(const TableDef &td, const QString &sql, const WriteTargets &targets);

// A statement that writes a kept name as a text of its own (one row's values,
// an UPDATE) writes the initials of that text too.
QString withTextInitials(const TableDef &td, QString sql, WriteTargets &targets,
                         const std::function<QString(const ColumnDef &, const QString &)> &stored);

// A statement that writes a kept name without its initials where the rule
// above cannot add them (several rows, rows from a SELECT, the name written
// by an expression, a conflict's update) would leave them stale without a
// word: it is refused instead.
void refuseStaleInitials(const TableDef &td, const WriteTargets &targets);

} // namespace ly
