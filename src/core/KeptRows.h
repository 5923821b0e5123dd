#pragma once
#include "core/BillOutcome.h"
#include "core/TextInputLayout.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <optional>
#include <utility>

namespace ly {

class Connection;

// The rows a document's fields and cells keep, as their checks confirmed
// them while the operator entered the document, for the save to confirm
// again inside its own transaction: another workstation may have deleted a
// row or stopped it between the window's check and the save's write. Rows
// the program wrote (a document loaded, a source's values filled in) passed
// no check here and are not confirmed, as the window never checks them
// either.

// A header field: its layout row (the check query, the columns of code and
// name, its message), its text, the code it keeps (a field that shows a
// name) and the value of the field it is checked against, if any.
struct KeptFieldRow {
    FieldLayout field;
    QString text;
    std::optional<QString> code;
    std::optional<QString> atValue;
};

// What the cells of one grid column take, confirmed for all of them by one
// statement: the rows of `table` whose `codeColumn` holds a kept code and
// that meet `condition` (its '?' bound to `values`; empty: every row). The
// names and the condition are fixed texts of the window's code, never data.
// A cell whose row is not among them is refused with `message`; where the
// cell's check tells a row gone from one it no longer takes (a material
// stopped), `unadmittedMessage` is the second's. A rule without a table
// confirms nothing (the cells took no row of their own, as a line that a
// source fills).
struct KeptCellRule {
    QString table;
    QString codeColumn;
    QString condition;
    QVariantList values;
    QString message;
    QString unadmittedMessage;
};

// The cells of one column that keep a row a check confirmed: the line
// (from 1) and the code, with the column's key for the refusal's focus.
struct KeptColumnRows {
    QString column;
    KeptCellRule rule;
    QVector<std::pair<int, QString>> cells;
};

struct KeptRows {
    QVector<KeptFieldRow> fields;
    QVector<KeptColumnRows> columns;
    bool isEmpty() const { return fields.isEmpty() && columns.isEmpty(); }
};

// Confirms every kept row on `conn`, inside the caller's transaction and
// under the locks it took: each field by its own check with the code it
// keeps (as the window checks it), each column by its rule in one
// statement. The first row gone or no longer admitted is refused with its
// field's or column's own message, at that field or cell. On PostgreSQL the
// row a column's rule reads, and the row a field's check reads from the
// table its layout names (judge_table), are held (FOR KEY SHARE, the lock a
// line naming it takes) so that it cannot be deleted before the save commits.
BillOutcome confirmKeptRows(Connection &conn, const KeptRows &kept, const QDate &today = QDate::currentDate());

} // namespace ly
