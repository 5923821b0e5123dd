#include "Admin.h"

#include "Catalog.h"
#include "DataEnvironment.h"
#include "Platform.h"
#include "RoleName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>


namespace ly {

namespace {
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// What an operator may name a new database: the same rule on both engines
// (PostgreSQL would fold capitals to lower case behind his back).
bool isLowerCaseName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,63}$"));
    return re.match(name).hasMatch();
}

QString lowerCaseRule(const QString &name)
{
    return QStringLiteral("数据库名“%1”不合法：只能用小写字母、数字和下划线，最长 63 个字符。").arg(name);
}

// A failure of a database being made, with what became of the half-made database.
QString withRemoval(const QString &message, const QString &database, bool removed)
{
    QString m = message.trimmed();
    while (m.endsWith(u'。') || m.endsWith(u'!') || m.endsWith(u'！') || m.endsWith(u'.'))
        m.chop(1);
    return m + (removed ? QStringLiteral("；未建成的数据库 %1 已删除。").arg(database)
                        : QStringLiteral("；未建成的数据库 %1 没能删除，请手工删除。").arg(database));
}

QString firstLine(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype nl = t.indexOf(u'\n');
    return (nl < 0 ? t : t.left(nl)).trimmed();
}

struct Steps {
    QVector<QPair<QString, AccountSetStep>> create;
    QVector<QPair<QString, AccountSetStep>> demo;
};

Steps &steps()
{
    static Steps s;
    return s;
}

void addStep(QVector<QPair<QString, AccountSetStep>> &list, const QString &name, AccountSetStep step)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).first == name) {
            if (step)
                list[i].second = std::move(step);
            else
                list.removeAt(i);
            return;
        }
    }
    if (step)
        list.append({name, std::move(step)});
}

QStringList namesOf(const QVector<QPair<QString, AccountSetStep>> &list)
{
    QStringList out;
    for (const auto &entry : list)
        out << entry.first;
    return out;
}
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

// Turns a database failure into the one line the operator reads.
[[noreturn]] static void failDb(const DbError &e, const QString &server, const QString &database)
{
    if (e.kind() == DbError::ConnectionLost)
        throw SchemaError(QStringLiteral("无法连接数据服务器 %1（数据库 %2）：%3").arg(server, database, firstLine(e.message())));
    throw SchemaError(QStringLiteral("数据库 %1 出错：%2").arg(database, firstLine(e.message())));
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

void Admin::ensureWorkstationRole(bool resetPassword)
{
    if (settings_.engine != Engine::PostgreSQL)
        return;
    const QString role = settings_.user.trimmed();
    if (role.isEmpty())
        throw SchemaError(QStringLiteral("设置文件 %1 中没有工作站的数据库用户（user），请先执行 init-settings。")
                              .arg(InstallSettings::path()));
    if (!isValidRoleName(role))
        throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
    if (role == settings_.ownerUser.trimmed().toLower())
        return;
    if (roleChecked_ && !resetPassword)
        return;
    try {
        Connection &s = serverConnection();
        const bool exists =
            s.scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname OPERATOR(pg_catalog.=) ?"), {role})
                .isValid();
        if (!exists || resetPassword) {
            if (settings_.password.isEmpty())
                throw SchemaError(QStringLiteral("工作站用户 %1 的密码为空，请先执行 init-settings。").arg(role));
            // Neither the name nor the password can be bound in CREATE ROLE:
            // both travel as bound values into settings of this session and the
            // server quotes them itself. Only the verifier is sent, never the password.
            s.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false), "
                                   "pg_catalog.set_config('lanyue.role_secret', ?, false)"),
                    {role, scramVerifier(settings_.password)});
            s.executeDirect(exists
                                ? QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I LOGIN PASSWORD %L', "
                                                 "pg_catalog.current_setting('lanyue.role_name'), "
                                                 "pg_catalog.current_setting('lanyue.role_secret')); END $$")
                                : QStringLiteral("DO $$ BEGIN EXECUTE pg_catalog.format('CREATE ROLE %I LOGIN PASSWORD %L', "
                                                 "pg_catalog.current_setting('lanyue.role_name'), "
                                                 "pg_catalog.current_setting('lanyue.role_secret')); END $$"));
            s.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_secret', '', false)"));
            say(exists ? QStringLiteral("已重设数据库用户 %1 的密码。").arg(role)
                       : QStringLiteral("已建立数据库用户 %1。").arg(role));
        }
        limitWorkstationConnections(s, role);
        roleChecked_ = true;
    } catch (const DbError &e) {
        failDb(e, server_, QStringLiteral("postgres"));
    }
}

