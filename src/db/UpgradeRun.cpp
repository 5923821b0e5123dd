// One upgrade of a database to a catalog, inside its transaction (Upgrade::run).
#include "Upgrade.h"

#include "ActionLocks.h"
#include "Catalog.h"
#include "CommitProof.h"
#include "Connection.h"
#include "InstalledRows.h"
#include "OperatorLogin.h"
#include "Pinyin.h"
#include "RoleName.h"
#include "SchemaDdl.h"
#include "SqliteTableText.h"
#include "UpgradeRights.h"
#include "UpgradeState.h"
#include "UpgradeSteps.h"

#include <QRegularExpression>
#include <limits>

namespace ly {

namespace {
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
void refuseDuplicates(Connection &c, const TableDef &t, const IndexDef &key)
{
    const QStringList &columns = key.columns;
    const QString cols = columns.join(QStringLiteral(", "));
    // A key over the filled rows leaves the empty ones out.
    const QString where = key.whereFilled ? QStringLiteral(" WHERE ") + SchemaDdl::filledCondition(columns) : QString();
    const RecordSet rs = c.query(QStringLiteral("SELECT %1 FROM %2%3 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                                     .arg(cols, t.name, where) +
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
    // The rows their data statements change are counted (a step changes
    // only the rows it corrects); what a statement of another kind leaves
    // as the engine's count of changes is not theirs.
    void runVersionSteps()
    {
        if (r_.fromVersion <= 0)
            return;
        static const QRegularExpression changesRows(QStringLiteral("^\\s*(UPDATE|INSERT|DELETE|WITH)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
        for (const UpgradeStepDef &step : upgradeSteps(catalog_))
            if (step.version > r_.fromVersion)
                for (const QString &stmt : step.statements) {
                    const long long n = conn_.execute(stmt);
                    if (n > 0 && changesRows.match(stmt).hasMatch())
                        r_.correctedRows += n;
                }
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

    // An index an older version made that this one no longer declares (a
    // foreign key's own index, once a later index leads with its columns)
    // only costs every write of its table.
    void dropRetiredIndexes()
    {
        QSet<QString> declared;
        for (const TableDef &t : catalog_.tables())
            for (const IndexDef &ix : ddl_.indexes(t))
                declared.insert(ix.name);
        const RecordSet rs = conn_.query(
            pg_ ? QStringLiteral(
                      "SELECT t.relname AS tbl, i.relname AS idx, (SELECT pg_catalog.string_agg(a.attname, ',' ORDER BY k.n) "
                      "FROM pg_catalog.unnest(CAST(x.indkey AS pg_catalog.int2[])) WITH ORDINALITY AS k (attnum, n) "
                      "JOIN pg_catalog.pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum) AS cols "
                      "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                      "JOIN pg_catalog.pg_class t ON t.oid = x.indrelid "
                      "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                      "WHERE n.nspname = 'public' AND NOT x.indisunique AND x.indexprs IS NULL AND x.indpred IS NULL "
                      "AND pg_catalog.starts_with(CAST(i.relname AS pg_catalog.text), 'ix_')")
                : QStringLiteral("SELECT m.tbl_name AS tbl, m.name AS idx, (SELECT group_concat(p.name, ',') FROM "
                                 "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno) p) AS cols "
                                 "FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL "
                                 "AND lower(m.name) LIKE 'ix\\_%' ESCAPE '\\' AND m.sql NOT LIKE '% WHERE %' "
                                 "AND NOT EXISTS (SELECT 1 FROM pragma_index_list(m.tbl_name) l "
                                 "WHERE l.name = m.name AND l.\"unique\")"));
        for (int i = 0; i < rs.recordCount(); ++i) {
            const QString table = RecordSet::variantText(rs.at(i, u"tbl"));
            const QString name = RecordSet::variantText(rs.at(i, u"idx")).toLower();
            const QStringList columns = RecordSet::variantText(rs.at(i, u"cols")).split(u',', Qt::SkipEmptyParts);
            const TableDef *t = catalog_.table(table);
            if (!t || !existing_.contains(t->name.toLower()) || declared.contains(name) || columns.isEmpty() ||
                SchemaDdl::objectName(QStringLiteral("ix"), t->name, columns) != name)
                continue;
            conn_.executeDirect(QStringLiteral("DROP INDEX %1").arg(name));
            r_.droppedIndexes << name;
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
            upgradeInstalledRows(conn_, *catalog_.table(rows.table), rows, r_);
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
                refuseDuplicates(conn_, t, ix);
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
        throw SchemaError(versionRefusal(databaseLabel(conn_), r.fromVersion, catalog_));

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
    run.dropRetiredIndexes();
    run.reportDangling();
    run.createViews();
    run.installRows();
    run.recordVersion();
    if (pg) {
        if (!grantee.isEmpty())
            grantDataRights(conn_, grantee, catalog_);
        // The operators' table makes an account set: its login goes through
        // the owner's functions.
        if (catalog_.table(u"Gy_Czygl")) {
            OperatorLogin::install(conn_, grantee);
            ActionLocks::install(conn_, grantee);
        }
        if (catalog_.table(u"Xt_CommitProof"))
            CommitProof::install(conn_, grantee);
        refuseForeignObjects(conn_);
    }
    tx.commit();
    return r;
}

} // namespace ly
