/*
 * Turns catalog definitions into the SQL text of one engine; nothing here runs a statement.
 * createAll strings the parts together: the preamble, then for each table its CREATE TABLE and the
 * statements for what indexes() derives, then the views. The order is part of the result, since
 * later statements use the extensions, functions and tables of earlier ones. Constraint and index
 * names come from objectName, so a fresh table, an upgrade and a lookup by column arrive at the
 * same name.
 */
#include "SchemaDdl.h"

#include <QCryptographicHash>

namespace ly {

namespace {
constexpr int kMaxIdentifier = 63;

QString joined(const QStringList &cols)
{
    return cols.join(QStringLiteral(", "));
}

// Tells whether an index on `key` serves a lookup by `cols`, which must be its first columns in
// the same order: (A, B) leads with (A) and (a, B), not with (B) or (B, A).
bool leadsWith(const QStringList &key, const QStringList &cols)
{
    if (key.size() < cols.size())
        return false;
    for (int i = 0; i < cols.size(); ++i)
        if (key.at(i).compare(cols.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}
} // namespace

QString SchemaDdl::objectName(const QString &prefix, const QString &table, const QStringList &columns)
{
    QString name = prefix + u'_' + table;
    for (const QString &c : columns)
        name += u'_' + c;
    name = name.toLower();
    if (name.size() <= kMaxIdentifier)
        return name;
    // PostgreSQL would cut the name silently and two long names could meet;
    // a hash of the whole name keeps them apart and keeps the prefix readable.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    // 54 characters of the name, '_' and 8 hex digits make exactly 63.
    return name.left(kMaxIdentifier - 9) + u'_' + hash;
}

QStringList SchemaDdl::preamble() const
{
    // The extensions must exist before the columns and indexes that use them, and PostgreSQL takes
    // only IMMUTABLE functions in an index expression. For 'abcd' the first function gives abc and
    // bcd; under three characters the series is empty, array_agg gives null and COALESCE makes it
    // an empty array. For 'abc' the second gives a, ab, b, bc and c: at the last character both
    // substr calls return c, and DISTINCT merges them.
    if (engine_ == Engine::PostgreSQL)
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
                QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
                QStringLiteral("CREATE OR REPLACE FUNCTION %1(t text) RETURNS text[] LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                               "AS $ly$ SELECT COALESCE(array_agg(DISTINCT substr(t, i, 3)), '{}') "
                               "FROM generate_series(1, char_length(t) - 2) AS i $ly$")
                    .arg(QLatin1String(kPiecesFunction)),
                QStringLiteral("CREATE OR REPLACE FUNCTION %1(t text) RETURNS text[] LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE "
                               "AS $ly$ SELECT COALESCE(array_agg(DISTINCT p), '{}') "
                               "FROM generate_series(1, char_length(t)) AS i, "
                               "LATERAL (VALUES (substr(t, i, 1)), (substr(t, i, 2))) AS v(p) $ly$")
                    .arg(QLatin1String(kShortPiecesFunction))};
    return {};
}

QString SchemaDdl::columnType(const ColumnDef &c) const
{
    const bool pg = engine_ == Engine::PostgreSQL;
    switch (c.kind) {
    // SQLite makes a sole primary key column an alias of the rowid only when its type reads
    // exactly INTEGER.
    case ColKind::Id:
        return pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
    case ColKind::Int:
        return pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    // Codes compare without case on both engines, so a unique key takes 'ab1' and 'AB1' as the
    // same; NOCASE folds ASCII letters only.
    case ColKind::Code:
        return pg ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE");
    case ColKind::Name:
    case ColKind::Text:
        return pg ? QStringLiteral("varchar(%1)").arg(c.length) : QStringLiteral("TEXT");
    case ColKind::Memo:
        return pg ? QStringLiteral("text") : QStringLiteral("TEXT");
    case ColKind::Amount:
    case ColKind::Quantity:
    case ColKind::Price:
    case ColKind::Rate:
    case ColKind::Decimal:
        return pg ? QStringLiteral("numeric(%1,%2)").arg(c.precision).arg(c.scale) : QStringLiteral("NUMERIC");
    case ColKind::Date:
        return pg ? QStringLiteral("date") : QStringLiteral("TEXT");
    case ColKind::DateTime:
        return pg ? QStringLiteral("timestamp(0)") : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString SchemaDdl::columnSql(const TableDef &t, const ColumnDef &c) const
{
    const bool pg = engine_ == Engine::PostgreSQL;
    QString sql = c.name + u' ' + columnType(c);
    if (!c.nullable)
        sql += QStringLiteral(" NOT NULL");
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + c.defaultSql;

    // SQLite stores any value in any column: the checks make it refuse what
    // PostgreSQL's types refuse, under names the data layer recognises.
    QString check;
    QString prefix;
    // varchar(n) enforces its length itself, but citext takes none, so on PostgreSQL a Code column
    // still needs the check.
    if (c.length > 0 && (!pg || c.kind == ColKind::Code)) {
        prefix = QStringLiteral("len");
        check = QStringLiteral("%1(%2) <= %3")
                    .arg(pg ? QStringLiteral("char_length") : QStringLiteral("length"), c.name)
                    .arg(c.length);
    } else if (!pg && c.isDecimal()) {
        // The digits before the point set the limit: precision 12 and scale 2 leave 10, so the
        // check is abs(x) < 1e10. The number of decimals is not checked.
        prefix = QStringLiteral("rng");
        check = QStringLiteral("abs(%1) < 1e%2").arg(c.name).arg(c.precision - c.scale);
    } else if (!pg && c.kind == ColKind::Int) {
        prefix = QStringLiteral("rng");
        check = QStringLiteral("%1 BETWEEN -2147483648 AND 2147483647").arg(c.name);
    }
    if (!check.isEmpty())
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2)").arg(objectName(prefix, t.name, {c.name}), check);
    return sql;
}

// The name holds the table and its own columns, not the referenced table, so two foreign keys on
// the same columns would share one name.
QString SchemaDdl::foreignKeyName(const TableDef &t, const ForeignKeyDef &fk) const
{
    return objectName(QStringLiteral("fk"), t.name, fk.columns);
}

// Foreign keys are part of the CREATE TABLE, so on PostgreSQL a referenced table must already
// exist, and createAll relies on the catalog listing it first. On SQLite the unique keys are left
// to createTableWithIndexes, which adds them as unique indexes; SQLite looks for the referenced
// key only when rows are written.
QString SchemaDdl::createTable(const TableDef &t) const
{
    QStringList parts;
    for (const ColumnDef &c : t.columns)
        parts << columnSql(t, c);
    parts << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)").arg(objectName(QStringLiteral("pk"), t.name), joined(t.primaryKey));
    if (engine_ == Engine::PostgreSQL) {
        // PostgreSQL wants a referenced unique key to exist when the foreign key
        // is made, which matters for a table that refers to itself.
        for (const QStringList &u : t.uniques)
            parts << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)").arg(objectName(QStringLiteral("uq"), t.name, u), joined(u));
    }
    // No ON DELETE / ON UPDATE: a referenced row is never removed behind its users.
    for (const ForeignKeyDef &fk : t.foreignKeys)
        parts << QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                     .arg(foreignKeyName(t, fk), joined(fk.columns), fk.refTable, joined(fk.refColumns));
    QString sql = QStringLiteral("CREATE TABLE %1 (\n    %2\n)").arg(t.name, parts.join(QStringLiteral(",\n    ")));
    if (engine_ == Engine::PostgreSQL && t.fillFactor > 0)
        sql += QStringLiteral(" WITH (fillfactor = %1)").arg(t.fillFactor);
    return sql;
}

// Declared keys come first so that the foreign key step sees what is already covered, and text
// indexes last so that they never count as cover. Unique keys are listed for PostgreSQL too,
// although the table's constraints make them there, because they can cover a foreign key.
QVector<IndexDef> SchemaDdl::indexes(const TableDef &t) const
{
    QVector<IndexDef> out;
    for (const QStringList &u : t.uniques)
        out << IndexDef{objectName(QStringLiteral("uq"), t.name, u), u, true};
    for (qsizetype i = 0; i < t.indexes.size(); ++i) {
        const QStringList &ix = t.indexes.at(i);
        // Included columns enter the name, so an index on A and one on A that carries B stay
        // apart: ix_t_a and ix_t_a_b.
        const QStringList include = t.indexIncludes.value(i);
        IndexDef def{objectName(QStringLiteral("ix"), t.name, ix + include), ix};
        def.include = include;
        out << def;
    }
    for (const ForeignKeyDef &fk : t.foreignKeys) {
        bool covered = leadsWith(t.primaryKey, fk.columns);
        // `out` grows as foreign keys are handled, so a second one on the same columns finds the
        // first one's index. Included columns do not count as cover.
        for (const IndexDef &ix : std::as_const(out))
            covered = covered || leadsWith(ix.columns, fk.columns);
        if (!covered)
            out << IndexDef{objectName(QStringLiteral("ix"), t.name, fk.columns), fk.columns, false};
    }
    for (const QString &c : t.trigrams)
        out << IndexDef{objectName(QStringLiteral("tg"), t.name, {c}), {c}, false, true};
    // SQLite's trigram table already answers which rows hold a piece.
    if (engine_ == Engine::PostgreSQL)
        for (const QString &c : t.pieces)
            out << IndexDef{objectName(QStringLiteral("pc"), t.name, {c}), {c}, false, false, true};
    for (const QString &c : t.shortTexts)
        out << IndexDef{objectName(QStringLiteral("st"), t.name, {c}), {c}, false, false, false, true};
    return out;
}

// Gives the name indexes() gives for the same column without asking the engine; on PostgreSQL that
// name belongs to a GIN index, not a table.
QString SchemaDdl::shortTextTable(const TableDef &t, const QString &column)
{
    for (const QString &c : t.shortTexts)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return objectName(QStringLiteral("st"), t.name, {c});
    return {};
}

QString SchemaDdl::trigramTable(const TableDef &t, const QString &column)
{
    for (const QString &c : t.trigrams)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return objectName(QStringLiteral("tg"), t.name, {c});
    return {};
}

// An FTS5 index on SQLite takes five statements: the virtual table, three triggers and a fill for
// the rows already there. Any other index is the single statement of createIndex.
QStringList SchemaDdl::indexStatements(const TableDef &t, const IndexDef &ix) const
{
    if (ix.shortText && engine_ == Engine::SQLite) {
        // Contentless: the table keeps only trigrams of the marked values; a
        // row leaves it by the values it went in with.
        const QString col = ix.columns.value(0);
        const QString fts = ix.name;
        // 'AB' alone holds no trigram; with the two end marks it gives one that starts with AB and
        // one that starts with B. A contentless table cannot look up the old text, so each
        // 'delete' must repeat the old value with the same marks, or stray terms stay in the
        // index.
        const QString end = QLatin1String(kShortTextEnd);
        return {
            createIndex(t, ix),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN "
                           "INSERT INTO %1 (rowid, %3) VALUES (new.rowid, new.%3 || %4); END")
                .arg(fts, t.name, col, end),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN "
                           "INSERT INTO %1 (%1, rowid, %3) VALUES ('delete', old.rowid, old.%3 || %4); END")
                .arg(fts, t.name, col, end),
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %3 ON %2 BEGIN "
                           "INSERT INTO %1 (%1, rowid, %3) VALUES ('delete', old.rowid, old.%3 || %4); "
                           "INSERT INTO %1 (rowid, %3) VALUES (new.rowid, new.%3 || %4); END")
                .arg(fts, t.name, col, end),
            QStringLiteral("INSERT INTO %1 (rowid, %3) SELECT rowid, %3 || %4 FROM %2 WHERE %3 IS NOT NULL")
                .arg(fts, t.name, col, end),
        };
    }
    if (!ix.trigram || engine_ == Engine::PostgreSQL)
        return {createIndex(t, ix)};
    // External content: the FTS table keeps only its index and reads the text
    // from the table by rowid. Case-sensitive, as the lookup compares.
    const QString col = ix.columns.value(0);
    const QString fts = ix.name;
    // An AFTER trigger runs when the table has already changed, so 'delete' is handed the old text
    // instead of reading it from there. 'rebuild' discards the index and reads the whole table
    // again.
    return {
        createIndex(t, ix),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ai AFTER INSERT ON %2 BEGIN "
                       "INSERT INTO %1 (rowid, %3) VALUES (new.rowid, new.%3); END")
            .arg(fts, t.name, col),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_ad AFTER DELETE ON %2 BEGIN "
                       "INSERT INTO %1 (%1, rowid, %3) VALUES ('delete', old.rowid, old.%3); END")
            .arg(fts, t.name, col),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_au AFTER UPDATE OF %3 ON %2 BEGIN "
                       "INSERT INTO %1 (%1, rowid, %3) VALUES ('delete', old.rowid, old.%3); "
                       "INSERT INTO %1 (rowid, %3) VALUES (new.rowid, new.%3); END")
            .arg(fts, t.name, col),
        QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(fts),
    };
}