QString Admin::workstationLimitText(const QString &role, int limit)
{
    const int workstations = limit / kWorkstationSessions;
    if (workstations < 1)
        return QStringLiteral("工作站用户 %1 的连接数上限设为 %2（CONNECTION LIMIT），不够一个工作站使用（每个工作站最多 %3 个连接），"
                              "请加大数据服务器的 max_connections。")
            .arg(role)
            .arg(limit)
            .arg(kWorkstationSessions);
    return QStringLiteral("工作站用户 %1 的连接数上限设为 %2（CONNECTION LIMIT），可供 %3 个工作站同时使用（每个工作站最多 %4 个连接）。")
        .arg(role)
        .arg(limit)
        .arg(workstations)
        .arg(kWorkstationSessions);
}

int Admin::workstationConnectionLimit(int maxConnections, int superuserReserved, int ownerConnections)
{
    return std::max(0, maxConnections - superuserReserved - std::max(0, ownerConnections));
}

void Admin::limitWorkstationConnections(Connection &server, const QString &role)
{
    const RecordSet rs = server.query(
        QStringLiteral("SELECT CAST(pg_catalog.current_setting('max_connections') AS integer) AS most, "
                       "CAST(pg_catalog.current_setting('superuser_reserved_connections') AS integer) AS reserved, "
                       "(SELECT r.rolconnlimit FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) ?) AS now"),
        {role});
    const int most = rs.toInt(u"most");
    const int reserved = rs.toInt(u"reserved");
    const int limit = workstationConnectionLimit(most, reserved, settings_.ownerConnections);
    if (limit < 1)
        throw SchemaError(QStringLiteral("数据服务器最多 %1 个连接（max_connections），减去超级用户保留的 %2 个和留给数据库所有者的 "
                                         "%3 个（设置 owner_connections）后，工作站用户 %4 没有连接可用。")
                              .arg(most)
                              .arg(reserved)
                              .arg(settings_.ownerConnections)
                              .arg(role));
    // Changed only when it differs: every admin run of every machine would
    // otherwise rewrite the role's row, and two at once fail on each other.
    if (rs.toInt(u"now") == limit)
        return;
    // As in CREATE ROLE, neither the name nor the number goes into the text.
    server.query(QStringLiteral("SELECT pg_catalog.set_config('lanyue.role_name', ?, false), "
                                "pg_catalog.set_config('lanyue.role_limit', ?, false)"),
                 {role, QString::number(limit)});
    server.executeDirect(QStringLiteral(
        "DO $$ BEGIN EXECUTE pg_catalog.format('ALTER ROLE %I CONNECTION LIMIT %s', "
        "pg_catalog.current_setting('lanyue.role_name'), "
        "CAST(pg_catalog.current_setting('lanyue.role_limit') AS integer)); END $$"));
    say(workstationLimitText(role, limit));
}

void Admin::narrowDatabaseRights(const QString &database, const QString &grantee)
{
    Connection &s = serverConnection();
    // A database name and a checked role name cannot be bound.
    s.executeDirect(QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(database));
    if (!grantee.isEmpty()) {
        s.executeDirect(QStringLiteral("REVOKE ALL ON DATABASE %1 FROM %2").arg(database, grantee));
        s.executeDirect(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, grantee));
    }
    // Only the database's owner can revoke what PUBLIC was given; for anyone
    // else the server revokes nothing and says no more than a warning.
    const bool open = s.scalar(QStringLiteral("SELECT pg_catalog.has_database_privilege('public', CAST(? AS pg_catalog.text), "
                                              "'CONNECT') OR pg_catalog.has_database_privilege('public', "
                                              "CAST(? AS pg_catalog.text), 'TEMPORARY')"),
                               {database, database})
                          .toBool();
    if (open)
        throw SchemaError(QStringLiteral("数据库 %1 仍允许所有用户连接和建立临时表（它不属于 %2）：请由它的所有者或超级用户执行 "
                                         "REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC 后再升级。")
                              .arg(database, settings_.ownerUser.trimmed()));
}

