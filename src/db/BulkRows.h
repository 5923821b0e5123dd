#pragma once
#include <QString>
#include <QVariantList>

namespace ly {

class Connection;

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
long long executeRows(Connection &conn, const QString &head, const QVariantList &headValues, const QString &row,
                      int width, const QVariantList &values, const QString &tail);

} // namespace ly
