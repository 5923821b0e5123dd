#include "Upgrade.h"

#include "Pinyin.h"

#include "Connection.h"
#include "Decimal.h"
#include "OperatorLogin.h"
#include "RoleName.h"
#include "SchemaDdl.h"
#include "UpgradeSteps.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace ly {

namespace {
const QString kVersionTable = QStringLiteral("Xt_SchemaInfo");
const QString kInstalledTable = QStringLiteral("Xt_InstalledRow");

// What the database holds now; names in lower case.
struct DbState {
    QSet<QString> tables;
    QStringList views; // as the database spells them
    QHash<QString, QSet<QString>> columns;
    QSet<QString> indexes;
    QSet<QString> foreignKeyNames;              // PostgreSQL
    QHash<QString, QSet<QString>> foreignKeys;  // SQLite: table -> "cols>reftable"
    QHash<QString, int> varcharLengths;         // PostgreSQL: "table.column" -> declared length
    QHash<QString, int> lengthChecks;           // PostgreSQL: len_ constraint -> its length
    QHash<QString, QString> tableSql;           // SQLite: table -> its CREATE TABLE text
    QSet<QString> notNull;                      // "table.column" declared NOT NULL
    QSet<QString> identities;                   // PostgreSQL: "table.column" the engine numbers
};

// The length in "... <= N)" of a len_ check as the engine prints it back.
int checkedLength(const QString &definition)
{
    static const QRegularExpression re(QStringLiteral("<=\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(definition);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString fkSignature(const QStringList &cols, const QString &refTable)
{
    return cols.join(u',').toLower() + u'>' + refTable.toLower();
}

QSet<QString> lowerSet(const RecordSet &rs, const QString &field)
{
    QSet<QString> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out.insert(RecordSet::variantText(rs.at(i, field)).toLower());
    return out;
}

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
        for (int i = 0; i < cols.recordCount(); ++i) {
            const QString table = RecordSet::variantText(cols.at(i, u"table_name")).toLower();
            const QString column = RecordSet::variantText(cols.at(i, u"column_name")).toLower();
            s.columns[table].insert(column);
            if (cols.at(i, u"not_null").toBool())
                s.notNull.insert(table + u'.' + column);
            if (cols.at(i, u"is_identity").toBool())
                s.identities.insert(table + u'.' + column);
            const QVariant length = cols.at(i, u"varchar_length");
            if (length.isValid() && !length.isNull())
                s.varcharLengths.insert(table + u'.' + column, length.toInt());
        }
        s.indexes = lowerSet(c.query(QStringLiteral(
                                 "SELECT c.relname AS indexname FROM pg_catalog.pg_class c "
                                 "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace "
                                 "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
                                 "AND c.relkind OPERATOR(pg_catalog.=) ANY (CAST('{i,I}' AS pg_catalog.\"char\"[]))")),
                             QStringLiteral("indexname"));
        s.foreignKeyNames = lowerSet(c.query(QStringLiteral(
                                         "SELECT k.conname FROM pg_catalog.pg_constraint k "
                                         "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) k.connamespace "
                                         "WHERE n.nspname OPERATOR(pg_catalog.=) 'public' "
                                         "AND k.contype OPERATOR(pg_catalog.=) CAST('f' AS pg_catalog.\"char\")")),
                                     QStringLiteral("conname"));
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
    const RecordSet objs = c.query(QStringLiteral(
        "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    // A full-text table is an index of the table it reads (by its name, as
    // the DDL makes it); it and the tables that hold its data are no tables
    // of the catalog.
    QStringList fullText;
    for (int i = 0; i < objs.recordCount(); ++i)
        if (RecordSet::variantText(objs.at(i, u"sql")).startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            fullText << RecordSet::variantText(objs.at(i, u"name")).toLower();
    auto fullTextPart = [&](const QString &lower) {
        for (const QString &f : std::as_const(fullText))
            if (lower == f || lower.startsWith(f + u'_'))
                return true;
        return false;
    };
    for (int i = 0; i < objs.recordCount(); ++i) {
        const QString name = RecordSet::variantText(objs.at(i, u"name"));
        const QString type = RecordSet::variantText(objs.at(i, u"type"));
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
    for (const QString &t : std::as_const(s.tables)) {
        const RecordSet cols = c.query(QStringLiteral("SELECT name, \"notnull\" AS nn FROM pragma_table_info(?)"), {t});
        for (int i = 0; i < cols.recordCount(); ++i) {
            const QString column = RecordSet::variantText(cols.at(i, u"name")).toLower();
            s.columns[t].insert(column);
            if (cols.at(i, u"nn").toInt() != 0)
                s.notNull.insert(t + u'.' + column);
        }
        const RecordSet fks = c.query(
            QStringLiteral("SELECT id, seq, \"table\" AS reftable, \"from\" AS col FROM pragma_foreign_key_list(?) ORDER BY id, seq"),
            {t});
        QHash<long long, QPair<QStringList, QString>> byId;
        for (int i = 0; i < fks.recordCount(); ++i) {
            auto &fk = byId[fks.at(i, u"id").toLongLong()];
            fk.first << RecordSet::variantText(fks.at(i, u"col"));
            fk.second = RecordSet::variantText(fks.at(i, u"reftable"));
        }
        for (const auto &fk : std::as_const(byId))
            s.foreignKeys[t].insert(fkSignature(fk.first, fk.second));
    }
    return s;
}

// A new initials column gets the initials of the names the rows already have;
// every later write of a name keeps them (see Connection).
void fillInitials(Connection &c, const TableDef &t, const ColumnDef &initials)
{
    QStringList where;
    for (const QString &k : t.primaryKey)
        where << k + QStringLiteral(" = ?");
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3").arg(t.primaryKey.join(u", "), initials.initialsOf, t.name);
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(t.name, initials.name, where.join(u" AND "));
    const RecordSet rs = c.query(select);
    const int keys = int(t.primaryKey.size());
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QString value = PinyinInitial(rs.text(row, keys).trimmed());
        if (value.isEmpty())
            continue;
        QVariantList args{value};
        for (int k = 0; k < keys; ++k)
            args << rs.at(row, k);
        c.execute(update, args);
    }
}

QString databaseLabel(const Connection &c)
{
    return c.params().database;
}

// An installation row's value for binding: typed by its column, NULL for \N.
QVariant rowValue(const ColumnDef &c, const QString &v)
{
    if (v == QLatin1String("\\N"))
        return QVariant();
    switch (c.kind) {
    case ColKind::Id:
    case ColKind::Int:
        return QVariant(v.trimmed().toLongLong());
    case ColKind::Code: {
        const QString code = v.trimmed();
        if (code.isEmpty() && c.nullable)
            return QVariant(); // an empty code names nothing: NULL keeps the foreign key
        return code;
    }
    default:
        if (c.isDecimal())
            return Decimal::fromString(v.trimmed()).toString();
        return v;
    }
}
QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

// One value in a form that is the same however it was read: from the rows
// file through rowValue, or from either engine. Codes lose their letter case
// in keys only, where the engines ignore it too.
QString canonical(const ColumnDef &c, const QVariant &v, bool key)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\\N");
    QString out;
    switch (c.kind) {
    case ColKind::Id:
    case ColKind::Int:
        out = QString::number(Decimal::fromVariant(v).toInt64());
        break;
    case ColKind::Date:
        out = RecordSet::variantDate(v).toString(Qt::ISODate);
        break;
    case ColKind::DateTime:
        out = RecordSet::variantDateTime(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case ColKind::Code:
        out = RecordSet::variantText(v).trimmed();
        if (key)
            out = asciiLower(out);
        break;
    default:
        out = c.isDecimal() ? Decimal::fromVariant(v).toString() : RecordSet::variantText(v);
    }
    // Backslash and tab escaped, so that joined keys cannot run into each other.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\t', QStringLiteral("\\t"));
    return u'=' + out;
}

QString sha256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Brings the installation rows of one table up to date (see Upgrade.h).
class InstalledRows {
public:
    InstalledRows(Connection &conn, const TableDef &t, const RowsDef &rows, UpgradeResult &r)
        : conn_(conn), t_(t), rows_(rows), r_(r)
    {
        for (const QString &c : rows.columns)
            cols_ << t.column(c);
        for (const QString &k : t.primaryKey)
            keyAt_ << int(rows.columns.indexOf(k));
        QStringList lower;
        for (const QString &c : rows.columns)
            lower << c.toLower();
        columnList_ = lower.join(u',');
    }

    void run()
    {
        readRecords();
        const RecordSet current = readTable();
        QHash<QString, int> byKey;
        for (int i = 0; i < current.recordCount(); ++i)
            byKey.insert(dbKey(current, i), i);

        const QString insert = SchemaDdl(conn_.engine()).insertIfMissing(t_, rows_.columns);
        QVector<QPair<QString, QString>> record; // key, source sum
        for (const QStringList &row : rows_.rows) {
            QVariantList values;
            for (int i = 0; i < row.size(); ++i)
                values << rowValue(*cols_.at(i), row.at(i));
            const QString key = fileKey(values);
            const QString source = sourceSum(row);
            const auto found = byKey.constFind(key);
            if (found == byKey.constEnd()) {
                if (conn_.execute(insert, values) > 0) {
                    ++r_.insertedRows;
                    record << qMakePair(key, source);
                }
                continue;
            }
            const auto rec = records_.constFind(key);
            if (rec == records_.constEnd()) {
                // Installed before rows were recorded: ours when it still equals the file's row.
                if (equalsFile(current, *found, values))
                    record << qMakePair(key, source);
                continue;
            }
            if (rec->source == source)
                continue;
            if (rowSum(current, *found, rec->columns.split(u',')) != rec->rowSum) {
                ++r_.editedRows;
                continue;
            }
            replace(values);
            ++r_.replacedRows;
            record << qMakePair(key, source);
        }
        if (record.isEmpty())
            return;

        // What the database holds now is what the next upgrade compares with.
        const RecordSet written = readTable();
        QHash<QString, int> writtenByKey;
        for (int i = 0; i < written.recordCount(); ++i)
            writtenByKey.insert(dbKey(written, i), i);
        const QString upsert = conn_.dialect().upsert(
            kInstalledTable,
            {QStringLiteral("TableName"), QStringLiteral("RowKey"), QStringLiteral("Columns"), QStringLiteral("SourceSum"),
             QStringLiteral("RowSum")},
            {QStringLiteral("TableName"), QStringLiteral("RowKey")});
        for (const auto &[key, source] : std::as_const(record)) {
            const int at = writtenByKey.value(key, -1);
            if (at < 0)
                continue;
            conn_.execute(upsert, {t_.name, key, columnList_, source, rowSum(written, at, rows_.columns)});
        }
    }

private:
    struct Record {
        QString columns;
        QString source;
        QString rowSum;
    };

    void readRecords()
    {
        const RecordSet rs = conn_.query(
            QStringLiteral("SELECT RowKey, Columns, SourceSum, RowSum FROM %1 WHERE TableName = ?").arg(kInstalledTable),
            {t_.name});
        for (int i = 0; i < rs.recordCount(); ++i) {
            const QString cols = RecordSet::variantText(rs.at(i, u"Columns"));
            records_.insert(RecordSet::variantText(rs.at(i, u"RowKey")),
                            Record{cols, RecordSet::variantText(rs.at(i, u"SourceSum")),
                                   RecordSet::variantText(rs.at(i, u"RowSum"))});
            for (const QString &c : cols.split(u',', Qt::SkipEmptyParts))
                if (const ColumnDef *def = t_.column(c); def && !readColumns_.contains(def->name))
                    readColumns_ << def->name;
        }
        for (const QString &c : rows_.columns)
            if (!readColumns_.contains(c))
                readColumns_ << c;
    }

    // The table's rows, with every column the file or an earlier record names
    // (names from the catalog).
    RecordSet readTable()
    {
        return conn_.query(QStringLiteral("SELECT %1 FROM %2").arg(readColumns_.join(QStringLiteral(", ")), t_.name));
    }

    QString dbKey(const RecordSet &rs, int row) const
    {
        QStringList parts;
        for (const QString &k : t_.primaryKey)
            parts << canonical(*t_.column(k), rs.at(row, k), true);
        return parts.join(u'\t');
    }

    QString fileKey(const QVariantList &values) const
    {
        QStringList parts;
        for (int at : keyAt_)
            parts << canonical(*cols_.at(at), values.at(at), true);
        return parts.join(u'\t');
    }

    QString sourceSum(const QStringList &row) const
    {
        QString text = columnList_;
        for (const QString &v : row)
            text += u'\x1e' + v;
        return sha256(text);
    }

    QString rowSum(const RecordSet &rs, int row, const QStringList &columns) const
    {
        QString text;
        for (const QString &c : columns) {
            const ColumnDef *def = t_.column(c);
            text += c.toLower() + (def && rs.hasField(def->name) ? canonical(*def, rs.at(row, def->name), false)
                                                                 : QStringLiteral("?"));
            text += u'\x1e';
        }
        return sha256(text);
    }

    bool equalsFile(const RecordSet &rs, int row, const QVariantList &values) const
    {
        for (int i = 0; i < cols_.size(); ++i)
            if (canonical(*cols_.at(i), rs.at(row, cols_.at(i)->name), false) != canonical(*cols_.at(i), values.at(i), false))
                return false;
        return true;
    }

    void replace(const QVariantList &values)
    {
        QStringList sets, where;
        QVariantList args, keyArgs;
        for (int i = 0; i < cols_.size(); ++i) {
            if (keyAt_.contains(i)) {
                where << cols_.at(i)->name + QStringLiteral(" = ?");
                keyArgs << values.at(i);
            } else {
                sets << cols_.at(i)->name + QStringLiteral(" = ?");
                args << values.at(i);
            }
        }
        if (t_.versioned)
            sets << QStringLiteral("RowVer = RowVer + 1"); // an editor holding the old row must read it again
        if (sets.isEmpty())
            return;
        conn_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(t_.name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
                      args + keyArgs);
    }

    Connection &conn_;
    const TableDef &t_;
    const RowsDef &rows_;
    UpgradeResult &r_;
    QVector<const ColumnDef *> cols_;
    QVector<int> keyAt_;
    QString columnList_;
    QStringList readColumns_;
    QHash<QString, Record> records_;
};

// SQLite keeps a table's constraints only in the text of its CREATE TABLE,
// and a longer length check or a new foreign key does not change how rows are
// stored. So the text is edited in place, the way SQLite documents for such
// changes (writable schema, a new schema version), inside the upgrade's
// transaction; a table rebuild would have to copy every row.
class SqliteTableText {
public:
    SqliteTableText(Connection &c, const QString &table, const QString &sql) : c_(c), table_(table), sql_(sql) {}

    // Raises the N of "CONSTRAINT <name> CHECK (length(<column>) <= N)" to
    // `length`; false when the check is missing or already as long.
    bool widen(const QString &constraint, const QString &column, int length)
    {
        const QRegularExpression re(
            QStringLiteral("(CONSTRAINT\\s+%1\\s+CHECK\\s*\\(\\s*length\\(\\s*%2\\s*\\)\\s*<=\\s*)(\\d+)")
                .arg(QRegularExpression::escape(constraint), QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(sql_);
        if (!m.hasMatch() || m.captured(2).toInt() >= length)
            return false;
        sql_.replace(m.capturedStart(2), m.capturedLength(2), QString::number(length));
        changed_ = true;
        return true;
    }

    // Takes "NOT NULL" and a DEFAULT '' off a column's definition.
    bool dropNotNull(const QString &column)
    {
        const QRegularExpression re(
            QStringLiteral("((?:\\(|,)\\s*%1\\s+[^,]*?)\\s+NOT\\s+NULL(?:\\s+DEFAULT\\s+'')?").arg(QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(sql_);
        if (!m.hasMatch())
            return false;
        sql_.replace(m.capturedStart(0), m.capturedLength(0), m.captured(1));
        changed_ = true;
        return true;
    }

    // Adds a table constraint before the closing parenthesis.
    void addConstraint(const QString &constraintSql)
    {
        const qsizetype close = sql_.lastIndexOf(u')');
        if (close < 0)
            throw SchemaError(QStringLiteral("表 %1 的定义无法读取。").arg(table_));
        sql_.insert(close, QStringLiteral(",\n    ") + constraintSql);
        changed_ = true;
    }

    void write()
    {
        if (!changed_)
            return;
        const int version = c_.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
        c_.executeDirect(QStringLiteral("PRAGMA writable_schema = ON"));
        try {
            c_.execute(QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND lower(name) = lower(?)"),
                       {sql_, table_});
            c_.executeDirect(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
        } catch (...) {
            c_.executeDirect(QStringLiteral("PRAGMA writable_schema = OFF"));
            throw;
        }
        c_.executeDirect(QStringLiteral("PRAGMA writable_schema = OFF"));
        changed_ = false;
    }

private:
    Connection &c_;
    QString table_;
    QString sql_;
    bool changed_ = false;
};

QString danglingNote(const TableDef &t, const ForeignKeyDef &fk)
{
    return QStringLiteral("表 %1 的外键 (%2) 引用 %3：已有的行中有引用不存在的记录，这些行没有检查，以后的修改都要符合外键。")
        .arg(t.name, fk.columns.join(u", "), fk.refTable);
}

bool hasLength(const ColumnDef &c)
{
    return c.length > 0 && (c.kind == ColKind::Code || c.kind == ColKind::Name || c.kind == ColKind::Text);
}

// A unique key new to an existing table: rows that already share its values
// stop the upgrade with a message that names them (some of them), rather
// than with the engine's own error, so that the owner can mend them first.
void refuseDuplicates(Connection &c, const TableDef &t, const QStringList &columns)
{
    const QString cols = columns.join(QStringLiteral(", "));
    const RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                                     .arg(cols, t.name) +
                                 Dialect::limit(5));
    if (rs.recordCount() == 0)
        return;
    QStringList values;
    for (int i = 0; i < rs.recordCount(); ++i) {
        QStringList parts;
        for (const QString &col : columns)
            parts << RecordSet::variantText(rs.at(i, col)).trimmed();
        values << parts.join(u'/');
    }
    throw SchemaError(QStringLiteral("表 %1 有 (%2) 相同的行：%3。请先改正这些行再升级。")
                          .arg(t.name, cols, values.join(QStringLiteral("、"))));
}

// Puts the connection's catalog back when the upgrade ends.
class CatalogScope {
public:
    CatalogScope(Connection &c, const Catalog &cat) : c_(c), old_(&c.catalog()) { c_.setCatalog(&cat); }
    ~CatalogScope() { c_.setCatalog(old_); }

private:
    Connection &c_;
    const Catalog *old_;
};
} // namespace

Upgrade::Upgrade(Connection &conn, const Catalog &catalog) : conn_(conn), catalog_(catalog) {}

int Upgrade::storedVersion(Connection &conn, const Catalog &catalog)
{
    const DbState s = readState(conn);
    if (s.tables.isEmpty() && s.views.isEmpty())
        return 0;
    if (!s.tables.contains(kVersionTable.toLower()))
        throw SchemaError(QStringLiteral("数据库 %1 不是本系统的数据库（没有结构版本表 %2）。")
                              .arg(databaseLabel(conn), kVersionTable));
    const RecordSet rs = conn.query(QStringLiteral("SELECT SchemaName, Version FROM Xt_SchemaInfo"));
    QStringList others;
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString name = RecordSet::variantText(rs.at(i, u"SchemaName")).trimmed();
        if (name.compare(catalog.name(), Qt::CaseInsensitive) == 0)
            return rs.at(i, u"Version").toInt();
        others << name;
    }
    if (!others.isEmpty())
        throw SchemaError(QStringLiteral("数据库 %1 存放的是 %2 结构，不是 %3 结构。")
                              .arg(databaseLabel(conn), others.join(u','), catalog.name()));
    return 0;
}

namespace {

// Nobody but the owner creates anything in public, where the owner's
// statements (and its views, defaults and checks) find their names: an
// operator or function someone else put there would run with the owner's
// rights. The workstation login only uses what is there.
void narrowPublicSchema(Connection &conn, const QString &role)
{
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC"));
    if (role.isEmpty())
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    conn.executeDirect(QStringLiteral("REVOKE ALL ON SCHEMA public FROM %1").arg(role));
    conn.executeDirect(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
}

// Only the schema's owner can take back what PUBLIC was given (before
// PostgreSQL 15 public belongs to the bootstrap superuser); anyone else
// revokes nothing, with a warning alone.
void requireClosedPublicSchema(Connection &conn, const QString &role)
{
    QStringList still{QStringLiteral("public")};
    if (!role.isEmpty())
        still << role;
    for (const QString &r : std::as_const(still)) {
        if (conn.scalar(QStringLiteral("SELECT pg_catalog.has_schema_privilege(CAST(? AS pg_catalog.name), 'public', 'CREATE')"), {r}).toBool())
            throw SchemaError(QStringLiteral("数据库 %1 的 public 模式仍允许别的用户在其中建立对象（这个模式不属于 %2）：请由超级用户执行 "
                                             "ALTER SCHEMA public OWNER TO %2 后再升级。")
                                  .arg(databaseLabel(conn), conn.params().user));
    }
}

// The functions, operators and types in public that neither the owner nor
// a superuser made (an extension's objects are a superuser's or the
// owner's). Any of them could stand in for what the owner's statements
// mean and run with its rights: the upgrade touches nothing while one is
// there. Asked before the upgrade's first statement and again just before
// its commit, so that nothing made in between has been used.
void refuseForeignObjects(Connection &conn)
{
    const RecordSet rs = conn.query(QStringLiteral(
        "SELECT d.kind, d.name FROM ("
        " SELECT 1 AS kind, pg_catalog.format('public.%I(%s)', p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid)) AS name,"
        " p.proowner AS owner, p.pronamespace AS ns FROM pg_catalog.pg_proc p"
        " UNION ALL SELECT 2, pg_catalog.format('public.%s(%s, %s)', o.oprname, pg_catalog.format_type(o.oprleft, NULL),"
        " pg_catalog.format_type(o.oprright, NULL)), o.oprowner, o.oprnamespace FROM pg_catalog.pg_operator o"
        // An array type comes with its element type, never on its own.
        " UNION ALL SELECT 3, pg_catalog.format('public.%I', t.typname), t.typowner, t.typnamespace FROM pg_catalog.pg_type t"
        " WHERE NOT (t.typtype OPERATOR(pg_catalog.=) CAST('b' AS pg_catalog.\"char\")"
        " AND t.typcategory OPERATOR(pg_catalog.=) CAST('A' AS pg_catalog.\"char\"))"
        ") d"
        " JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) d.ns"
        " JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) d.owner"
        " WHERE n.nspname OPERATOR(pg_catalog.=) 'public' AND NOT r.rolsuper"
        " AND r.rolname OPERATOR(pg_catalog.<>) CURRENT_USER"
        " ORDER BY 1, 2"));
    if (rs.recordCount() == 0)
        return;
    const QString kinds[] = {QString(), QStringLiteral("函数"), QStringLiteral("运算符"), QStringLiteral("类型")};
    QStringList found;
    for (int i = 0; i < rs.recordCount(); ++i)
        found << kinds[std::clamp(rs.at(i, u"kind").toInt(), 0, 3)] + u' ' + RecordSet::variantText(rs.at(i, u"name"));
    throw SchemaError(QStringLiteral("数据库 %1 的 public 模式中有不是数据库所有者 %2 建立的对象，它们会以所有者的权限运行，"
                                     "升级没有进行：%3。请核对并删除它们后再升级。")
                          .arg(databaseLabel(conn), conn.params().user, found.join(QStringLiteral("、"))));
}

} // namespace

void Upgrade::grantDataRights(Connection &conn, const QString &role, const Catalog &catalog)
{
    if (conn.engine() != Engine::PostgreSQL)
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    if (role == conn.params().user.toLower())
        return;
    narrowPublicSchema(conn, role);
    // Older programs gave the role every table and sequence the owner would
    // make; what the owner makes now gets no right the catalog does not give.
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM %1").arg(role));
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON SEQUENCES FROM %1").arg(role));
    // Revoking a table's rights revokes its column rights too. The sequence
    // of a generated column is the table's: an insert numbers through it
    // without any right on it, and a right on it would let the login set the
    // numbering back (or to the top of the range).
    for (const TableDef &t : catalog.tables()) {
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(t.name, role));
        for (const ColumnDef &c : t.columns)
            if (c.generated)
                conn.executeDirect(QStringLiteral("REVOKE ALL ON SEQUENCE %1 FROM %2").arg(SchemaDdl::sequenceName(t, c), role));
        for (const TableGrant &g : t.access)
            conn.executeDirect(QStringLiteral("GRANT %1%2 ON %3 TO %4")
                                   .arg(g.privilege,
                                        g.columns.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(g.columns.join(u", ")),
                                        t.name, role));
    }
    // A view reads with its owner's rights, and one on a single table would
    // write with them too: the workstations only read views.
    for (const ViewDef &v : catalog.views()) {
        conn.executeDirect(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(v.name, role));
        conn.executeDirect(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(v.name, role));
    }
}

namespace {

// One upgrade inside its transaction: what the database held before it, and
// what it has changed so far.
class UpgradeRun {
public:
    UpgradeRun(Connection &conn, const Catalog &catalog, DbState state, UpgradeResult &r)
        : conn_(conn), catalog_(catalog), ddl_(conn.engine()), pg_(conn.engine() == Engine::PostgreSQL),
          s_(std::move(state)), r_(r)
    {
    }

    void runPreamble()
    {
        for (const QString &stmt : ddl_.preamble())
            conn_.executeDirect(stmt);
    }

    // The catalog's views go first: they may stand on columns about to
    // change, and they are made again at the end. Views of others stay.
    void dropOurViews()
    {
        QStringList ours;
        for (auto it = catalog_.views().crbegin(); it != catalog_.views().crend(); ++it)
            if (s_.views.contains(it->name, Qt::CaseInsensitive))
                ours << it->name;
        try {
            for (const QString &stmt : ddl_.dropViews(ours))
                conn_.executeDirect(stmt);
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost)
                throw;
            throw SchemaError(QStringLiteral("数据库 %1 的视图无法重建（可能有别的视图建立在它们上面）：%2")
                                  .arg(databaseLabel(conn_), e.message().section(u'\n', 0, 0).trimmed()));
        }
    }

    void createOrExtendTables()
    {
        for (const TableDef &t : catalog_.tables()) {
            const QString key = t.name.toLower();
            if (!s_.tables.contains(key)) {
                for (const QString &stmt : ddl_.createTableWithIndexes(t))
                    conn_.executeDirect(stmt);
                r_.createdTables << t.name;
                continue;
            }
            existing_.insert(key);
            addMissingColumns(t, key);
        }
    }

    // A table declared with room on its pages gets it for the pages written
    // from now on; the pages already full stay so until rewritten.
    void setFillFactors()
    {
        if (!pg_)
            return;
        for (const TableDef &t : catalog_.tables())
            if (t.fillFactor > 0 && existing_.contains(t.name.toLower()))
                conn_.executeDirect(QStringLiteral("ALTER TABLE %1 SET (fillfactor = %2)").arg(t.name).arg(t.fillFactor));
    }

    // The steps of the versions this database has not seen give the new
    // columns their values before keys and indexes hold them to their rules.
    void runVersionSteps()
    {
        if (r_.fromVersion <= 0)
            return;
        for (const UpgradeStepDef &step : upgradeSteps(catalog_))
            if (step.version > r_.fromVersion)
                for (const QString &stmt : step.statements)
                    conn_.execute(stmt);
    }

    void alterExistingTables()
    {
        for (const TableDef &t : catalog_.tables()) {
            const QString key = t.name.toLower();
            if (!existing_.contains(key))
                continue;
            const QSet<QString> added = addedColumns_.value(key);
            // Read now, not from the survey: the columns just added are in it.
            SqliteTableText text(conn_, t.name,
                                 pg_ ? QString()
                                     : conn_.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' "
                                                                   "AND lower(name) = lower(?)"),
                                                    {t.name})
                                           .toString());
            numberByEngine(t, key);
            widenColumns(t, key, added, text);
            relaxNotNull(t, key, text);
            addForeignKeys(t, key, added, text);
            addIndexes(t);
        }
    }

    // SQLite checks a key added to the text of an existing table only on
    // later writes; rows that already name something missing are reported.
    void reportDangling()
    {
        for (const auto &[t, fk] : std::as_const(checkDangling_))
            if (conn_.query(QStringLiteral("SELECT 1 FROM pragma_foreign_key_check(?) WHERE lower(parent) = lower(?)"),
                            {t->name, fk->refTable})
                    .recordCount() > 0)
                r_.notes << danglingNote(*t, *fk);
    }

    void createViews()
    {
        for (const ViewDef &v : catalog_.views()) {
            conn_.executeDirect(ddl_.createView(v));
            ++r_.views;
        }
    }

    void installRows()
    {
        for (const RowsDef &rows : catalog_.rows())
            InstalledRows(conn_, *catalog_.table(rows.table), rows, r_).run();
    }

    void recordVersion()
    {
        const QString now = conn_.dialect().now();
        const QVariantList set{catalog_.version(), QString::fromLatin1(catalog_.fingerprint()), catalog_.name()};
        if (conn_.execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?, Fingerprint = ?, UpgradedAt = %1 "
                                         "WHERE SchemaName = ?").arg(now),
                          set) == 0)
            conn_.execute(QStringLiteral("INSERT INTO Xt_SchemaInfo (Version, Fingerprint, UpgradedAt, SchemaName) "
                                         "VALUES (?, ?, %1, ?)").arg(now),
                          set);
    }

private:
    void addMissingColumns(const TableDef &t, const QString &key)
    {
        const QSet<QString> have = s_.columns.value(key);
        for (const ColumnDef &c : t.columns) {
            if (have.contains(c.name.toLower()))
                continue;
            if (!c.nullable && c.defaultSql.isEmpty())
                throw SchemaError(QStringLiteral("表 %1 已存在：新列 %2 不允许为空又没有默认值，无法加到已有的行上。")
                                      .arg(t.name, c.name));
            conn_.executeDirect(ddl_.addColumn(t, c));
            addedColumns_[key].insert(c.name.toLower());
            r_.addedColumns << t.name + u'.' + c.name;
            if (!c.initialsOf.isEmpty())
                fillInitials(conn_, t, c);
        }
    }

    // A column the engine numbers from now on goes on above the highest
    // number the table holds, so that no stored number is given again. On
    // SQLite the row id already numbers it. The highest is read after the
    // ALTER has locked the table: no workstation adds a row in between.
    void numberByEngine(const TableDef &t, const QString &key)
    {
        if (!pg_)
            return;
        for (const ColumnDef &c : t.columns) {
            if (!c.generated || s_.identities.contains(key + u'.' + c.name.toLower()))
                continue;
            conn_.executeDirect(ddl_.addIdentity(t, c));
            const QVariant highest = conn_.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(c.name, t.name));
            if (highest.isNull() || !highest.isValid())
                continue;
            if (highest.toLongLong() == std::numeric_limits<qint64>::max())
                throw SchemaError(QStringLiteral("表 %1 有 %2 已到编号上限（%3）的行，新行无法在它之上编号。"
                                                 "请先删除这样的行再升级。")
                                      .arg(t.name, c.name)
                                      .arg(highest.toLongLong()));
            conn_.scalar(QStringLiteral("SELECT setval(CAST(? AS regclass), ?)"),
                         {SchemaDdl::sequenceName(t, c), highest.toLongLong()});
        }
    }

    // Text columns whose declared length grew (never narrowed: the rows may
    // already hold the longer texts).
    void widenColumns(const TableDef &t, const QString &key, const QSet<QString> &added, SqliteTableText &text)
    {
        for (const ColumnDef &c : t.columns) {
            if (!hasLength(c) || added.contains(c.name.toLower()))
                continue;
            const QString check = SchemaDdl::objectName(QStringLiteral("len"), t.name, {c.name});
            bool widened = false;
            if (!pg_) {
                widened = text.widen(check, c.name, c.length);
            } else if (c.kind == ColKind::Code) {
                const int now = s_.lengthChecks.value(check, -1);
                if (now >= 0 && now < c.length) {
                    conn_.executeDirect(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(t.name, check));
                    conn_.executeDirect(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 CHECK (char_length(%3) <= %4)")
                                            .arg(t.name, check, c.name)
                                            .arg(c.length));
                    widened = true;
                }
            } else {
                const int now = s_.varcharLengths.value(key + u'.' + c.name.toLower(), -1);
                if (now >= 0 && now < c.length) {
                    conn_.executeDirect(
                        QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(t.name, c.name, ddl_.columnType(c)));
                    widened = true;
                }
            }
            if (widened)
                r_.widenedColumns << t.name + u'.' + c.name;
        }
    }

    // A column that became a reference may be NULL ("none"); an empty code it
    // held names nothing and becomes NULL, so the new key holds.
    void relaxNotNull(const TableDef &t, const QString &key, SqliteTableText &text)
    {
        QStringList nowNullable;
        for (const ColumnDef &c : t.columns) {
            if (!c.nullable || !s_.notNull.contains(key + u'.' + c.name.toLower()) || t.primaryKey.contains(c.name))
                continue;
            if (pg_) {
                conn_.executeDirect(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP NOT NULL").arg(t.name, c.name));
                if (c.defaultSql.isEmpty())
                    conn_.executeDirect(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT").arg(t.name, c.name));
            } else if (!text.dropNotNull(c.name)) {
                r_.notes << QStringLiteral("表 %1 的列 %2 应允许为空，但它的定义无法修改。").arg(t.name, c.name);
                continue;
            }
            nowNullable << c.name;
        }
        if (!pg_)
            text.write();
        for (const QString &name : std::as_const(nowNullable))
            if (t.column(name)->kind == ColKind::Code)
                conn_.execute(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 = ''").arg(t.name, name));
    }

    void addForeignKeys(const TableDef &t, const QString &key, const QSet<QString> &added, SqliteTableText &text)
    {
        for (const ForeignKeyDef &fk : t.foreignKeys) {
            if (pg_) {
                if (s_.foreignKeyNames.contains(ddl_.foreignKeyName(t, fk)))
                    continue;
                // Rows that already name something missing keep the key from
                // being checked on them; it holds for every later write.
                try {
                    Transaction trial(conn_);
                    conn_.executeDirect(ddl_.addForeignKey(t, fk));
                    trial.commit();
                } catch (const DbError &e) {
                    if (e.kind() != DbError::InUse)
                        throw;
                    conn_.executeDirect(ddl_.addForeignKey(t, fk) + QStringLiteral(" NOT VALID"));
                    r_.notes << danglingNote(t, fk);
                }
                continue;
            }
            const bool inline_ = fk.columns.size() == 1 && added.contains(fk.columns.first().toLower());
            if (inline_ || s_.foreignKeys.value(key).contains(fkSignature(fk.columns, fk.refTable)))
                continue;
            text.addConstraint(QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%4)")
                                   .arg(ddl_.foreignKeyName(t, fk), fk.columns.join(QStringLiteral(", ")), fk.refTable,
                                        fk.refColumns.join(QStringLiteral(", "))));
            checkDangling_ << qMakePair(&t, &fk);
        }
        text.write();
    }

    void addIndexes(const TableDef &t)
    {
        for (const IndexDef &ix : ddl_.indexes(t)) {
            if (s_.indexes.contains(ix.name))
                continue;
            if (ix.unique)
                refuseDuplicates(conn_, t, ix.columns);
            for (const QString &stmt : ddl_.indexStatements(t, ix))
                conn_.executeDirect(stmt);
            r_.createdIndexes << ix.name;
        }
    }

    Connection &conn_;
    const Catalog &catalog_;
    const SchemaDdl ddl_;
    const bool pg_;
    const DbState s_;
    UpgradeResult &r_;
    QSet<QString> existing_; // tables the database held before this upgrade (lower case)
    QHash<QString, QSet<QString>> addedColumns_;
    QVector<QPair<const TableDef *, const ForeignKeyDef *>> checkDangling_;
};

} // namespace

UpgradeResult Upgrade::run()
{
    const TableDef *versionTable = catalog_.table(kVersionTable);
    if (!versionTable)
        throw SchemaError(QStringLiteral("结构 %1 缺少版本表 %2。").arg(catalog_.name(), kVersionTable));

    if (!catalog_.rows().isEmpty() && !catalog_.table(kInstalledTable))
        throw SchemaError(QStringLiteral("结构 %1 有安装数据，却缺少记录它们的表 %2。").arg(catalog_.name(), kInstalledTable));

    const bool pg = conn_.engine() == Engine::PostgreSQL;
    // Names are found in the catalog, then in public (made by the owner
    // alone, as checked below), never in a schema named like the owner.
    if (pg)
        conn_.executeDirect(QStringLiteral("SET search_path = public, pg_temp"));

    QString grantee = grantee_;
    if (pg) {
        if (!grantee.isEmpty() && !isValidRoleName(grantee))
            throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(grantee));
        if (grantee == conn_.params().user.toLower())
            grantee.clear();
        // Committed on its own, so that even a refused upgrade leaves nobody
        // else able to create anything in public.
        Transaction narrow(conn_);
        narrowPublicSchema(conn_, grantee);
        narrow.commit();
        requireClosedPublicSchema(conn_, grantee);
        refuseForeignObjects(conn_);
    }

    UpgradeResult r;
    r.toVersion = catalog_.version();
    r.fromVersion = storedVersion(conn_, catalog_);
    if (r.fromVersion > catalog_.version())
        throw SchemaError(QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 新，请使用新版程序。")
                              .arg(databaseLabel(conn_))
                              .arg(r.fromVersion)
                              .arg(catalog_.version()));

    // The column rules of what the upgrade writes are this catalog's.
    const CatalogScope scope(conn_, catalog_);
    Transaction tx(conn_);
    UpgradeRun run(conn_, catalog_, readState(conn_), r);
    run.runPreamble();
    run.dropOurViews();
    run.createOrExtendTables();
    run.setFillFactors();
    run.runVersionSteps();
    run.alterExistingTables();
    run.reportDangling();
    run.createViews();
    run.installRows();
    run.recordVersion();
    if (pg) {
        if (!grantee.isEmpty())
            grantDataRights(conn_, grantee, catalog_);
        // The operators' table makes an account set: its login goes through
        // the owner's functions.
        if (catalog_.table(u"Gy_Czygl"))
            OperatorLogin::install(conn_, grantee);
        refuseForeignObjects(conn_);
    }
    tx.commit();
    return r;
}

} // namespace ly