UpgradeResult Admin::upgradeDatabase(const QString &database, const Catalog &catalog, bool announceCurrent)
{
    const QString name = databaseName(database);
    if (!databaseExists(name))
        throw SchemaError(QStringLiteral("数据库 %1 不存在。").arg(name));
    QString grantee;
    if (settings_.engine == Engine::PostgreSQL) {
        ensureWorkstationRole();
        grantee = settings_.user.trimmed();
        if (grantee == settings_.ownerUser.trimmed().toLower())
            grantee.clear();
    }
    if (settings_.engine == Engine::PostgreSQL) {
        try {
            narrowDatabaseRights(name, grantee);
        } catch (const DbError &e) {
            failDb(e, server_, name);
        }
    }
    Connection c;
    openOwner(c, name);
    c.setCatalog(&catalog);
    UpgradeResult r;
    try {
        Upgrade up(c, catalog);
        up.setGrantee(grantee);
        r = up.run();
    } catch (const DbError &e) {
        failDb(e, server_, name);
    }
    const bool changed = r.fromVersion != r.toVersion || !r.createdTables.isEmpty() || !r.addedColumns.isEmpty() ||
                         !r.widenedColumns.isEmpty() || !r.createdIndexes.isEmpty() || r.insertedRows > 0 || r.replacedRows > 0 || !r.notes.isEmpty();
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
                .arg(r.replacedRows));
    else if (announceCurrent)
        say(QStringLiteral("数据库 %1：结构版本 %2，已是最新。").arg(name).arg(r.toVersion));
    if (r.fromVersion != 0 && !r.widenedColumns.isEmpty())
        say(QStringLiteral("数据库 %1：加宽的列：%2。").arg(name, r.widenedColumns.join(QStringLiteral("，"))));
    if (r.editedRows > 0)
        say(QStringLiteral("注意：数据库 %1 中有 %2 行安装数据已被用户修改，新版本对它们的更正没有写入。").arg(name).arg(r.editedRows));
    for (const QString &n : std::as_const(r.notes))
        say(QStringLiteral("注意：") + n);
    return r;
}

void Admin::runSteps(bool demo, const AccountSetInfo &set)
{
    const auto list = demo ? steps().demo : steps().create;
    if (list.isEmpty())
        return;
    Connection c;
    openOwner(c, set.database);
    for (const auto &step : list) {
        try {
            step.second(c, set);
        } catch (const SchemaError &) {
            throw;
        } catch (const DbError &e) {
            throw SchemaError(QStringLiteral("帐套 %1 的步骤“%2”失败：%3").arg(set.number, step.first, firstLine(e.message())));
        } catch (const std::exception &e) {
            throw SchemaError(QStringLiteral("帐套 %1 的步骤“%2”失败：%3")
                                  .arg(set.number, step.first, firstLine(QString::fromUtf8(e.what()))));
        }
    }
}

bool Admin::removeHalfMade(const QString &database)
{
    try {
        dropDatabase(database);
        return !databaseExists(database);
    } catch (...) {
        return false;
    }
}

void Admin::buildAccountSet(const AccountSetInfo &set)
{
    createEmptyDatabase(set.database);
    try {
        upgradeDatabase(set.database, Catalog::accountSet());
        runSteps(false, set);
    } catch (const SchemaError &e) {
        // Leave nothing half made behind: a second try must find no database.
        const bool removed = removeHalfMade(set.database);
        throw SchemaError(withRemoval(e.message(), databaseName(set.database), removed));
    } catch (...) {
        removeHalfMade(set.database);
        throw;
    }
}

QVector<AccountSetInfo> Admin::readAccountSets(Connection &master)
{
    QVector<AccountSetInfo> out;
    try {
        const RecordSet rs = master.query(QStringLiteral(
            "SELECT Number, CountingRoomName, DataBasesName, YNuse FROM KWSystem_Databases ORDER BY Number"));
        for (int i = 0; i < rs.recordCount(); ++i)
            out << AccountSetInfo{RecordSet::variantText(rs.at(i, u"Number")).trimmed(),
                                  RecordSet::variantText(rs.at(i, u"CountingRoomName")).trimmed(),
                                  RecordSet::variantText(rs.at(i, u"DataBasesName")).trimmed(),
                                  rs.at(i, u"YNuse").toInt() == 1};
    } catch (const DbError &e) {
        failDb(e, server_, master.params().database);
    }
    return out;
}

