/*
 * Describes a database's structure as sorted text lines and compares two such descriptions.
 * schemaShape asks the catalog of whichever engine the connection uses, and every query goes
 * through one helper that turns each result row into a line. shapeDifference relies on that
 * sorting. Lines are comparable only between databases of the same engine, since the two branches
 * label and spell things differently.
 */
#pragma once
#include "db/Connection.h"

#include <QStringList>
#include <algorithm>

// What a database holds besides its rows, one line per object, sorted: its
// tables, their columns (type, NOT NULL, default), keys and checks, indexes
// (their columns and kind), views, triggers, sequences and functions, as
// the engine's own catalog tells them. Two databases of one shape give the
// same lines.
inline QStringList schemaShape(ly::Connection &c)
{
    QStringList out;
    // Turns each row of `sql` into one line: `kind`, then the first `columns` fields, joined by
    // spaces. The count must match the SELECT list, or trailing fields go unreported.
    const auto add = [&](const QString &sql, const QString &kind, int columns) {
        const ly::RecordSet rs = c.query(sql);
        for (int row = 0; row < rs.recordCount(); ++row) {
            QStringList parts{kind};
            for (int i = 0; i < columns; ++i)
                parts << rs.text(row, i).trimmed();
            out << parts.join(u' ');
        }
    };
    if (c.engine() == ly::Engine::PostgreSQL) {
        // A subquery put in for %1, so that the server's own catalog schemas stay out of the
        // lines.
        const QString ours = QStringLiteral("(SELECT oid FROM pg_namespace WHERE nspname IN ('public', 'ly_login'))");
        add(QStringLiteral("SELECT n.nspname || '.' || c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON "
                           "n.oid = c.relnamespace WHERE c.relnamespace IN %1 AND c.relkind IN ('r', 'p', 'v', 'm', 'S')")
                .arg(ours),
            QStringLiteral("relation"), 2);
        // System columns have numbers below 1, and a dropped column keeps a row in pg_attribute;
        // without these filters a database that once dropped a column would differ from one that
        // never had it. The LEFT JOIN keeps columns without a default. Position is not listed, so
        // column order makes no difference.
        add(QStringLiteral("SELECT c.relname || '.' || a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                           "a.attidentity, COALESCE(pg_get_expr(d.adbin, d.adrelid), '') FROM pg_attribute a "
                           "JOIN pg_class c ON c.oid = a.attrelid LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND "
                           "d.adnum = a.attnum WHERE c.relnamespace IN %1 AND c.relkind IN ('r', 'p', 'v') AND a.attnum > 0 "
                           "AND NOT a.attisdropped")
                .arg(ours),
            QStringLiteral("column"), 5);
        add(QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname IN ('public', "
                           "'ly_login')"),
            QStringLiteral("index"), 3);
        // The regclass cast gives a table's name instead of its oid, which differs between
        // databases. It adds the schema only for tables outside the search path, so both
        // connections need the same search path.
        add(QStringLiteral("SELECT CAST(conrelid AS regclass), conname, pg_get_constraintdef(oid), convalidated FROM "
                           "pg_constraint WHERE connamespace IN %1")
                .arg(ours),
            QStringLiteral("constraint"), 4);
        // Internal triggers are those the server makes itself to enforce constraints such as
        // foreign keys.
        add(QStringLiteral("SELECT CAST(tgrelid AS regclass), tgname FROM pg_trigger WHERE NOT tgisinternal"),
            QStringLiteral("trigger"), 2);
        add(QStringLiteral("SELECT proname, pg_get_function_identity_arguments(oid) FROM pg_proc WHERE pronamespace IN %1")
                .arg(ours),
            QStringLiteral("function"), 2);
    } else {
        // SQLite compares names without regard to case, hence lower(). The filter drops its
        // internal tables and automatic indexes.
        add(QStringLiteral("SELECT type, lower(name), lower(tbl_name) FROM sqlite_master WHERE name NOT LIKE 'sqlite%'"),
            QStringLiteral("object"), 3);
        // pk is the column's place in the primary key, 0 outside it: a key (a, b) gives a 1 and b
        // 2.
        add(QStringLiteral("SELECT lower(m.name) || '.' || lower(p.name), p.type, p.\"notnull\", "
                           "COALESCE(p.dflt_value, ''), p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type = 'table'"),
            QStringLiteral("column"), 5);
        // origin tells a CREATE INDEX from an index behind a UNIQUE or PRIMARY KEY constraint. The
        // inner ORDER BY feeds the columns in index order, since (a, b) and (b, a) are different
        // indexes.
        add(QStringLiteral("SELECT lower(m.name), lower(l.name), l.\"unique\", l.origin, l.partial, "
                           "(SELECT group_concat(lower(i.name), ',') FROM (SELECT name FROM pragma_index_info(l.name) "
                           "ORDER BY seqno) i) FROM sqlite_master m, pragma_index_list(m.name) l WHERE m.type = 'table'"),
            QStringLiteral("index"), 6);
        // A key by its columns: its number is its place in the table's text.
        add(QStringLiteral("SELECT lower(m.name), (SELECT group_concat(lower(g.\"from\"), ',') FROM "
                           "pragma_foreign_key_list(m.name) g WHERE g.id = f.id), lower(f.\"table\"), "
                           "(SELECT group_concat(lower(g.\"to\"), ',') FROM pragma_foreign_key_list(m.name) g "
                           "WHERE g.id = f.id) FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                           "WHERE m.type = 'table' AND f.seq = 0"),
            QStringLiteral("foreign key"), 4);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The lines of `a` that `b` lacks, each marked, and those of `b` that `a` lacks.
inline QStringList shapeDifference(const QStringList &a, const QStringList &b, const QString &aName, const QString &bName)
{
    // Both lists must be sorted, as binary_search needs. With a = {x, y} and b = {y, z}, named A
    // and B, the result is "only A: x", "only B: z"; equal shapes give an empty list.
    QStringList out;
    for (const QString &line : a)
        if (!std::binary_search(b.cbegin(), b.cend(), line))
            out << QStringLiteral("only %1: %2").arg(aName, line);
    for (const QString &line : b)
        if (!std::binary_search(a.cbegin(), a.cend(), line))
            out << QStringLiteral("only %1: %2").arg(bName, line);
    return out;
}