// Both SQLite forms are tested first, so past them the three text flags mean PostgreSQL GIN
// indexes. The text forms use only the first column.
QString SchemaDdl::createIndex(const TableDef &t, const IndexDef &ix) const
{
    if (ix.trigram && engine_ == Engine::SQLite)
        return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5 (%3, content = '%2', content_rowid = 'rowid', "
                              "tokenize = 'trigram case_sensitive 1')")
            .arg(ix.name, t.name, ix.columns.value(0));
    if (ix.shortText && engine_ == Engine::SQLite)
        return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5 (%2, content = '', "
                              "tokenize = 'trigram case_sensitive 1')")
            .arg(ix.name, ix.columns.value(0));
    if (ix.shortText)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (%3(%4)) WITH (fastupdate = off)")
            .arg(ix.name, t.name, QLatin1String(kShortPiecesFunction), ix.columns.value(0));
    // Written straight into the index: a pending list of new rows would be
    // read through by every question until a vacuum merges it.
    if (ix.pieces)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (%3(%4)) WITH (fastupdate = off)")
            .arg(ix.name, t.name, QLatin1String(kPiecesFunction), ix.columns.value(0));
    if (ix.trigram)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 USING gin (%3 gin_trgm_ops)")
            .arg(ix.name, t.name, ix.columns.value(0));
    // A key on A that carries B becomes (A) INCLUDE (B) here; SQLite has no INCLUDE and gets (A,
    // B) below.
    if (!ix.include.isEmpty() && engine_ == Engine::PostgreSQL)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) INCLUDE (%4)")
            .arg(ix.name, t.name, joined(ix.columns), joined(ix.include));
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), ix.name, t.name, joined(ix.columns + ix.include));
}