UpgradeResult Admin::ensureMasterUpToDate(bool announceCurrent)
{
    const QString master = masterDatabase();
    if (!databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 不存在，请先执行 create-master。").arg(master));
    return upgradeDatabase(master, Catalog::master(), announceCurrent);
}

void Admin::createMaster()
{
    const QString master = masterDatabase();
    if (databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 已存在。").arg(master));
    createEmptyDatabase(master);
    try {
        upgradeDatabase(master, Catalog::master());
    } catch (...) {
        try {
            dropDatabase(master);
        } catch (...) {
        }
        throw;
    }
    say(QStringLiteral("主数据库 %1 已建立。").arg(master));
}

AccountSetInfo Admin::create(const QString &number, const QString &name, const QString &database)
{
    const TableDef *t = Catalog::master().table(u"KWSystem_Databases");
    if (!isLowerCaseName(database.trimmed()))
        throw SchemaError(lowerCaseRule(database.trimmed()));
    AccountSetInfo set{number.trimmed(), name.trimmed(), databaseName(database), true};
    if (set.number.isEmpty() || set.number.size() > t->column(u"Number")->length)
        throw SchemaError(QStringLiteral("帐套号“%1”不合法：不能为空，最长 %2 个字符。")
                              .arg(set.number)
                              .arg(t->column(u"Number")->length));
    if (set.name.isEmpty() || set.name.size() > t->column(u"CountingRoomName")->length)
        throw SchemaError(QStringLiteral("帐套名称“%1”不合法：不能为空，最长 %2 个字符。")
                              .arg(set.name)
                              .arg(t->column(u"CountingRoomName")->length));
    const QString master = masterDatabase();
    if (set.database.compare(master, Qt::CaseInsensitive) == 0)
        throw SchemaError(QStringLiteral("数据库名 %1 是主数据库的名字。").arg(set.database));

    ensureMasterUpToDate();
    Connection m;
    openMaster(m);
    for (const AccountSetInfo &other : readAccountSets(m)) {
        if (other.number.compare(set.number, Qt::CaseInsensitive) == 0)
            throw SchemaError(QStringLiteral("帐套号 %1 已存在。").arg(other.number));
        if (other.database.compare(set.database, Qt::CaseInsensitive) == 0)
            throw SchemaError(QStringLiteral("数据库 %1 已被帐套 %2 使用。").arg(set.database, other.number));
    }
    if (databaseExists(set.database))
        throw SchemaError(QStringLiteral("数据库 %1 已存在。").arg(set.database));

    buildAccountSet(set);
    try {
        m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                 "VALUES (?, ?, ?, 1)"),
                  {set.number, set.name, set.database});
    } catch (const DbError &e) {
        const bool removed = removeHalfMade(set.database);
        if (e.kind() == DbError::Duplicate)
            throw SchemaError(withRemoval(QStringLiteral("帐套号 %1 已存在。").arg(set.number), set.database, removed));
        try {
            failDb(e, server_, master);
        } catch (const SchemaError &f) {
            throw SchemaError(withRemoval(f.message(), set.database, removed));
        }
    }
    say(QStringLiteral("帐套 %1-%2 已建立，数据库 %3。").arg(set.number, set.name, set.database));
    return set;
}

UpgradeResult Admin::upgrade(const QString &database)
{
    const QString name = database.trimmed();
    // The master keeps the name the settings give it ("Master").
    if (name.compare(settings_.masterName.trimmed(), Qt::CaseInsensitive) == 0)
        return upgradeDatabase(masterDatabase(), Catalog::master());
    if (!isLowerCaseName(name))
        throw SchemaError(lowerCaseRule(name));
    return upgradeDatabase(name, Catalog::accountSet());
}

QVector<UpgradeOutcome> Admin::upgradeAll()
{
    QVector<UpgradeOutcome> out;
    const QString master = masterDatabase();
    out << UpgradeOutcome{master, ensureMasterUpToDate(true), {}};
    Connection m;
    openMaster(m);
    const QVector<AccountSetInfo> sets = readAccountSets(m);
    m.close();
    QStringList done;
    for (const AccountSetInfo &set : sets) {
        if (done.contains(set.database, Qt::CaseInsensitive))
            continue;
        done << set.database;
        UpgradeOutcome o;
        o.database = set.database;
        try {
            o.result = upgradeDatabase(set.database, Catalog::accountSet());
        } catch (const SchemaError &e) {
            o.error = e.message();
        }
        out << o;
    }
    return out;
}

