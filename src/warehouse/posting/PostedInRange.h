#pragma once
#include "core/BillOutcome.h"

#include <QString>

namespace ly {

class Connection;

// Whether the operator may change or delete the stored document `id` of a
// one-warehouse book kept by posting (the opening stock, the stocktake): one
// read, which tells a document of a warehouse outside his range (refused in
// the warehouse field's words) before it tells one already posted
// (`postedMessage`). A document no longer on file is left to the save that
// follows. `table` and `idColumn` are the caller's own names, never data.
BillOutcome postedOrOutOfRange(Connection &conn, const QString &operatorCode, const QString &table,
                               const QString &idColumn, long long id, const QString &postedMessage);

} // namespace ly