QStringList SchemaDdl::createTableWithIndexes(const TableDef &t) const
{
    QStringList out{createTable(t)};
    for (const IndexDef &ix : indexes(t)) {
        if (ix.unique && engine_ == Engine::PostgreSQL)
            continue; // made with the table as a constraint
        out << indexStatements(t, ix);
    }
    return out;
}

QString SchemaDdl::addColumn(const TableDef &t, const ColumnDef &c) const
{
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, columnSql(t, c));
    // The reference has to come with the column, since SQLite cannot add this foreign key
    // afterwards. The name equals what foreignKeyName gives for a single-column key.
    if (engine_ == Engine::SQLite && !c.refTable.isEmpty())
        sql += QStringLiteral(" CONSTRAINT %1 REFERENCES %2 (%3)")
                   .arg(objectName(QStringLiteral("fk"), t.name, {c.name}), c.refTable, c.refColumn);
    return sql;
}

QString SchemaDdl::addForeignKey(const TableDef &t, const ForeignKeyDef &fk) const
{
    return QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
        .arg(t.name, foreignKeyName(t, fk), joined(fk.columns), fk.refTable, joined(fk.refColumns));
}

// One arg call inserts both texts without scanning them again, so a %1 inside the view's SQL stays
// as written. CREATE VIEW fails on an existing view, which has to be dropped first.
QString SchemaDdl::createView(const ViewDef &v) const
{
    return QStringLiteral("CREATE VIEW %1 AS\n%2")
        .arg(v.name, engine_ == Engine::PostgreSQL ? v.postgresql : v.sqlite);
}