QVector<AccountSetInfo> Admin::list()
{
    const QString master = masterDatabase();
    if (!databaseExists(master))
        throw SchemaError(QStringLiteral("主数据库 %1 不存在，请先执行 create-master。").arg(master));
    Connection m;
    openMaster(m);
    return readAccountSets(m);
}

AccountSetInfo Admin::demo()
{
    const QString master = masterDatabase();
    if (databaseExists(master))
        upgradeDatabase(master, Catalog::master(), false);
    else
        createMaster();

    AccountSetInfo set{kDemoNumber, kDemoName, databaseName(kDemoDatabase), true};
    Connection m;
    openMaster(m);
    bool listed = false;
    for (const AccountSetInfo &other : readAccountSets(m)) {
        const bool sameNumber = other.number.compare(set.number, Qt::CaseInsensitive) == 0;
        const bool sameDb = other.database.compare(set.database, Qt::CaseInsensitive) == 0;
        if (sameNumber && !sameDb)
            throw SchemaError(QStringLiteral("帐套号 %1 已被数据库 %2 使用。").arg(other.number, other.database));
        if (sameDb && !sameNumber)
            throw SchemaError(QStringLiteral("数据库 %1 已被帐套 %2 使用。").arg(set.database, other.number));
        if (sameNumber) {
            listed = true;
            set.name = other.name;
        }
    }
    if (databaseExists(set.database))
        upgradeDatabase(set.database, Catalog::accountSet());
    else
        buildAccountSet(set);
    try {
        if (listed)
            m.execute(QStringLiteral("UPDATE KWSystem_Databases SET YNuse = 1 WHERE Number = ?"), {set.number});
        else
            m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                     "VALUES (?, ?, ?, 1)"),
                      {set.number, set.name, set.database});
    } catch (const DbError &e) {
        failDb(e, server_, master);
    }
    runSteps(true, set);
    say(QStringLiteral("演示帐套 %1-%2 已就绪，数据库 %3。").arg(set.number, set.name, set.database));
    return set;
}

void Admin::addCreateStep(const QString &name, AccountSetStep step)
{
    addStep(steps().create, name, std::move(step));
}

void Admin::addDemoStep(const QString &name, AccountSetStep step)
{
    addStep(steps().demo, name, std::move(step));
}

QStringList Admin::createStepNames()
{
    return namesOf(steps().create);
}

QStringList Admin::demoStepNames()
{
    return namesOf(steps().demo);
}

