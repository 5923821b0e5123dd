#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <QHash>

namespace ly {

// What the code knows about the tables it works on, read from the declarative
// table files under schema/. The same definitions generate the DDL of both
// engines, and the data layer checks table and column names against them.
enum class ColKind {
    Id,        // 64-bit integer record id
    Int,       // 32-bit integer (counters, flags, levels)
    Code,      // code: trimmed on write, compared without regard to ASCII case
    Name,      // short text (names, captions)
    Text,      // other bounded text
    Memo,      // unbounded text
    Amount,    // money
    Quantity,  // quantities
    Price,     // unit prices
    Rate,      // rates, percentages, exchange rates, conversion factors
    Decimal,   // explicit decimal(p,s)
    Date,      // calendar date (ISO text on SQLite)
    DateTime,  // date and time (ISO text on SQLite)
};

struct ColumnDef {
    QString name;
    ColKind kind = ColKind::Text;
    int length = 0;     // texts and codes
    int precision = 0;  // decimals: total digits
    int scale = 0;      // decimals: digits after the point
    bool nullable = false;
    QString defaultSql; // engine-neutral default literal, empty for none
    QString refTable;   // single-column reference, empty for none
    QString refColumn;
    QString initialsOf; // a name column whose pinyin initials this one keeps; empty for none
    // The engine numbers a row whose insert leaves the column out (an id that
    // is the whole primary key): no MAX+1, and no number a workstation can
    // hold back by writing a row of its own.
    bool generated = false;

    bool isDecimal() const {
        return kind == ColKind::Amount || kind == ColKind::Quantity || kind == ColKind::Price ||
               kind == ColKind::Rate || kind == ColKind::Decimal;
    }
    bool isText() const {
        return kind == ColKind::Code || kind == ColKind::Name || kind == ColKind::Text ||
               kind == ColKind::Memo;
    }
};

struct ForeignKeyDef {
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

// One right of the workstations' shared login on a table (PostgreSQL; on
// SQLite the user owns the file). An empty column list is the whole table.
struct TableGrant {
    QString privilege;   // SELECT, INSERT, UPDATE or DELETE
    QStringList columns; // SELECT, INSERT and UPDATE may be limited to these
};

// The RowVer a versioned table's row is inserted with (its column's
// default), so that a save which inserts a header knows its version.
inline constexpr long long kInsertedRowVersion = 0;

struct TableDef {
    QString name;            // as declared (case kept for DDL and messages)
    QString caption;         // what the table holds, for people
    QVector<ColumnDef> columns;
    QStringList primaryKey;
    QVector<QStringList> uniques;
    // Unique keys that hold among the rows whose key columns are all filled
    // ("unique (A) where not empty"): a text left empty is none. A partial
    // index on both engines; no reference may name one.
    QVector<QStringList> filledUniques;
    QVector<QStringList> indexes;
    // Per index: columns it carries beside its keys, so that a walk along it
    // reads no rows (PostgreSQL INCLUDE; on SQLite further key columns).
    QVector<QStringList> indexIncludes;
    QStringList trigrams;    // columns searched for any part of their text (PostgreSQL: pg_trgm)
    QStringList pieces;      // columns asked which rows hold one of some 3-character pieces (PostgreSQL)
    QStringList shortTexts;  // columns asked which rows contain a text of 1 or 2 characters
    QVector<ForeignKeyDef> foreignKeys; // includes the single-column refs
    bool versioned = false;  // carries RowVer for optimistic updates
    // Percent of a page filled on insert (PostgreSQL), 0 = the engine's own.
    // Room left on the page lets a running total's update stay there and
    // write no index entry.
    int fillFactor = 0;
    // What the workstations may do with the table: its `access` line, else
    // all of SELECT, INSERT, UPDATE and DELETE (a business table).
    QVector<TableGrant> access;

    const ColumnDef *column(QStringView name) const; // case-insensitive
    // The column that keeps the initials of `source`, or nullptr.
    const ColumnDef *initialsOf(QStringView source) const;
};

struct ViewDef {
    QString name;
    QString sqlite;     // body for SQLite (the common body when no variant exists)
    QString postgresql; // body for PostgreSQL
};

struct RowsDef {
    QString table;
    QStringList columns;
    QVector<QStringList> rows; // values as text; "\N" in the file stands for NULL
};

class Catalog {
public:
    // The schema of an account set and of the master database, parsed once
    // from the compiled-in schema resources.
    static const Catalog &accountSet();
    static const Catalog &master();

    // Parses a schema folder (resource path or directory); throws std::runtime_error
    // naming the file and line on a malformed definition.
    static Catalog load(const QString &root);

    // The folder's name: "account" or "master" (a database records which one it holds).
    QString name() const { return name_; }
    // The folder it was read from (resource path or directory).
    QString root() const { return root_; }
    int version() const { return version_; }
    QByteArray fingerprint() const { return fingerprint_; } // changes with any schema file

    const TableDef *table(QStringView name) const;          // case-insensitive
    const QVector<TableDef> &tables() const { return tables_; } // in dependency order
    const QVector<ViewDef> &views() const { return views_; }    // in dependency order
    const QVector<RowsDef> &rows() const { return rows_; }
    const ViewDef *view(QStringView name) const;             // case-insensitive

    // True for words one of the engines refuses as a bare table or column name.
    static bool isReservedWord(QStringView word);

private:
    friend class CatalogLoader;
    QString root_;
    QString name_;
    int version_ = 0;
    QByteArray fingerprint_;
    QVector<TableDef> tables_;
    QHash<QString, int> index_; // lower-case name -> position
    QVector<ViewDef> views_;
    QVector<RowsDef> rows_;
};

} // namespace ly
