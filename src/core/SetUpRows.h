#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <stdexcept>

namespace ly {

class RecordSet;

// A row a window's set-up needs is not on file: its design (xt_BillDesign),
// a row of a grid layout (Xt_Grid: the grid-wide row or a column's) or of a
// field group (Xt_text_input), a page setup, a drop-down list's item, a
// lookup's definition. Met while the set-up is read, the window is left
// blank and the operator is told kWindowSetUpIncomplete; `what()` names the
// table, the code and the row, for the log.
class SetUpRowMissing : public std::runtime_error {
public:
    explicit SetUpRowMissing(const QString &what);
};

// Throws SetUpRowMissing naming `table` and `code` unless `present`.
void requireSetUpRows(bool present, const QString &table, const QString &code);

// A table windows are built from: each row belongs to the layout its code
// columns name (a print layout's code and its variant) and stands in it
// under its key (a column's ColIndex, a field's text_index); a table
// without a key column holds one row a code.
struct SetUpTable {
    QString table;
    QStringList codeColumns;
    QString keyColumn;
};

// Every table of the installation a window's set-up is read from.
const QVector<SetUpTable> &setUpTables();
const SetUpTable *findSetUpTable(const QString &table);

// The keys of the rows the installation puts on file for the layout `code`
// (the values of the table's code columns) of `table`, in the file's order;
// empty for a layout the installation has no rows of (one a user or a test
// made), and "" a row of a table without a key column.
QStringList installedSetUpKeys(const QString &table, const QStringList &code);

// A layout read whole: every row the installation puts on file for `code`
// of `table` is among `keysRead` (the key column's values of the rows read;
// for a table without a key column one "" per row read), compared as the
// column compares them. Throws SetUpRowMissing naming the first one that is
// not. A layout the installation has no rows of is whole when any row of it
// was read.
void requireWholeSetUp(const QString &table, const QStringList &code, const QStringList &keysRead);
inline void requireWholeSetUp(const QString &table, const QString &code, const QStringList &keysRead)
{
    requireWholeSetUp(table, QStringList{code}, keysRead);
}
// The same for the rows a statement read (their key column among its columns).
void requireWholeSetUp(const QString &table, const QStringList &code, const RecordSet &rowsRead);
inline void requireWholeSetUp(const QString &table, const QString &code, const RecordSet &rowsRead)
{
    requireWholeSetUp(table, QStringList{code}, rowsRead);
}

// What the operator reads when a row of a window's set-up is missing: the
// window cannot be set up until the installation's rows are put back.
inline const QString kWindowSetUpIncomplete = QStringLiteral("窗口设置不完整,请与管理员联系!");

} // namespace ly