QString Admin::scramVerifier(const QString &password)
{
    constexpr int kIterations = 4096;
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QByteArray pw = password.normalized(QString::NormalizationForm_KC).toUtf8();

    // PBKDF2-HMAC-SHA-256 with one block, as RFC 7677 asks.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, pw);
    mac.addData(salt + QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray salted = u;
    for (int i = 1; i < kIterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < salted.size(); ++k)
            salted[k] = char(salted.at(k) ^ u.at(k));
    }
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

// ---------------------------------------------------------------------------
// The command line.

namespace {
const char *const kUsage =
    "用法: lanyue-admin [选项] 命令 [参数]\n"
    "\n"
    "命令:\n"
    "  init-settings          写设置文件（引擎、服务器、用户；密码从终端或 --password-stdin 读）\n"
    "  init-settings --workstation  写工作站的设置文件：引擎、服务器和工作站用户，不含数据库所有者\n"
    "  create-master          建立主数据库\n"
    "  create 编号 名称 数据库名  建立帐套（在主数据库登记并启用）\n"
    "  upgrade 数据库名        把一个数据库升级到本程序的结构\n"
    "  upgrade --all          升级主数据库和它登记的所有帐套\n"
    "  list                   列出帐套\n"
    "  demo                   建立或升级演示帐套 001-演示公司（数据库 lanyue_demo）\n"
    "  data-folder            显示数据所在（SQLite 的数据文件夹）\n"
    "\n"
    "选项:\n"
    "  --settings 文件        使用这个设置文件\n"
    "  --engine sqlite|postgresql\n"
    "  --server 文本          SQLite: 数据文件夹；PostgreSQL: 主机[:端口]\n"
    "  --user 名称            (init-settings) 工作站的数据库用户，默认 lanyue_user\n"
    "  --owner 名称           (init-settings) 数据库所有者，默认 lanyue_owner\n"
    "  --master 名称          (init-settings) 主数据库名\n"
    "  --workstation          (init-settings) 只写工作站用户，不写所有者\n"
    "  --password-stdin       (init-settings) 从标准输入读密码：第一行工作站用户的，第二行所有者的\n"
    "  --sslmode 模式         (init-settings) PostgreSQL 的 TLS：disable、allow、prefer、require、verify-ca 或 verify-full\n"
    "  --sslrootcert 文件     (init-settings) 签发数据服务器证书的根证书文件；给了它，模式就是 verify-full（或 verify-ca）\n"
    "\n"
    "不带 --settings 时用 ~/.config/lanyue/lanyue.ini；没有这个文件时按 SQLite 和默认数据文件夹工作。\n";

struct CommandLine {
    QString settingsFile, engine, server, user, owner, master, sslMode, sslRootCert;
    bool passwordStdin = false, all = false, help = false, workstation = false;
    bool engineGiven = false, serverGiven = false;
    QStringList positional;
};

bool parseArgs(const QStringList &args, CommandLine &cl, QString &error)
{
    const QStringList withValue{QStringLiteral("--settings"), QStringLiteral("--engine"), QStringLiteral("--server"),
                                QStringLiteral("--user"), QStringLiteral("--owner"), QStringLiteral("--master"),
                                QStringLiteral("--sslmode"), QStringLiteral("--sslrootcert")};
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        QString value;
        bool hasValue = false;
        if (a.startsWith(u"--") && a.contains(u'=')) {
            value = a.section(u'=', 1);
            a = a.section(u'=', 0, 0);
            hasValue = true;
        }
        if (withValue.contains(a)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("选项 %1 缺少值。").arg(a);
                    return false;
                }
                value = args.at(++i);
            }
            if (a == u"--settings")
                cl.settingsFile = value;
            else if (a == u"--engine")
                cl.engine = value.trimmed().toLower(), cl.engineGiven = true;
            else if (a == u"--server")
                cl.server = value, cl.serverGiven = true;
            else if (a == u"--user")
                cl.user = value.trimmed();
            else if (a == u"--owner")
                cl.owner = value.trimmed();
            else if (a == u"--sslmode")
                cl.sslMode = value.trimmed();
            else if (a == u"--sslrootcert")
                cl.sslRootCert = value.trimmed();
            else
                cl.master = value.trimmed();
        } else if (a == u"--password-stdin" && !hasValue) {
            cl.passwordStdin = true;
        } else if (a == u"--all" && !hasValue) {
            cl.all = true;
        } else if (a == u"--workstation" && !hasValue) {
            cl.workstation = true;
        } else if ((a == u"--help" || a == u"-h") && !hasValue) {
            cl.help = true;
        } else if (a.startsWith(u"--") || (a.startsWith(u'-') && a.size() > 1)) {
            error = QStringLiteral("不认识的选项 %1。").arg(a);
            return false;
        } else {
            cl.positional << args.at(i);
        }
    }
    if (cl.engineGiven && cl.engine != u"sqlite" && cl.engine != u"postgresql") {
        error = QStringLiteral("--engine 只能是 sqlite 或 postgresql。");
        return false;
    }
    return true;
}

// Whether a database command has the arguments it takes.
bool wellFormed(const QString &command, int args, bool all)
{
    if (command == u"create")
        return args == 3;
    if (command == u"upgrade")
        return args == (all ? 0 : 1);
    const QStringList bare{QStringLiteral("create-master"), QStringLiteral("list"), QStringLiteral("demo"),
                           QStringLiteral("data-folder")};
    return bare.contains(command) && args == 0;
}

QString narrowedNote(const QString &file)
{
    return QStringLiteral("设置文件 %1 原来别人也能读写，已改为只有所有者能读写。").arg(file);
}

// One secret: a line of `in` with --password-stdin, else typed at the terminal
// with its echo off. Never echoed, never logged.
QString readSecret(const QString &prompt, bool fromStdin, QTextStream &in, QTextStream &err)
{
    if (fromStdin) {
        if (in.atEnd())
            throw SchemaError(QStringLiteral("标准输入中缺少%1。").arg(prompt));
        return in.readLine();
    }
    if (!platform::stdinIsTerminal())
        throw SchemaError(QStringLiteral("没有终端可以输入密码：请用 --password-stdin 从标准输入提供。"));
    err << prompt << QStringLiteral("：") << Qt::flush;
    QString line;
    {
        const platform::TerminalEchoOff quiet;
        line = in.readLine();
    }
    err << Qt::endl;
    return line;
}

