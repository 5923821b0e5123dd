#pragma once
#include "db/BulkRows.h"

#include <QStringList>
#include <QVector>

namespace ly {

class Connection;

// The relative updates of a posting, each in one statement whatever the
// line count, each change added to its row and rounded to its column's
// decimals (addToRows): the stock places' EndQuan (a key of warehouse, area,
// material and batch, the parts in that order), the materials' `columns`
// (NowStorage, and AllocateStorage where a counter moves reservations) by
// their code, and the issued quantity `column` of the batches' source lines
// in `table` (a key of header and line, each a number). The caller holds the
// rows' locks.
//
// On PostgreSQL the changes of more than a few rows are bound as one array
// per column, which the update reads as a set of rows (unnest): the
// statement's text does not change with the number of rows, so the plan kept
// for it finds each row by its key, where a list of hundreds of values is
// planned again at every call, as a scan of the whole table. A few rows stay
// a list of values: planned for them, each is found by its key, and that
// plan costs less to make than the arrays'.
void addToPlaces(Connection &conn, const QVector<KeyedDelta> &changes);
void addToMaterials(Connection &conn, const QStringList &columns, const QVector<RowDelta> &changes);
void addToSourceLines(Connection &conn, const QString &table, const QString &headerColumn, const QString &lineColumn,
                      const QString &column, const QVector<KeyedDelta> &changes);

} // namespace ly