QStringList SchemaDdl::dropViews(const QStringList &names) const
{
    // Without names the PostgreSQL form would be a DROP VIEW with no target, a syntax error.
    if (names.isEmpty())
        return {};
    // PostgreSQL: one statement, so views built on each other go together
    // without CASCADE (which would take other views along).
    if (engine_ == Engine::PostgreSQL)
        return {QStringLiteral("DROP VIEW IF EXISTS %1").arg(joined(names))};
    QStringList out;
    for (const QString &n : names)
        out << QStringLiteral("DROP VIEW IF EXISTS %1").arg(n);
    return out;
}

// Only a clash on the primary key is passed over; one on another unique key still fails the
// insert.
QString SchemaDdl::insertIfMissing(const TableDef &t, const QStringList &columns) const
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT (%4) DO NOTHING")
        .arg(t.name, joined(columns), Dialect::inList(int(columns.size())), joined(t.primaryKey));
}

// PostgreSQL resolves a view's names when it is created, so views follow the tables, and a view
// built on another must come after it in the catalog.
QStringList SchemaDdl::createAll(const Catalog &cat) const
{
    QStringList out = preamble();
    for (const TableDef &t : cat.tables())
        out << createTableWithIndexes(t);
    for (const ViewDef &v : cat.views())
        out << createView(v);
    return out;
}

} // namespace ly