// The administering machine's file holds the workstation login and the
// owner role with both passwords; a workstation's file (--workstation) holds
// the workstation login only, so the owner's password never reaches it.
int initSettings(const CommandLine &cl, InstallSettings s, QTextStream &in, QTextStream &out, QTextStream &err)
{
    if (!cl.user.isEmpty())
        s.user = cl.user;
    if (cl.workstation && !cl.owner.isEmpty())
        throw SchemaError(QStringLiteral("工作站的设置文件不含数据库所有者：--workstation 不能和 --owner 一起用。"));
    if (!cl.owner.isEmpty())
        s.ownerUser = cl.owner;
    if (cl.workstation) {
        s.ownerUser.clear();
        s.ownerPassword.clear();
    }
    if (!cl.master.isEmpty()) {
        if (!ConnectionParams::isValidDatabaseName(cl.master))
            throw SchemaError(QStringLiteral("主数据库名“%1”不合法：只能用字母、数字和下划线。").arg(cl.master));
        s.masterName = cl.master;
    }
    if (s.engine != Engine::PostgreSQL && (!cl.sslMode.isEmpty() || !cl.sslRootCert.isEmpty()))
        throw SchemaError(QStringLiteral("--sslmode 和 --sslrootcert 只用于 PostgreSQL。"));
    if (!cl.sslMode.isEmpty()) {
        if (!ConnectionParams::isValidSslMode(cl.sslMode))
            throw SchemaError(QStringLiteral("--sslmode 只能是 disable、allow、prefer、require、verify-ca 或 verify-full。"));
        s.sslMode = cl.sslMode;
    }
    if (!cl.sslRootCert.isEmpty()) {
        // The program may start in any folder: the file is kept by its full name.
        const QFileInfo cert(cl.sslRootCert);
        if (!cert.isFile())
            throw SchemaError(QStringLiteral("根证书文件 %1 不存在。").arg(cl.sslRootCert));
        if (!ConnectionParams::isValidCertificatePath(cert.absoluteFilePath()))
            throw SchemaError(QStringLiteral("根证书文件名 %1 不能含有分号或控制字符。").arg(cl.sslRootCert));
        s.sslRootCert = cert.absoluteFilePath();
    }
    // A root certificate is given to check the server with: the certificate
    // and the name it is given for. Without that check a relay on the network
    // can read the login's exchange.
    QString tlsNote;
    if (!s.sslRootCert.isEmpty() && s.sslMode != u"verify-ca" && s.sslMode != u"verify-full") {
        if (!cl.sslMode.isEmpty())
            tlsNote = QStringLiteral("给了根证书：TLS 模式写为 verify-full（核对服务器的证书和主机名），不是 %1。").arg(cl.sslMode);
        s.sslMode = QStringLiteral("verify-full");
    }
    if (s.engine == Engine::PostgreSQL) {
        if (s.user.isEmpty())
            s.user = QStringLiteral("lanyue_user");
        if (!cl.workstation && s.ownerUser.isEmpty())
            s.ownerUser = QStringLiteral("lanyue_owner");
        QStringList roles{s.user};
        if (!cl.workstation)
            roles << s.ownerUser;
        for (const QString &role : roles)
            if (!isValidRoleName(role))
                throw SchemaError(QStringLiteral("数据库用户名 %1 不合法（只能用小写字母、数字和下划线）。").arg(role));
        s.password = readSecret(QStringLiteral("工作站用户 %1 的密码").arg(s.user), cl.passwordStdin, in, err);
        if (!cl.workstation)
            s.ownerPassword =
                readSecret(QStringLiteral("数据库所有者 %1 的密码").arg(s.ownerUser), cl.passwordStdin, in, err);
        if (s.password.isEmpty() || (!cl.workstation && s.ownerPassword.isEmpty()))
            throw SchemaError(QStringLiteral("密码不能为空。"));
    }
    const bool narrowed = s.save();
    out << QStringLiteral("设置已写入 %1。").arg(InstallSettings::path()) << Qt::endl;
    if (!tlsNote.isEmpty())
        out << tlsNote << Qt::endl;
    if (narrowed)
        out << narrowedNote(InstallSettings::path()) << Qt::endl;
    return 0;
}
} // namespace

