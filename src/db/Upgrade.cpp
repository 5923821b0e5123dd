#include "Upgrade.h"

#include "Connection.h"
#include "Decimal.h"
#include "SchemaDdl.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace ly {

namespace {
const QString kVersionTable = QStringLiteral("Xt_SchemaInfo");

// What the database holds now; names in lower case.
struct DbState {
    QSet<QString> tables;
    QStringList views; // as the database spells them
    QHash<QString, QSet<QString>> columns;
    QSet<QString> indexes;
    QSet<QString> foreignKeyNames;              // PostgreSQL
    QHash<QString, QSet<QString>> foreignKeys;  // SQLite: table -> "cols>reftable"
};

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
        s.tables = lowerSet(c.query(QStringLiteral(
                                "SELECT c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')")),
                            QStringLiteral("name"));
        const RecordSet views = c.query(QStringLiteral(
            "SELECT c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND c.relkind IN ('v', 'm')"));
        for (int i = 0; i < views.recordCount(); ++i)
            s.views << RecordSet::variantText(views.at(i, u"name"));
        const RecordSet cols = c.query(QStringLiteral(
            "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema()"));
        for (int i = 0; i < cols.recordCount(); ++i)
            s.columns[RecordSet::variantText(cols.at(i, u"table_name")).toLower()].insert(
                RecordSet::variantText(cols.at(i, u"column_name")).toLower());
        s.indexes = lowerSet(c.query(QStringLiteral(
                                 "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()")),
                             QStringLiteral("indexname"));
        s.foreignKeyNames = lowerSet(c.query(QStringLiteral(
                                         "SELECT k.conname FROM pg_constraint k JOIN pg_namespace n ON n.oid = k.connamespace "
                                         "WHERE n.nspname = current_schema() AND k.contype = 'f'")),
                                     QStringLiteral("conname"));
        return s;
    }
    const RecordSet objs = c.query(QStringLiteral(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view', 'index') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (int i = 0; i < objs.recordCount(); ++i) {
        const QString name = RecordSet::variantText(objs.at(i, u"name"));
        const QString type = RecordSet::variantText(objs.at(i, u"type"));
        if (type == u"table")
            s.tables.insert(name.toLower());
        else if (type == u"view")
            s.views << name;
        else
            s.indexes.insert(name.toLower());
    }
    for (const QString &t : std::as_const(s.tables)) {
        s.columns[t] = lowerSet(c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t}),
                                QStringLiteral("name"));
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
} // namespace

Upgrade::Upgrade(Connection &conn, const Catalog &catalog) : conn_(conn), catalog_(catalog) {}

bool Upgrade::isValidRoleName(const QString &role)
{
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(role).hasMatch();
}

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

