#pragma once
#include "db/Decimal.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <functional>

namespace ly {

class Connection;
class RecordSet;
struct TableDef;

// Many rows in few statements: runs `head` ("INSERT INTO t (a, b, c) VALUES ")
// followed by rows of `row` ("(?, ?, ?)", `width` bound values each, taken in
// order from `values`). A statement holds a fixed number of rows, so that
// the prepared statements stay few, and binds at most a couple of thousand
// values. The values follow the column rules as in a one-row INSERT.
// Returns the rows affected.
long long executeRows(Connection &conn, const QString &head, const QString &row, int width, const QVariantList &values);
// The same with `headValues` bound ahead of each statement's rows (the '?'
// of `head`) and `tail` written after them, for a statement whose rows are
// a derived table: "INSERT ... SELECT ..., ? FROM (VALUES " rows ") AS v JOIN ...".
// `maxRows` lets a caller of narrow rows put more of them in a statement
// (the couple of thousand values still bound it).
long long executeRows(Connection &conn, const QString &head, const QVariantList &headValues, const QString &row,
                      int width, const QVariantList &values, const QString &tail, int maxRows = 100);

// What one row of a running total gets added: the row's key (a list of its
// parts for a key of several columns) and one amount per column.
struct RowDelta {
    QVariant key;
    QVector<Decimal> values;
};
// Adds each row's amounts to `columns` of the `table` row whose `keyColumn`
// holds its key (`integerKey`: a number, else a code), `condition` with its
// `args` narrowing the rows further, each sum rounded to its column's scale:
// one statement for as many rows as a couple of thousand values make instead of one a row. Returns the rows
// changed. The caller locks the rows first, in key order.
long long addToRows(Connection &conn, const QString &table, const QString &keyColumn, bool integerKey,
                    const QStringList &columns, const QVector<RowDelta> &rows, const QString &condition = {},
                    const QVariantList &args = {});
// The same for rows named by several columns (a header id and a line
// number): each key a QVariantList of the parts of `keyColumns`, in order,
// each typed as its column.
long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                    const QVector<RowDelta> &rows, const QString &condition = {}, const QVariantList &args = {});
// Sets `columns` of many rows named by several columns to each row's values
// (in RowDelta::values), rounded to each column's scale, and `alsoSet`
// ("BalanceDate = ?", its values `alsoArgs`) on every one of them alike: one
// statement for as many rows as a couple of thousand values make. A value
// bound inside the statement skips the
// digit rules of a plain column value: the caller writes one those rules
// would refuse the plain way. Returns the rows changed.
long long setRows(Connection &conn, const QString &table, const QStringList &keyColumns, const QStringList &columns,
                  const QVector<RowDelta> &rows, const QString &alsoSet = {}, const QVariantList &alsoArgs = {});

// The same for a table whose rows are told by several columns: `keys` of
// each row, one value per column of `keyColumns` (`integerKeys` naming those
// that hold numbers), in that order.
struct KeyedDelta {
    QVariantList keys;
    QVector<Decimal> values;
};
long long addToRows(Connection &conn, const QString &table, const QStringList &keyColumns,
                    const QStringList &integerKeys, const QStringList &columns, const QVector<KeyedDelta> &rows,
                    const QString &condition = {}, const QVariantList &args = {});

// Whether every value of `row` fits its column of `t` (digits before the
// point, digits past those kept exactly, text length, no NUL character: what
// the data layer would refuse), so that a row that does not can be told by its line
// before the rows are written together. An unknown table or column fits.
bool rowFitsColumns(const TableDef *t, const QVariantMap &row);
// A row that does not fit its columns of `table` fails here with the error
// its insert would meet (DbError::OutOfRange): a save checks its header so
// before it takes the counters, and is refused as the write would refuse it.
void requireRowFits(Connection &conn, const QString &table, const QVariantMap &row);

// Inserts `rows` into `table` many to a statement, rows of the same columns
// together, leaving out a column that every row of a statement leaves at its
// default; a row that does not fit its columns is written alone first, so
// that the refusal names it: `rowNo` holds its number (from 1), or the first
// of the rows written together when they fail, else the number of rows.
void insertRows(Connection &conn, const QString &table, const QVector<QVariantMap> &rows, int &rowNo);

// The same for rows given as value lists in the order of `columns` (every
// row with all of them): many to a statement, a row that does not fit its
// columns written alone first so that its refusal names it in `rowNo` (from
// 1); else `rowNo` is the number of rows.
void insertValueRows(Connection &conn, const QString &table, const QStringList &columns,
                     const QVector<QVariantList> &rows, int &rowNo);

// Asks `head` followed by an IN list of `keys` and then `tail` (e.g. an
// ORDER BY and a lock), `chunk` keys to a statement (kAllKeys: as many as a
// statement binds beside the other values on PostgreSQL, a couple of
// thousand on SQLite, whose driver prepares long lists slowly), so that the keys of a
// long document take a few statements; each result goes to `each`.
inline constexpr int kAllKeys = 0;
void queryInChunks(Connection &conn, const QString &head, const QVariantList &keys, const QString &tail,
                   const std::function<void(RecordSet &)> &each, int chunk);
// The same with `headArgs` bound ahead of each chunk's keys and `tailArgs`
// after them.
void queryInChunks(Connection &conn, const QString &head, const QVariantList &headArgs, const QVariantList &keys,
                   const QString &tail, const QVariantList &tailArgs, const std::function<void(RecordSet &)> &each,
                   int chunk);

// Asks `sql` for the codes `codes`, as many to a statement as bind beside
// `args` (bound after them), each result handed to `each`; the codes are
// distinct as codes compare. `sql` names where they go: "FROM %codes_from t
// WHERE t.MNumber %codes_match AND ..." (the code condition first, its values
// bound first). A few codes go as an IN list; more as the derived table v(k)
// of a "WITH v(k) AS (VALUES ...)" joined to the table: once PostgreSQL plans
// a prepared statement without looking at its values, it compares every row
// with every listed code one at a time (each compare folding case), where a
// join hashes them. Joined from v, SQLite looks each code up in the table's
// index, the table's column (on the left) comparing as the column does.
void queryByCodes(Connection &conn, const QString &sql, const QVariantList &codes, const QVariantList &args,
                  const std::function<void(RecordSet &)> &each);

} // namespace ly
