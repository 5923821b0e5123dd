// The administration's server and its databases: connections as the owner,
// databases made, dropped and brought up to a catalog.
#include "Admin.h"

#include "AdminFailure.h"
#include "Catalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ly {

namespace {
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

Admin::Admin(const InstallSettings &settings, const QString &server) : settings_(settings)
{
    server_ = server.trimmed();
    if (server_.isEmpty())
        server_ = settings_.defaultServer.trimmed();
    if (settings_.engine == Engine::SQLite) {
        if (server_.isEmpty())
            server_ = InstallSettings::defaultDataFolder();
        defaultFolder_ = QDir::cleanPath(server_) == QDir::cleanPath(InstallSettings::defaultDataFolder());
    }
}

void Admin::say(const QString &line) const
{
    if (progress_)
        progress_(line);
}

QString Admin::databaseName(const QString &name) const
{
    const QString n = name.trimmed();
    if (!ConnectionParams::isValidDatabaseName(n))
        throw SchemaError(QStringLiteral("数据库名“%1”不合法：只能用字母、数字和下划线，最长 63 个字符。").arg(n));
    return settings_.engine == Engine::PostgreSQL ? n.toLower() : n;
}

ConnectionParams Admin::params(const QString &database, bool asOwner) const
{
    ConnectionParams p;
    p.engine = settings_.engine;
    p.server = server_;
    p.database = database;
    p.user = asOwner ? settings_.ownerUser : settings_.user;
    p.password = asOwner ? settings_.ownerPassword : settings_.password;
    p.connectTimeoutSec = settings_.connectTimeoutSec;
    // The admin's waits on a silent server end at the bound the
    // workstations have.
    p.serverWaitSec = settings_.serverWaitSec;
    p.sslMode = settings_.sslMode;
    p.sslRootCert = settings_.sslRootCert;
    return p;
}

void Admin::requireOwner() const
{
    if (settings_.engine == Engine::PostgreSQL && settings_.ownerUser.trimmed().isEmpty())
        throw SchemaError(QStringLiteral("设置文件 %1 中没有数据库所有者（owner_user），请先执行 init-settings。")
                              .arg(InstallSettings::path()));
}

void Admin::ensureFolder() const
{
    if (settings_.engine != Engine::SQLite)
        return;
    if (defaultFolder_ && !QFileInfo::exists(server_)) {
        // The databases hold password hashes: the folder is its owner's alone.
        QDir().mkpath(server_);
        QFile::setPermissions(server_, kOwnerFolder);
    }
    if (!QFileInfo(server_).isDir())
        throw SchemaError(QStringLiteral("数据文件夹 %1 不存在。").arg(server_));
}

void Admin::openOwner(Connection &c, const QString &database, bool create)
{
    requireOwner();
    ensureFolder();
    ConnectionParams p = params(database, true);
    p.createIfMissing = create;
    try {
        c.open(p);
        // Keep the server's notices ("... already exists, skipping") off the
        // operator's screen: a failure is reported in one line of our own.
        // The owner's statements find names in the catalog and in public
        // only (never in a schema named like the owner, which someone else
        // might make), and on the server's own database in the catalog only:
        // its public schema may be open to everyone.
        if (settings_.engine == Engine::PostgreSQL) {
            c.executeDirect(QStringLiteral("SET client_min_messages TO warning"));
            c.executeDirect(database == u"postgres" ? QStringLiteral("SET search_path = pg_catalog, pg_temp")
                                                    : QStringLiteral("SET search_path = public, pg_temp"));
        }
    } catch (const DbError &e) {
        failDb(e, server_, database);
    }
}

void Admin::openMaster(Connection &c)
{
    openOwner(c, masterDatabase());
    c.setCatalog(&Catalog::master());
}

Connection &Admin::serverConnection()
{
    if (!serverConn_ || !serverConn_->isOpen()) {
        serverConn_ = std::make_unique<Connection>();
        openOwner(*serverConn_, QStringLiteral("postgres"));
    }
    return *serverConn_;
}

bool Admin::databaseExists(const QString &database)
{
    const QString name = databaseName(database);
    if (settings_.engine == Engine::SQLite) {
        ensureFolder();
        return QFileInfo::exists(params(name, true).sqliteFile());
    }
    try {
        return serverConnection()
            .scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname OPERATOR(pg_catalog.=) ?"), {name})
            .isValid();
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
}

void Admin::createEmptyDatabase(const QString &database)
{
    const QString name = databaseName(database);
    if (databaseExists(name))
        throw SchemaError(QStringLiteral("数据库 %1 已存在。").arg(name));
    if (settings_.engine == Engine::SQLite) {
        Connection c; // creates the file, readable by its owner only
        openOwner(c, name, true);
        return;
    }
    try {
        // A database name cannot be bound; databaseName() has checked it.
        serverConnection().executeDirect(Dialect::createDatabase(name));
        // Only the owner and the workstations' role may connect to it (the
        // upgrade gives the role CONNECT); nobody may make temporary tables.
        serverConnection().executeDirect(
            QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(name));
    } catch (const DbError &e) {
        failDb(e, server_, name);
    }
}

void Admin::dropDatabase(const QString &database)
{
    const QString name = databaseName(database);
    if (settings_.engine == Engine::SQLite) {
        const QString file = params(name, true).sqliteFile();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(file + QLatin1String(suffix));
        return;
    }
    try {
        serverConnection().executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const DbError &e) {
        failDb(e, server_, name);
    }
}

UpgradeResult Admin::upgradeDatabase(const QString &database, const Catalog &catalog, bool announceCurrent)
{
    return upgradeTo(database, catalog, announceCurrent, nullptr);
}

UpgradeResult Admin::upgradeTo(const QString &database, const Catalog &catalog, bool announceCurrent,
                               const AccountSetInfo *upkeep)
{
    const QString name = databaseName(database);
    if (!databaseExists(name))
        throw SchemaError(QStringLiteral("数据库 %1 不存在。").arg(name));
    QString grantee;
    if (settings_.engine == Engine::PostgreSQL) {
        grantee = settings_.user.trimmed();
        if (grantee == settings_.ownerUser.trimmed().toLower())
            grantee.clear();
    }
    // The database's upgrade, and the run's work on the login's role, wait
    // for another run's, and the other for them, until this upgrade is done
    // (the turn goes with the scope).
    const std::unique_ptr<RunTurns> turn =
        waitForOtherRuns(name, !roleChecked_ || (!grantee.isEmpty() && !roleRestored_));
    if (settings_.engine == Engine::PostgreSQL) {
        ensureWorkstationRole();
        try {
            narrowDatabaseRights(name, grantee);
        } catch (const DbError &e) {
            failDb(e, server_, name);
        }
        if (!grantee.isEmpty())
            restoreWorkstationRole(name);
        leaveRoleTurn(turn.get());
    }
    Connection c;
    openOwner(c, name);
    c.setCatalog(&catalog);
    UpgradeResult r;
    try {
        endTableLockHolders(c, grantee);
        Upgrade up(c, catalog);
        up.setGrantee(grantee);
        r = up.run();
    } catch (const DbError &e) {
        failLocked(c, e, name, grantee, true);
    }
    const QStringList lockNotes = settings_.engine == Engine::PostgreSQL ? lockTableNotes(c, name, grantee) : QStringList();
    // What the set needs as time goes on comes whether the schema changed
    // or not: a set up to date may still need its next accounting year.
    QStringList kept;
    if (upkeep) {
        AccountSetInfo set = *upkeep;
        set.database = name;
        kept = runUpkeep(c, set);
    }
    const bool changed = r.fromVersion != r.toVersion || !r.createdTables.isEmpty() || !r.addedColumns.isEmpty() ||
                         !r.widenedColumns.isEmpty() || !r.createdIndexes.isEmpty() || !r.droppedIndexes.isEmpty() ||
                         r.insertedRows > 0 || r.replacedRows > 0 || r.correctedRows > 0 || !r.notes.isEmpty();
    if (r.fromVersion == 0)
        say(QStringLiteral("数据库 %1：建立 %2 个表，结构版本 %3。").arg(name).arg(r.createdTables.size()).arg(r.toVersion));
    else if (changed)
        say(QStringLiteral("数据库 %1：结构版本 %2 → %3，新表 %4 个，新列 %5 个，新装数据 %6 行，更正数据 %7 行。")
                .arg(name)
                .arg(r.fromVersion)
                .arg(r.toVersion)
                .arg(r.createdTables.size())
                .arg(r.addedColumns.size())
                .arg(r.insertedRows)
                .arg(r.replacedRows + r.correctedRows));
    else if (announceCurrent && kept.isEmpty())
        say(QStringLiteral("数据库 %1：结构版本 %2，已是最新。").arg(name).arg(r.toVersion));
    for (const QString &line : std::as_const(kept))
        say(line);
    if (r.fromVersion != 0 && !r.widenedColumns.isEmpty())
        say(QStringLiteral("数据库 %1：加宽的列：%2。").arg(name, r.widenedColumns.join(QStringLiteral("，"))));
    if (r.fromVersion != 0 && !r.droppedIndexes.isEmpty())
        say(QStringLiteral("数据库 %1：删除了本版不再有的旧索引：%2。").arg(name, r.droppedIndexes.join(QStringLiteral("，"))));
    if (r.editedRows > 0)
        say(QStringLiteral("注意：数据库 %1 中有 %2 行安装数据已被用户修改，新版本对它们的更正没有写入。").arg(name).arg(r.editedRows));
    for (const QString &n : std::as_const(r.notes))
        say(QStringLiteral("注意：") + n);
    for (const QString &n : lockNotes)
        say(QStringLiteral("注意：") + n);
    return r;
}

} // namespace ly