void Upgrade::grantDataRights(Connection &conn, const QString &role, bool readOnly)
{
    if (conn.engine() != Engine::PostgreSQL)
        return;
    // Role names cannot be bound; only a checked name goes into the text.
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    if (role == conn.params().user.toLower())
        return;
    const QString tables = readOnly ? QStringLiteral("SELECT") : QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
    const QString sequences = readOnly ? QStringLiteral("SELECT") : QStringLiteral("USAGE, SELECT, UPDATE");
    conn.executeDirect(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
    conn.executeDirect(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    conn.executeDirect(QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA public TO %2").arg(tables, role));
    conn.executeDirect(QStringLiteral("GRANT %1 ON ALL SEQUENCES IN SCHEMA public TO %2").arg(sequences, role));
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT %1 ON TABLES TO %2").arg(tables, role));
    conn.executeDirect(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT %1 ON SEQUENCES TO %2").arg(sequences, role));
}

UpgradeResult Upgrade::run()
{
    const TableDef *versionTable = catalog_.table(kVersionTable);
    if (!versionTable)
        throw SchemaError(QStringLiteral("结构 %1 缺少版本表 %2。").arg(catalog_.name(), kVersionTable));

    UpgradeResult r;
    r.toVersion = catalog_.version();
    r.fromVersion = storedVersion(conn_, catalog_);
    if (r.fromVersion > catalog_.version())
        throw SchemaError(QStringLiteral("数据库 %1 的结构版本 %2 比本程序的版本 %3 新，请使用新版程序。")
                              .arg(databaseLabel(conn_))
                              .arg(r.fromVersion)
                              .arg(catalog_.version()));

    const SchemaDdl ddl(conn_.engine());
    const bool pg = conn_.engine() == Engine::PostgreSQL;
    Transaction tx(conn_);
    const DbState s = readState(conn_);

    for (const QString &stmt : ddl.preamble())
        conn_.executeDirect(stmt);

    // Views go first: they may stand on columns about to change, and all of
    // them are made again from the catalog at the end.
    for (const QString &v : s.views)
        if (Catalog::isReservedWord(v) || !QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$")).match(v).hasMatch())
            throw SchemaError(QStringLiteral("数据库 %1 中的视图名 %2 无法处理。").arg(databaseLabel(conn_), v));
    for (const QString &v : s.views)
        conn_.executeDirect(ddl.dropView(v));

    for (const TableDef &t : catalog_.tables()) {
        const QString key = t.name.toLower();
        if (!s.tables.contains(key)) {
            for (const QString &stmt : ddl.createTableWithIndexes(t))
                conn_.executeDirect(stmt);
            r.createdTables << t.name;
            continue;
        }
        const QSet<QString> have = s.columns.value(key);
        QSet<QString> added;
        for (const ColumnDef &c : t.columns) {
            if (have.contains(c.name.toLower()))
                continue;
            if (!c.nullable && c.defaultSql.isEmpty())
                throw SchemaError(QStringLiteral("表 %1 已存在：新列 %2 不允许为空又没有默认值，无法加到已有的行上。")
                                      .arg(t.name, c.name));
            conn_.executeDirect(ddl.addColumn(t, c));
            added.insert(c.name.toLower());
            r.addedColumns << t.name + u'.' + c.name;
        }
        for (const ForeignKeyDef &fk : t.foreignKeys) {
            if (pg) {
                if (!s.foreignKeyNames.contains(ddl.foreignKeyName(t, fk)))
                    conn_.executeDirect(ddl.addForeignKey(t, fk));
                continue;
            }
            const bool inline_ = fk.columns.size() == 1 && added.contains(fk.columns.first().toLower());
            if (!inline_ && !s.foreignKeys.value(key).contains(fkSignature(fk.columns, fk.refTable)))
                r.notes << QStringLiteral("表 %1 的外键 (%2) 引用 %3：SQLite 要重建表才能加上，这次没有加。")
                               .arg(t.name, fk.columns.join(u", "), fk.refTable);
        }
        for (const IndexDef &ix : ddl.indexes(t)) {
            if (s.indexes.contains(ix.name))
                continue;
            conn_.executeDirect(ddl.createIndex(t, ix));
            r.createdIndexes << ix.name;
        }
    }

    for (const ViewDef &v : catalog_.views()) {
        conn_.executeDirect(ddl.createView(v));
        ++r.views;
    }

    for (const RowsDef &rows : catalog_.rows()) {
        const TableDef *t = catalog_.table(rows.table);
        QVector<const ColumnDef *> cols;
        for (const QString &c : rows.columns)
            cols << t->column(c);
        const QString sql = ddl.insertIfMissing(*t, rows.columns);
        for (const QStringList &row : rows.rows) {
            QVariantList args;
            for (int i = 0; i < row.size(); ++i)
                args << rowValue(*cols.at(i), row.at(i));
            if (conn_.execute(sql, args) > 0)
                ++r.insertedRows;
        }
    }

    const QString now = conn_.dialect().now();
    const QVariantList set{catalog_.version(), QString::fromLatin1(catalog_.fingerprint()), catalog_.name()};
    if (conn_.execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?, Fingerprint = ?, UpgradedAt = %1 "
                                     "WHERE SchemaName = ?").arg(now),
                      set) == 0)
        conn_.execute(QStringLiteral("INSERT INTO Xt_SchemaInfo (Version, Fingerprint, UpgradedAt, SchemaName) "
                                     "VALUES (?, ?, %1, ?)").arg(now),
                      set);

    if (pg && !grantee_.isEmpty())
        grantDataRights(conn_, grantee_, readOnly_);
    tx.commit();
    return r;
}

} // namespace ly
