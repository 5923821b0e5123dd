// An upgrade of a database to a catalog, and the version a database records.
#include "Upgrade.h"

#include "Connection.h"
#include "SchemaVersion.h"
#include "UpgradeState.h"

namespace ly {

// Both are kept as references, so the connection and the catalog must outlive this object.
Upgrade::Upgrade(Connection &conn, const Catalog &catalog) : conn_(conn), catalog_(catalog) {}

int Upgrade::storedVersion(Connection &conn, const Catalog &catalog)
{
    const DbState s = readState(conn);
    // Tested before the version table is looked for, so that a new, empty database counts as
    // version 0 instead of being refused.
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
        // Another catalog's row does not end the search, since ours may come later. The refusal
        // follows only when no row matched.
        others << name;
    }
    if (!others.isEmpty())
        throw SchemaError(QStringLiteral("数据库 %1 存放的是 %2 结构，不是 %3 结构。")
                              .arg(databaseLabel(conn), others.join(u','), catalog.name()));
    // The version table exists but holds no rows. run() then starts from 0, which skips the
    // version steps.
    return 0;
}

int Upgrade::recordedVersion(Connection &conn, const Catalog &catalog)
{
    const QVariant v = conn.scalar(QStringLiteral("SELECT Version FROM Xt_SchemaInfo WHERE SchemaName = ?"),
                                   {catalog.name()});
    // No row and a NULL version both read as 0; unlike storedVersion, nothing here tells an empty
    // database from one of another catalog.
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

QString Upgrade::versionRefusal(const QString &database, int stored, const Catalog &catalog)
{
    return schemaVersionRefusalText(database, stored, catalog.version());
}

} // namespace ly
