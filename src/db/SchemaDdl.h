#pragma once
#include "Catalog.h"
#include "Dialect.h"

#include <QString>
#include <QStringList>

namespace ly {

// One index of a table as the database holds it: the declared unique keys and
// indexes, and an index on every foreign key that no other key already leads
// with (deleting a referenced row then checks its users without a scan).
struct IndexDef {
    QString name = {};
    QStringList columns = {};
    bool unique = false;
    // Over the rows whose key columns are all filled (a partial index; see
    // TableDef::filledUniques).
    bool whereFilled = false;
    bool trigram = false; // "contains": pg_trgm on PostgreSQL, an FTS5 trigram table on SQLite
    bool pieces = false;  // PostgreSQL: the column's 3-character pieces (kPiecesFunction), GIN
    bool shortText = false; // 1-2 character texts: kShortPiecesFunction (PostgreSQL), a marked trigram table (SQLite)
    QStringList include = {}; // carried beside the keys (see TableDef::indexIncludes)
};

// The DDL of one engine for catalog definitions. Only names from the catalog
// and literals the catalog checked go into the text; values of rows are bound.
//
// Constraint names carry their purpose: len_<table>_<column> for a declared
// length and rng_<table>_<column> for a numeric range (the data layer reports
// their failures as "out of range"), pk_, uq_, ix_ and fk_ for keys.
class SchemaDdl {
public:
    explicit SchemaDdl(Engine engine) : engine_(engine) {}
    Engine engine() const { return engine_; }

    // prefix_table_columns in lower case, shortened with a hash past 63 characters.
    static QString objectName(const QString &prefix, const QString &table, const QStringList &columns = {});

    // Statements a database needs before any table (PostgreSQL: the citext extension).
    QStringList preamble() const;

    QString columnType(const ColumnDef &c) const;
    // A `generated` column takes its number from the engine when an insert
    // leaves it out. PostgreSQL: an identity whose sequence (this name) the
    // table, and so the owner role, owns; the workstations need no right on
    // it to insert, and get none, so none can set it back. SQLite: the row
    // id, which an INTEGER column that is the whole primary key stands for:
    // one above the highest row, or an unused number once the highest is at
    // the top of the range.
    static QString sequenceName(const TableDef &t, const ColumnDef &c);
    // PostgreSQL: makes an existing column generated; its sequence still
    // starts at 1 (the upgrade sets it above the rows).
    QString addIdentity(const TableDef &t, const ColumnDef &c) const;
    // "Name TYPE [NOT NULL] [DEFAULT x] [CONSTRAINT len_/rng_ CHECK (...)]"
    QString columnSql(const TableDef &t, const ColumnDef &c) const;

    QString createTable(const TableDef &t) const;
    QVector<IndexDef> indexes(const TableDef &t) const;
    QString createIndex(const TableDef &t, const IndexDef &ix) const; // IF NOT EXISTS
    // The rows a "where not empty" key holds among: "A <> '' AND B <> ''".
    static QString filledCondition(const QStringList &columns);
    // Every statement that makes an index and fills it for the rows present.
    // On SQLite a trigram index is an FTS5 table over the column (named as the
    // index) that triggers keep in step with every write of the table.
    QStringList indexStatements(const TableDef &t, const IndexDef &ix) const;
    // The FTS5 table that finds what contains a text of `column` (SQLite), or "".
    static QString trigramTable(const TableDef &t, const QString &column);
    // The function giving every distinct 3-character piece of a text
    // (PostgreSQL), which a `pieces (Column)` index holds: pg_trgm skips the
    // characters a C-typed database does not count as letters, Chinese among
    // them. Ask with `ly_pieces3(Column) && ARRAY[...]`.
    static constexpr const char *kPiecesFunction = "ly_pieces3";
    // Trigram indexes hold nothing shorter than three characters. A
    // `shorttext (Column)` line makes a text of one or two characters an index
    // question: on PostgreSQL a GIN index of every 1- and 2-character piece
    // (ask `ly_pieces2(Column) @> ARRAY[text]`); on SQLite a contentless FTS5
    // trigram table over each value followed by kShortTextEnd, so that every
    // piece of one or two characters begins a trigram: the rows are those
    // holding a term that begins with the text (read through fts5vocab).
    static constexpr const char *kShortPiecesFunction = "ly_pieces2";
    static constexpr const char *kShortTextEnd = "char(1, 1)";
    // The SQLite table of a `shorttext` line (empty: none).
    static QString shortTextTable(const TableDef &t, const QString &column);
    // The statements that make a table from nothing: the table and its indexes.
    QStringList createTableWithIndexes(const TableDef &t) const;

    // A column added to an existing table. On SQLite a single-column reference
    // rides on the column; PostgreSQL adds foreign keys by addForeignKey.
    QString addColumn(const TableDef &t, const ColumnDef &c) const;
    QString foreignKeyName(const TableDef &t, const ForeignKeyDef &fk) const;
    QString addForeignKey(const TableDef &t, const ForeignKeyDef &fk) const;

    QString createView(const ViewDef &v) const;
    // Drops these views (names from the catalog) and nothing else: a view of
    // someone else's built on one of them makes PostgreSQL refuse.
    QStringList dropViews(const QStringList &names) const;

    // INSERT of one installation row that leaves an existing row with the same
    // primary key alone; the values are bound in the order of `columns`.
    QString insertIfMissing(const TableDef &t, const QStringList &columns) const;

    // Everything a fresh database needs, in order (tables, indexes, views).
    QStringList createAll(const Catalog &cat) const;

private:
    Engine engine_;
};

} // namespace ly
