// What a database holds, as an upgrade finds it before it changes anything.
#include "UpgradeState.h"

#include "Connection.h"

#include <QRegularExpression>

namespace ly {

namespace {
// The length in "... <= N)" of a len_ check as the engine prints it back.
int checkedLength(const QString &definition)
{
    // Takes the first "<=" that digits follow, with or without spaces between: "CHECK
    // ((length(code) <= 40))" gives 40.
    static const QRegularExpression re(QStringLiteral("<=\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(definition);
    // A check in which no such bound is found still gets its entry in lengthChecks, with -1 as the
    // length, so a lookup can tell "there, but unreadable" from "not there".
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Collects one field of all rows as a set, so row order is lost and names that differ only in case
// become one entry.
QSet<QString> lowerSet(const RecordSet &rs, const QString &field)
{
    QSet<QString> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out.insert(RecordSet::variantText(rs.at(i, field)).toLower());
    return out;
}
} // namespace

// The order of the columns counts, the case does not: {"A", "B"} and "Ref" give "a,b>ref". The
// referenced columns are no part of it, so two keys that differ only in those have the same
// signature.
QString fkSignature(const QStringList &cols, const QString &refTable)
{
    return cols.join(u',').toLower() + u'>' + refTable.toLower();
}

// Each engine has its own half, and the PostgreSQL half returns before the SQLite one begins.
// Fields that a half does not fill stay empty: foreignKeys and tableSql under PostgreSQL;
// foreignKeyNames, varcharLengths, lengthChecks and identities under SQLite. An empty field is
// therefore no proof that the database has nothing of the kind.
DbState readState(Connection &c)
{
    DbState s;
    if (c.engine() == Engine::PostgreSQL) {
        // Qualified to the last operator: these run before the upgrade has
        // seen what the public schema holds (see refuseForeignObjects).
        s.tables = lowerSet(c.query(QStringLiteral(
                                "SELECT c.relname AS name FROM pg_catalog.pg_class c "
                                "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                                "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
                                "AND c.relkind OPERATOR(pg_catalog.=) ANY (CAST('{r,p}' AS pg_catalog.\"char\"[]))")),
                            QStringLiteral("name"));
        // Plain and materialized views together ('v' and 'm'), in the spelling of the catalog,
        // unlike the lowered names elsewhere.
        const RecordSet views = c.query(QStringLiteral(
            "SELECT c.relname AS name FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
            "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
            "AND c.relkind OPERATOR(pg_catalog.=) ANY (CAST('{v,m}' AS pg_catalog.\"char\"[]))"));
        for (int i = 0; i < views.recordCount(); ++i)
            s.views << RecordSet::variantText(views.at(i, u"name"));
        // attnotnull, and an identity column where attidentity is set.
        const RecordSet cols = c.query(QStringLiteral(
            "SELECT c.relname AS table_name, a.attname AS column_name, a.attnotnull AS not_null, "
            "a.attidentity OPERATOR(pg_catalog.<>) CAST('' AS pg_catalog.\"char\") AS is_identity, "
            "CASE WHEN a.atttypid OPERATOR(pg_catalog.=) CAST('pg_catalog.varchar' AS pg_catalog.regtype) "
            "AND a.atttypmod OPERATOR(pg_catalog.>) 4 THEN a.atttypmod OPERATOR(pg_catalog.-) 4 END AS varchar_length "
            "FROM pg_catalog.pg_attribute a "
            "JOIN pg_catalog.pg_class c ON c.oid OPERATOR(pg_catalog.=) a.attrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
            "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
            "AND c.relkind OPERATOR(pg_catalog.=) ANY (CAST('{r,p,v,m,f}' AS pg_catalog.\"char\"[])) "
            "AND a.attnum OPERATOR(pg_catalog.>) 0 AND NOT a.attisdropped"));
        // The relation kinds here are wider than those of s.tables: views, materialized views and
        // foreign tables have their columns listed too. A key in s.columns is thus no sign that a
        // table of that name exists.
        for (int i = 0; i < cols.recordCount(); ++i) {
            const QString table = RecordSet::variantText(cols.at(i, u"table_name")).toLower();
            const QString column = RecordSet::variantText(cols.at(i, u"column_name")).toLower();
            s.columns[table].insert(column);
            if (cols.at(i, u"not_null").toBool())
                s.notNull.insert(table + u'.' + column);
            if (cols.at(i, u"is_identity").toBool())
                s.identities.insert(table + u'.' + column);
            // The engine stores a varchar's limit with 4 added: varchar(50) has atttypmod 54 and
            // comes back as 50. A varchar without a limit has -1 there, and it and other types
            // fall through the CASE as NULL.
            const QVariant length = cols.at(i, u"varchar_length");
            // Only a declared limit makes an entry. Without this test a NULL would be stored as
            // length 0.
            if (length.isValid() && !length.isNull())
                s.varcharLengths.insert(table + u'.' + column, length.toInt());
        }
        // 'I' adds the indexes of partitioned tables. The indexes that stand behind primary keys
        // and unique constraints are in the set as well, as they are relations like the others.
        s.indexes = lowerSet(c.query(QStringLiteral(
                                 "SELECT c.relname AS indexname FROM pg_catalog.pg_class c "
                                 "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                                 "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
                                 "AND c.relkind OPERATOR(pg_catalog.=) ANY (CAST('{i,I}' AS pg_catalog.\"char\"[]))")),
                             QStringLiteral("indexname"));
        // PostgreSQL lets two tables each have a constraint of the same name. The set holds such a
        // name once and does not tell which table it belongs to.
        s.foreignKeyNames = lowerSet(c.query(QStringLiteral(
                                         "SELECT k.conname FROM pg_catalog.pg_constraint k "
                                         "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) k.connamespace "
                                         "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
                                         "AND k.contype OPERATOR(pg_catalog.=) CAST('f' AS pg_catalog.\"char\")")),
                                     QStringLiteral("conname"));
        // starts_with takes the underscore of 'len_' as it is, where LIKE would let it match any
        // character. It also compares case, so a check named "LEN_x" is not read.
        const RecordSet checks = c.query(QStringLiteral(
            "SELECT k.conname, pg_catalog.pg_get_constraintdef(k.oid) AS def FROM pg_catalog.pg_constraint k "
            "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) k.connamespace "
            "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
            "AND k.contype OPERATOR(pg_catalog.=) CAST('c' AS pg_catalog.\"char\") "
            "AND pg_catalog.starts_with(CAST(k.conname AS pg_catalog.text), 'len_')"));
        for (int i = 0; i < checks.recordCount(); ++i)
            s.lengthChecks.insert(RecordSet::variantText(checks.at(i, u"conname")).toLower(),
                                  checkedLength(RecordSet::variantText(checks.at(i, u"def"))));
        return s;
    }
    // The underscore is escaped because LIKE takes it for any one character. Only names that
    // really begin with "sqlite_" are left out, among them the indexes SQLite makes by itself for
    // unique and primary keys.
    const RecordSet objs = c.query(QStringLiteral(
        "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    // A full-text table is an index of the table it reads (by its name, as
    // the DDL makes it); it and the tables that hold its data are no tables
    // of the catalog.
    QStringList fullText;
    // This pass has to finish before the objects are sorted below: a table that holds full-text
    // data may come in the list ahead of the virtual table it belongs to.
    for (int i = 0; i < objs.recordCount(); ++i)
        if (RecordSet::variantText(objs.at(i, u"sql")).startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            fullText << RecordSet::variantText(objs.at(i, u"name")).toLower();
    // With a virtual table "docs_fts", both "docs_fts" and "docs_fts_data" match, but "docs_ftsx"
    // does not. The match is by name alone, so any table whose name begins with "docs_fts_" counts
    // as a part.
    auto fullTextPart = [&](const QString &lower) {
        for (const QString &f : std::as_const(fullText))
            if (lower == f || lower.startsWith(f + u'_'))
                return true;
        return false;
    };
    for (int i = 0; i < objs.recordCount(); ++i) {
        const QString name = RecordSet::variantText(objs.at(i, u"name"));
        const QString type = RecordSet::variantText(objs.at(i, u"type"));
        // Of a full-text group only the virtual table itself is noted, as an index. The tables
        // with its data go into no field at all.
        if (type == u"table" && fullTextPart(name.toLower())) {
            if (fullText.contains(name.toLower()))
                s.indexes.insert(name.toLower());
        }
        else if (type == u"table") {
            s.tables.insert(name.toLower());
            s.tableSql.insert(name.toLower(), RecordSet::variantText(objs.at(i, u"sql")));
        }
        else if (type == u"view")
            s.views << name;
        else
            s.indexes.insert(name.toLower());
    }
    // The names are lowered by now, which SQLite's own lookup does not mind, as it compares table
    // names without case. Views are not asked for, so here s.columns has tables only.
    for (const QString &t : std::as_const(s.tables)) {
        const RecordSet cols = c.query(QStringLiteral("SELECT name, \"notnull\" AS nn FROM pragma_table_info(?)"), {t});
        for (int i = 0; i < cols.recordCount(); ++i) {
            const QString column = RecordSet::variantText(cols.at(i, u"name")).toLower();
            s.columns[t].insert(column);
            // This is what the table declares. SQLite does not report a primary key column as NOT
            // NULL unless it is written so.
            if (cols.at(i, u"nn").toInt() != 0)
                s.notNull.insert(t + u'.' + column);
        }
        // There is one row for each column of a key: a key (a, b) to T comes as id 0 with seq 0
        // and 1. The order by seq keeps the columns as declared, giving "a,b>t" and not "b,a>t".
        const RecordSet fks = c.query(
            QStringLiteral("SELECT id, seq, \"table\" AS reftable, \"from\" AS col FROM pragma_foreign_key_list(?) ORDER BY id, seq"),
            {t});
        QHash<long long, QPair<QStringList, QString>> byId;
        for (int i = 0; i < fks.recordCount(); ++i) {
            auto &fk = byId[fks.at(i, u"id").toLongLong()];
            fk.first << RecordSet::variantText(fks.at(i, u"col"));
            fk.second = RecordSet::variantText(fks.at(i, u"reftable"));
        }
        // The hash has no set order, which does no harm as the signatures go into a set. A table
        // without foreign keys gets no entry.
        for (const auto &fk : std::as_const(byId))
            s.foreignKeys[t].insert(fkSignature(fk.first, fk.second));
    }
    return s;
}

QString databaseLabel(const Connection &c)
{
    return c.params().database;
}

} // namespace ly