int runAdminCommand(const QStringList &args, QTextStream &in, QTextStream &out, QTextStream &err)
{
    CommandLine cl;
    QString error;
    auto usageError = [&](const QString &msg) {
        err << QStringLiteral("lanyue-admin: ") << msg << Qt::endl
            << QStringLiteral("lanyue-admin --help 显示用法。") << Qt::endl;
        return 2;
    };
    if (!parseArgs(args, cl, error))
        return usageError(error);
    if (cl.help || cl.positional.isEmpty() || cl.positional.first() == u"help") {
        out << QString::fromUtf8(kUsage) << Qt::flush;
        return cl.help || !cl.positional.isEmpty() ? 0 : 2;
    }
    const QString command = cl.positional.first();
    const QStringList rest = cl.positional.mid(1);
    auto wantArgs = [&](int n) { return rest.size() == n; };

    try {
        if (!cl.settingsFile.isEmpty())
            InstallSettings::setOverridePath(QFileInfo(cl.settingsFile).absoluteFilePath());
        bool narrowed = false;
        InstallSettings s = InstallSettings::load(&narrowed);
        if (narrowed)
            out << narrowedNote(InstallSettings::path()) << Qt::endl;
        if (cl.engineGiven) {
            const Engine e = cl.engine == u"postgresql" ? Engine::PostgreSQL : Engine::SQLite;
            // A server written for the other engine means nothing to this one.
            if (e != s.engine && !cl.serverGiven)
                s.defaultServer = e == Engine::SQLite ? InstallSettings::defaultDataFolder() : QStringLiteral("localhost");
            s.engine = e;
        }
        if (cl.serverGiven)
            s.defaultServer = cl.server.trimmed();

        if (command == u"init-settings") {
            if (!wantArgs(0))
                return usageError(QStringLiteral("init-settings 不带参数。"));
            return initSettings(cl, s, in, out, err);
        }

        // Without its settings file a command works on SQLite: say so, or a
        // PostgreSQL installation would be looked for in a folder.
        if (!s.missingFile.isEmpty() && !cl.engineGiven && wellFormed(command, int(rest.size()), cl.all))
            err << QStringLiteral("lanyue-admin: 没有找到设置文件 %1，按 SQLite 工作（数据文件夹 %2）。")
                       .arg(s.missingFile, s.defaultServer)
                << Qt::endl;
        Admin admin(s);
        admin.setProgress([&out](const QString &line) { out << line << Qt::endl; });
        if (command == u"data-folder" && wantArgs(0)) {
            out << admin.server() << Qt::endl;
        } else if (command == u"create-master" && wantArgs(0)) {
            admin.createMaster();
        } else if (command == u"create" && wantArgs(3)) {
            admin.create(rest.at(0), rest.at(1), rest.at(2));
        } else if (command == u"upgrade" && cl.all && wantArgs(0)) {
            int failed = 0;
            for (const UpgradeOutcome &o : admin.upgradeAll()) {
                if (!o.error.isEmpty()) {
                    ++failed;
                    err << QStringLiteral("lanyue-admin: ") << o.error << Qt::endl;
                }
            }
            return failed ? 1 : 0;
        } else if (command == u"upgrade" && !cl.all && wantArgs(1)) {
            admin.upgrade(rest.at(0));
        } else if (command == u"list" && wantArgs(0)) {
            const QVector<AccountSetInfo> sets = admin.list();
            out << QStringLiteral("编号\t名称\t数据库\t启用") << Qt::endl;
            for (const AccountSetInfo &a : sets)
                out << a.number << u'\t' << a.name << u'\t' << a.database << u'\t' << (a.inUse ? 1 : 0) << Qt::endl;
        } else if (command == u"demo" && wantArgs(0)) {
            admin.demo();
        } else {
            const QStringList known{QStringLiteral("init-settings"), QStringLiteral("create-master"), QStringLiteral("create"),
                                    QStringLiteral("upgrade"), QStringLiteral("list"), QStringLiteral("demo"),
                                    QStringLiteral("data-folder")};
            return usageError(known.contains(command) ? QStringLiteral("%1 的参数不对。").arg(command)
                                                      : QStringLiteral("不认识的命令 %1。").arg(command));
        }
        return 0;
    } catch (const SchemaError &e) {
        err << QStringLiteral("lanyue-admin: ") << firstLine(e.message()) << Qt::endl;
    } catch (const DbError &e) {
        err << QStringLiteral("lanyue-admin: ") << firstLine(e.message()) << Qt::endl;
    } catch (const std::exception &e) {
        err << QStringLiteral("lanyue-admin: ") << firstLine(QString::fromUtf8(e.what())) << Qt::endl;
    }
    return 1;
}

} // namespace ly
