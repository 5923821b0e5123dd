#pragma once
#include <QString>
#include <optional>

namespace ly {

class Catalog;
class Connection;
struct TableDef;

namespace lookup {

// A query that can be read by pages: one ORDER BY on one column, nothing that
// changes which rows there are (DISTINCT, GROUP BY, UNION, LIMIT).
struct PageableShape {
    QString list;  // the select list
    QString from;  // FROM ... up to ORDER BY
    QString key;   // the ORDER BY column, unqualified
};

std::optional<PageableShape> pageableShape(const QString &sql);

QString unqualified(const QString &field);

// The first word after FROM: the table or view the rows come from.
QString sourceName(const QString &from);

// The stored initials of a name field where the source keeps them: a catalog
// table with an initials column, or one of our views that shows all the
// columns of such a table.
QString storedInitialsOf(const Catalog &catalog, const QString &source, const QString &nameField);

// The catalog table whose rows a list's source shows: the table itself, or
// the one table a view shows every column of.
const TableDef *sourceTableOf(const Catalog &catalog, const QString &source);

// Whether the database holds a table (SQLite), asked once per connection:
// an account set gains its search tables only by an upgrade, which opens it
// anew.
bool sqliteTableExists(Connection &conn, const QString &name);

// Whether the FROM part joins other rows to its first table.
bool joinsIn(const QString &from);

// Whether no two rows of the list share a key: the rows of one catalog table
// (no join, which could repeat them) keyed by the column.
bool keyIsUnique(const Catalog &catalog, const QString &from, const QString &key);

} // namespace lookup
} // namespace ly
