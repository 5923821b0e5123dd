#include "db/RowVersion.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace ly {

namespace {

// "<table>|<id column>" as the catalog spells them, or a DbError.
std::pair<QString, QString> checkedNames(const Connection &conn, const QString &table, const QString &idColumn)
{
    const TableDef *td = conn.catalog().table(table);
    if (!td)
        throw DbError(DbError::NotFound, QStringLiteral("table %1 is not in the catalog").arg(table));
    if (!td->versioned)
        throw DbError(DbError::Other, QStringLiteral("table %1 carries no row version").arg(td->name));
    const ColumnDef *col = td->column(idColumn);
    if (!col)
        throw DbError(DbError::NotFound, QStringLiteral("column %1 is not in table %2").arg(idColumn, td->name));
    return {td->name, col->name};
}

} // namespace

void requireLoadedVersion(long long loadedVersion)
{
    if (loadedVersion < 0 && loadedVersion != kVersionNotChecked)
        throw DbError(DbError::Conflict, QStringLiteral("a stored row written without the version it was loaded with"));
}

long long readRowVersion(Connection &conn, const QString &table, const QString &idColumn, long long id)
{
    const auto [t, c] = checkedNames(conn, table, idColumn);
    const QVariant v = conn.scalar(QStringLiteral("SELECT RowVer FROM %1 WHERE %2 = ?").arg(t, c), {id});
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

bool claimRowVersion(Connection &conn, const QString &table, const QString &idColumn, long long id,
                     long long loadedVersion)
{
    if (!conn.inTransaction())
        throw std::logic_error("claimRowVersion: runs inside the caller's transaction");
    const auto [t, c] = checkedNames(conn, table, idColumn);
    const auto changed = [&] {
        return DbError(DbError::Conflict, QStringLiteral("%1 %2 was saved by another user since it was loaded").arg(t).arg(id));
    };
    // No one writes over a row whose version he never read: gone, it is
    // told as gone; there, as changed by another user.
    if (loadedVersion < 0 && loadedVersion != kVersionNotChecked) {
        if (readRowVersion(conn, t, c, id) < 0)
            return false;
        throw changed();
    }
    // One statement takes the lock, checks the version and moves it on.
    QString sql = QStringLiteral("UPDATE %1 SET RowVer = RowVer + 1 WHERE %2 = ?").arg(t, c);
    QVariantList args{id};
    if (loadedVersion != kVersionNotChecked) {
        sql += QStringLiteral(" AND RowVer = ?");
        args << loadedVersion;
    }
    if (conn.execute(sql, args) > 0)
        return true;
    if (readRowVersion(conn, t, c, id) < 0)
        return false;
    throw changed();
}

} // namespace ly
