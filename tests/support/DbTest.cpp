#include "support/DbTest.h"

#include "core/DocumentFailure.h"
#include "core/Numbering.h"
#include "db/RowVersion.h"
#include "db/SchemaDdl.h"
#include "db/Upgrade.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <unistd.h>

using ly::Admin;
using ly::Connection;
using ly::ConnectionParams;
using ly::Engine;
using ly::InstallSettings;

namespace {

std::atomic<int> g_counter{0};
const QString kDefaultMaster = QStringLiteral("Master");

QString env(const char *name, const QString &fallback = {})
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Per-user folder of templates and of each process's databases.
QString root()
{
    static const QString r = [] {
        const QString p = QDir::tempPath() + QStringLiteral("/lanyue-tests-") + QString::number(getuid());
        QDir().mkpath(p);
        return p;
    }();
    return r;
}

void removeDeadRuns();

QString runFolder()
{
    static const QString r = [] {
        const QString p = root() + QStringLiteral("/run-") + pid();
        QDir().mkpath(p);
        return p;
    }();
    static const bool once = [] {
        removeDeadRuns();
        // The folder holds this process's settings file and databases only;
        // a case's process forked from it (inOwnProcess) that calls exit()
        // leaves it to this one.
        static const pid_t made = ::getpid();
        std::atexit([] {
            if (::getpid() == made)
                QDir(runFolder()).removeRecursively();
        });
        return true;
    }();
    (void)once;
    return r;
}

InstallSettings &current()
{
    static InstallSettings s = [] {
        InstallSettings s;
        s.masterName = kDefaultMaster;
        const QString engine = env("LANYUE_TEST_ENGINE", QStringLiteral("sqlite")).trimmed().toLower();
        if (engine == u"postgresql" || engine == u"postgres" || engine == u"pg") {
            s.engine = Engine::PostgreSQL;
            s.defaultServer = env("LANYUE_TEST_PG_SERVER", QStringLiteral("127.0.0.1:5432"));
            s.ownerUser = env("LANYUE_TEST_PG_OWNER", QStringLiteral("lanyue_owner"));
            s.ownerPassword = env("LANYUE_TEST_PG_OWNER_PASSWORD");
            s.user = env("LANYUE_TEST_PG_USER", QStringLiteral("lanyue_user"));
            s.password = env("LANYUE_TEST_PG_PASSWORD");
        } else {
            s.engine = Engine::SQLite;
            s.defaultServer = runFolder();
        }
        return s;
    }();
    return s;
}

// Code under test that reads the installation's settings file must find the
// test installation, never the developer's own.
void publishSettings()
{
    InstallSettings::setOverridePath(runFolder() + QStringLiteral("/lanyue.ini"));
    current().save();
}

// Names the template: any change of the schema or of the test binary (which
// holds the create steps) gives a new one.
QString templateKey()
{
    static const QString key = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(ly::Catalog::accountSet().fingerprint());
        h.addData(ly::Catalog::master().fingerprint());
        h.addData(Admin::createStepNames().join(u'\n').toUtf8());
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        h.addData(QByteArray::number(exe.size()) + '@' + QByteArray::number(exe.lastModified().toMSecsSinceEpoch()));
        return QString::fromLatin1(h.result().toHex().left(16));
    }();
    return key;
}

ly::AccountSetInfo templateSet(const QString &database)
{
    return ly::AccountSetInfo{QStringLiteral("T01"), QStringLiteral("测试帐套"), database, true};
}

// Folders of processes that have ended (a crashed run leaves its databases).
void removeDeadRuns()
{
    for (const QFileInfo &fi : QDir(root()).entryInfoList({QStringLiteral("run-*")}, QDir::Dirs)) {
        bool ok = false;
        const qint64 p = fi.fileName().mid(4).toLongLong(&ok);
        if (ok && p != QCoreApplication::applicationPid() && ::kill(pid_t(p), 0) != 0 && errno == ESRCH)
            QDir(fi.absoluteFilePath()).removeRecursively();
    }
}

// Templates of earlier builds, left a day ago or more.
void removeOldTemplates()
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo &fi : QDir(root()).entryInfoList({QStringLiteral("tpl_*.db")}, QDir::Files))
        if (fi.lastModified() < dayAgo && !fi.fileName().contains(templateKey()))
            QFile::remove(fi.absoluteFilePath());
}

QString sqliteTemplate()
{
    const QString file = root() + QStringLiteral("/tpl_") + templateKey() + QStringLiteral(".db");
    if (QFileInfo::exists(file))
        return file;
    QLockFile lock(root() + QStringLiteral("/tpl_") + templateKey() + QStringLiteral(".lock"));
    lock.setStaleLockTime(10 * 60 * 1000);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the template folder");
    if (QFileInfo::exists(file))
        return file;
    removeOldTemplates();
    // Built aside and moved in whole: a process that finds the file finds it complete.
    const QString build = root() + QStringLiteral("/build-") + pid();
    QDir(build).removeRecursively();
    QDir().mkpath(build);
    InstallSettings s = current();
    s.masterName = kDefaultMaster;
    Admin admin(s, build);
    admin.buildAccountSet(templateSet(QStringLiteral("tpl")));
    if (!QFile::rename(build + QStringLiteral("/tpl.db"), file))
        throw std::runtime_error("cannot move the template into place");
    QDir(build).removeRecursively();
    return file;
}

// A prepared set's name as it stands in a file or database name.
QString preparedName(const DbTest::PreparedSet &set)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,30}$"));
    if (!plain.match(set.name).hasMatch() || !set.prepare)
        throw std::logic_error("a prepared set needs a plain name of at most 30 characters and its rows");
    return set.name.toLower();
}

// The template with the rows of `set`, made from a copy of the template as
// the template is made: aside, under the same lock file, moved in whole.
QString sqlitePrepared(const DbTest::PreparedSet &set)
{
    const QString stem = root() + QStringLiteral("/tpl_") + templateKey() + u'_' + preparedName(set);
    const QString file = stem + QStringLiteral(".db");
    if (QFileInfo::exists(file))
        return file;
    const QString base = sqliteTemplate();
    QLockFile lock(stem + QStringLiteral(".lock"));
    lock.setStaleLockTime(10 * 60 * 1000);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the template folder");
    if (QFileInfo::exists(file))
        return file;
    const QString build = root() + QStringLiteral("/build-") + pid() + u'-' + preparedName(set);
    QDir(build).removeRecursively();
    QDir().mkpath(build);
    if (!QFile::copy(base, build + QStringLiteral("/tpl.db")))
        throw std::runtime_error("cannot copy the template account set");
    QFile::setPermissions(build + QStringLiteral("/tpl.db"), QFile::ReadOwner | QFile::WriteOwner);
    {
        ConnectionParams p;
        p.engine = Engine::SQLite;
        p.server = build;
        p.database = QStringLiteral("tpl");
        Connection c;
        c.open(p);
        set.prepare(c);
    }
    // Closed, the file holds every row (its log is folded in as it closes).
    if (!QFile::rename(build + QStringLiteral("/tpl.db"), file))
        throw std::runtime_error("cannot move the prepared set into place");
    QDir(build).removeRecursively();
    return file;
}

// PostgreSQL: one lock for building templates and (re)setting the test role.
constexpr long long kTemplateLock = 0x4c59544553540001LL;

void openOwner(Connection &c, const QString &database)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.server = current().defaultServer;
    p.database = database;
    p.user = current().ownerUser;
    p.password = current().ownerPassword;
    c.open(p);
    c.executeDirect(QStringLiteral("SET client_min_messages TO warning"));
}

// The process's session as the owner on the server's own database, for
// the fixture's templates, copies and drops: one login a process, where each
// would cost a TLS handshake and a password exchange on both sides. Never
// closed (a static connection would close after the driver it needs); the
// server ends it with the process.
Connection &serverOwner()
{
    static Connection *c = [] {
        auto *s = new Connection;
        openOwner(*s, QStringLiteral("postgres"));
        return s;
    }();
    return *c;
}

// Runs `work` on that session, once more when the session turns out lost
// (a test ended the owner's sessions): it opens again for the second try.
template <class Work>
void onServer(Work work)
{
    try {
        work(serverOwner());
        return;
    } catch (const ly::DbError &e) {
        if (e.kind() != ly::DbError::ConnectionLost)
            throw;
    }
    work(serverOwner());
}

QString pgTemplate()
{
    static QString name;
    if (!name.isEmpty())
        return name;
    const QString tpl = QStringLiteral("lytpl_") + templateKey();
    Connection c;
    openOwner(c, QStringLiteral("postgres"));
    // Building the template takes longer than a connection's lock wait on a
    // loaded machine; the other test processes wait for it without limit.
    c.executeDirect(QStringLiteral("SET lock_timeout = 0"));
    c.query(QStringLiteral("SELECT pg_advisory_lock(?)"), {kTemplateLock});
    try {
        InstallSettings s = current();
        s.masterName = kDefaultMaster;
        Admin admin(s);
        // Each run of the test script brings its own password for the role.
        admin.ensureWorkstationRole(true);
        if (!c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {tpl}).isValid()) {
            const QString build = tpl + QStringLiteral("_b");
            admin.dropDatabase(build);
            admin.buildAccountSet(templateSet(build));
            c.executeDirect(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(build, tpl));
            // Every build of the tests makes its own template: keep the newest few.
            const ly::RecordSet old = c.query(QStringLiteral(
                "SELECT datname FROM pg_database WHERE datname LIKE 'lytpl\\_%' ESCAPE '\\' ORDER BY oid DESC"));
            QStringList kept;
            for (int i = 0; i < old.recordCount(); ++i)
                if (i < 3)
                    kept << QStringLiteral("lytpd_") + old.at(i, u"datname").toString().mid(6) + u'_';
                else
                    admin.dropDatabase(old.at(i, u"datname").toString());
            // And the sets prepared from those it drops.
            const ly::RecordSet prepared = c.query(QStringLiteral(
                "SELECT datname FROM pg_database WHERE datname LIKE 'lytpd\\_%' ESCAPE '\\'"));
            for (int i = 0; i < prepared.recordCount(); ++i) {
                const QString db = prepared.at(i, u"datname").toString();
                if (std::none_of(kept.begin(), kept.end(), [&](const QString &k) { return db.startsWith(k); }))
                    admin.dropDatabase(db);
            }
        }
    } catch (...) {
        c.query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kTemplateLock});
        throw;
    }
    c.query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kTemplateLock});
    name = tpl;
    return name;
}

void pgClone(const QString &tpl, const QString &database)
{
    onServer([&](Connection &c) {
        c.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
        // Another session may be reading the template for a moment: try again briefly.
        for (int attempt = 0;; ++attempt) {
            try {
                c.executeDirect(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database, tpl));
                return;
            } catch (const ly::DbError &e) {
                if (attempt >= 100 || !e.message().contains(QStringLiteral("being accessed by other users")))
                    throw;
                QThread::msleep(100);
            }
        }
    });
}

// Ends the client sessions on `database` and waits until they have left
// the server, as a copy or a drop WITH (FORCE) would, but looking every
// millisecond or two where those look every tenth of a second (a session
// closed, too, leaves a moment after its client let it go).
void endSessionsOn(Connection &c, const QString &database)
{
    const QString sessions = QStringLiteral("FROM pg_stat_activity WHERE datname = ? AND backend_type = 'client backend' "
                                            "AND pid <> pg_backend_pid()");
    c.query(QStringLiteral("SELECT pg_terminate_backend(pid) ") + sessions, {database});
    QElapsedTimer t;
    t.start();
    while (c.scalar(QStringLiteral("SELECT COUNT(*) ") + sessions, {database}).toInt() > 0 && t.elapsed() < 5000)
        QThread::msleep(1);
}

void pgDrop(const QString &database)
{
    onServer([&](Connection &c) {
        endSessionsOn(c, database);
        c.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    });
}

// Renames `from` once the sessions that made it have left (a closed
// session's server process ends a moment after its client let it go).
void pgRenameWhenLeft(Connection &c, const QString &from, const QString &to)
{
    for (int attempt = 0;; ++attempt) {
        try {
            c.executeDirect(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(from, to));
            return;
        } catch (const ly::DbError &e) {
            if (attempt >= 100 || !e.message().contains(QStringLiteral("being accessed by other users")))
                throw;
            QThread::msleep(20);
        }
    }
}

// The template with the rows of `set` (see sqlitePrepared), a database
// made from the template and renamed into place under the template's lock.
QString pgPrepared(const DbTest::PreparedSet &set)
{
    static QHash<QString, QString> made;
    const QString key = preparedName(set);
    if (made.contains(key))
        return made.value(key);
    const QString base = pgTemplate();
    const QString tpl = QStringLiteral("lytpd_") + templateKey() + u'_' + key;
    Connection c;
    openOwner(c, QStringLiteral("postgres"));
    c.executeDirect(QStringLiteral("SET lock_timeout = 0"));
    c.query(QStringLiteral("SELECT pg_advisory_lock(?)"), {kTemplateLock});
    try {
        if (!c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {tpl}).isValid()) {
            const QString build = tpl + QStringLiteral("_b");
            pgClone(base, build);
            {
                Connection o;
                openOwner(o, build);
                set.prepare(o);
            }
            pgRenameWhenLeft(c, build, tpl);
        }
    } catch (...) {
        c.query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kTemplateLock});
        throw;
    }
    c.query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kTemplateLock});
    made.insert(key, tpl);
    return tpl;
}

QString describe(const std::exception &e)
{
    if (const auto *s = dynamic_cast<const ly::SchemaError *>(&e))
        return s->message();
    if (const auto *d = dynamic_cast<const ly::DbError *>(&e))
        return QStringLiteral("%1: %2").arg(QLatin1String(ly::DbError::kindName(d->kind())), d->message());
    return QString::fromUtf8(e.what());
}

} // namespace

InstallSettings DbTest::settings()
{
    return current();
}

ConnectionParams DbTest::ownerParams(const QString &database) const
{
    ConnectionParams p = params();
    p.database = database;
    p.user = current().ownerUser;
    p.password = current().ownerPassword;
    return p;
}

ConnectionParams DbTest::params() const
{
    ConnectionParams p;
    p.engine = current().engine;
    p.server = current().defaultServer;
    p.database = database_;
    p.user = current().user;
    p.password = current().password;
    p.connectTimeoutSec = current().connectTimeoutSec;
    return p;
}

Admin DbTest::admin() const
{
    return Admin(current());
}

QString DbTest::scratchDatabase(const QString &prefix)
{
    const QString name = QStringLiteral("%1_%2_%3").arg(prefix, pid()).arg(++g_counter);
    scratch_ << name;
    return name;
}

void DbTest::SetUp()
{
    current().masterName = kDefaultMaster;
    publishSettings();
    database_ = QStringLiteral("lyt_%1_%2").arg(pid()).arg(++g_counter);
    try {
        if (isPostgres()) {
            pgClone(prepared_ ? pgPrepared(*prepared_) : pgTemplate(), database_);
        } else {
            const QString file = params().sqliteFile();
            QFile::remove(file);
            if (!QFile::copy(prepared_ ? sqlitePrepared(*prepared_) : sqliteTemplate(), file))
                throw std::runtime_error("cannot copy the template account set");
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        }
        conn_ = std::make_unique<Connection>();
        conn_->open(params());
    } catch (const std::exception &e) {
        FAIL() << "no test account set: " << describe(e).toStdString();
    }
}

void DbTest::TearDown()
{
    conn_.reset();
    owner_.reset();
    QStringList drop = scratch_;
    drop << database_;
    scratch_.clear();
    for (const QString &db : std::as_const(drop)) {
        try {
            if (isPostgres()) {
                pgDrop(db);
            } else {
                const QString file = QDir(current().defaultServer).filePath(db + QStringLiteral(".db"));
                for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                    QFile::remove(file + QLatin1String(suffix));
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << "could not drop " << db.toStdString() << ": " << describe(e).toStdString();
        }
    }
    if (current().masterName != kDefaultMaster) {
        current().masterName = kDefaultMaster;
        publishSettings();
    }
}

// The copy a case in a process of its own leaves aside of `db`.
static QString asideName(const QString &db)
{
    return db + QStringLiteral("_k");
}

void DbTest::keepDatabasesAside()
{
    aside_.clear();
    QStringList dbs = scratch_;
    dbs.prepend(database_);
    if (isPostgres()) {
        onServer([&](Connection &c) {
            aside_.clear();
            for (const QString &db : std::as_const(dbs)) {
                if (!c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {db}).isValid())
                    continue;
                endSessionsOn(c, db);
                c.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(asideName(db)));
                c.executeDirect(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(asideName(db), db));
                aside_ << db;
            }
        });
        return;
    }
    const QDir folder(current().defaultServer);
    for (const QString &db : std::as_const(dbs)) {
        const QString file = folder.filePath(db + QStringLiteral(".db"));
        if (!QFileInfo::exists(file))
            continue;
        const QString copy = folder.filePath(asideName(db) + QStringLiteral(".db"));
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(copy + QLatin1String(suffix));
        // With no connection open the file holds every row; a log left
        // beside it is copied too.
        for (const char *suffix : {"", "-wal"})
            if (QFileInfo::exists(file + QLatin1String(suffix)) &&
                !QFile::copy(file + QLatin1String(suffix), copy + QLatin1String(suffix)))
                throw std::runtime_error("cannot copy a test database aside");
        aside_ << db;
    }
}

void DbTest::putDatabasesBack()
{
    const QStringList dbs = std::exchange(aside_, {});
    if (isPostgres()) {
        onServer([&](Connection &c) {
            for (const QString &db : dbs) {
                if (!c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {asideName(db)}).isValid())
                    continue; // put back already, by a try that lost its session
                endSessionsOn(c, db);
                c.executeDirect(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db));
                c.executeDirect(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(asideName(db), db));
            }
        });
    } else {
        const QDir folder(current().defaultServer);
        for (const QString &db : dbs) {
            const QString file = folder.filePath(db + QStringLiteral(".db"));
            const QString copy = folder.filePath(asideName(db) + QStringLiteral(".db"));
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + QLatin1String(suffix));
            for (const char *suffix : {"", "-wal"})
                if (QFileInfo::exists(copy + QLatin1String(suffix)) &&
                    !QFile::rename(copy + QLatin1String(suffix), file + QLatin1String(suffix)))
                    throw std::runtime_error("cannot put a test database back");
        }
    }
    // The case's process may have named another master there.
    publishSettings();
}

std::unique_ptr<Connection> DbTest::openSecond() const
{
    auto c = std::make_unique<Connection>();
    c->open(params());
    return c;
}

std::unique_ptr<Connection> DbTest::openImpatient() const
{
    ConnectionParams p = params();
    p.lockTimeoutMs = 200;
    auto c = std::make_unique<Connection>();
    c->open(p);
    return c;
}

void DbTest::loseConnection(Connection &c) const
{
    if (!isPostgres())
        throw std::logic_error("loseConnection: only a server connection can be lost");
    const long long pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    endServerSession(*openSecond(), pid);
}

void DbTest::expectSharedFailureMessages(const QString &table, const QString &idColumn, long long id,
                                         const std::vector<DocumentAction> &actions) const
{
    // What the operator reads: the action's message, or for a failure it lets
    // through (a right check that found the connection lost) what the
    // window's guard around every document action tells.
    const auto told = [](const std::function<QString(Connection &)> &action, Connection &c) {
        try {
            return action(c);
        } catch (const std::exception &e) {
            return ly::documentFailureMessage(e, QStringLiteral("unmapped: ") + QString::fromUtf8(e.what()));
        }
    };
    for (const auto &[name, action] : actions) {
        SCOPED_TRACE(name);
        const auto waiting = openImpatient();
        {
            const auto holder = openSecond();
            ly::Transaction hold(*holder);
            ASSERT_TRUE(claimRowVersion(*holder, table, idColumn, id, ly::kVersionNotChecked));
            EXPECT_EQ(told(action, *waiting), QStringLiteral("其他用户正在处理该单据,请稍后再试!"));
        }
        if (isPostgres()) {
            loseConnection(*waiting);
            EXPECT_EQ(told(action, *waiting), QStringLiteral("帐套数据库连接失败!"));
        }
    }
}

Connection &DbTest::ownerOnClone()
{
    if (!owner_) {
        owner_ = std::make_unique<Connection>();
        if (isPostgres())
            openOwner(*owner_, database_);
        else
            owner_->open(ownerParams(database_));
    }
    return *owner_;
}

Connection &DbTest::owner()
{
    return ownerOnClone();
}

void DbTest::executeAsOwner(const QString &ddl)
{
    Connection &c = ownerOnClone();
    c.executeDirect(ddl);
    if (!isPostgres())
        return;
    // A test's own tables are business tables to the workstations; the
    // catalog's keep what it declares.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
    const ly::RecordSet rs = c.query(QStringLiteral("SELECT tablename AS name FROM pg_tables WHERE schemaname = 'public' "
                                                    "UNION SELECT viewname FROM pg_views WHERE schemaname = 'public'"));
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QString name = rs.text(i, 0);
        if (!ly::Catalog::accountSet().table(name) && !ly::Catalog::accountSet().view(name) && plainName.match(name).hasMatch())
            c.executeDirect(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(name, current().user));
    }
}

void DbTest::applyCatalog(const ly::Catalog &extra)
{
    Connection &c = ownerOnClone();
    const ly::SchemaDdl ddl(engine());
    for (const QString &stmt : ddl.createAll(extra))
        c.executeDirect(stmt);
    if (isPostgres())
        ly::Upgrade::grantDataRights(c, current().user, extra);
}

ConnectionParams DbTest::makeMaster(const QVector<ly::AccountSetInfo> &sets)
{
    const QString name = scratchDatabase(QStringLiteral("lym"));
    InstallSettings s = current();
    s.masterName = name;
    Admin a(s);
    a.createMaster();
    {
        Connection m;
        if (isPostgres())
            openOwner(m, a.masterDatabase());
        else
            m.open(ownerParams(name));
        for (const ly::AccountSetInfo &set : sets)
            m.execute(QStringLiteral("INSERT INTO KWSystem_Databases (Number, CountingRoomName, DataBasesName, YNuse) "
                                     "VALUES (?, ?, ?, ?)"),
                      {set.number, set.name, set.database, set.inUse ? 1 : 0});
    }
    current().masterName = name;
    publishSettings();
    ConnectionParams p = params();
    p.database = name;
    return p;
}

void DbTest::grantRights(const QString &operatorCode, const QStringList &codes)
{
    QString rights = QStringLiteral("0"); // never NULL: an empty string is a string that grants nothing
    for (const QString &code : codes) {
        const int id = conn().scalar(QStringLiteral("SELECT ID FROM xt_xtgnb WHERE gnsy = ?"), {code}).toInt();
        EXPECT_GT(id, 0) << code.toStdString();
        if (id > rights.size())
            rights = rights.leftJustified(id, u'0');
        rights[id - 1] = u'1';
    }
    owner().execute(QStringLiteral("UPDATE Gy_Czygl SET AuthorityID = ? WHERE czybm = ?"), {rights, operatorCode});
}

QStringList runOnWorkstations(const ly::ConnectionParams &params, int count,
                              const std::function<void(ly::Connection &c, int workstation)> &work)
{
    std::mutex m;
    QStringList errors;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < count; ++w)
        threads.emplace_back([&, w] {
            try {
                ly::Connection c;
                c.open(params);
                ++ready;
                while (ready < count)
                    std::this_thread::yield();
                work(c, w);
            } catch (const std::exception &e) {
                std::lock_guard l(m);
                errors << QString::fromUtf8(e.what());
                // The others need not wait for one that could not open.
                ++ready;
            }
        });
    for (auto &t : threads)
        t.join();
    return errors;
}

HeldRows::HeldRows(const ly::ConnectionParams &params, const QString &select, const QVariantList &args)
    : conn_(std::make_unique<ly::Connection>())
{
    conn_->open(params);
    t_ = std::make_unique<ly::Transaction>(*conn_);
    conn_->query(select + conn_->dialect().forUpdate(), args);
}

HeldRows::~HeldRows()
{
    try {
        release();
    } catch (...) {
    }
}

void HeldRows::release()
{
    if (t_)
        t_->commit();
    t_.reset();
    conn_.reset();
}

std::unique_ptr<HeldRows> holdNumberCounters(ly::Connection &conn, const QStringList &billCodes)
{
    QVariantList codes;
    for (const QString &code : billCodes) {
        ly::NextBillNumber(conn, code, ly::NumberTake::Take);
        codes << code;
    }
    return std::make_unique<HeldRows>(conn.params(),
                                      QStringLiteral("SELECT BillCode FROM Gy_Maxnum WHERE BillCode IN %1 "
                                                     "ORDER BY BillCode, KjYear, Period, WhCode")
                                          .arg(ly::Dialect::inList(int(codes.size()))),
                                      codes);
}

bool waitForQueuedSessions(ly::Connection &observer, int count)
{
    if (!observer.dialect().isPostgres())
        return true;
    return waitUntil([&] {
        return observer
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND wait_event_type = 'Lock'"))
                   .toInt() >= count;
    });
}

void endServerSession(ly::Connection &ender, long long pid)
{
    // pg_terminate_backend only signals; on a loaded machine the ending can
    // land long after, in whatever the test does next. Wait until the server
    // lists the session no more, signalling it again now and then.
    QElapsedTimer t;
    t.start();
    qint64 signalled = -1;
    for (;;) {
        if (signalled < 0 || t.elapsed() - signalled >= 1000) {
            ender.query(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer))"), {pid});
            signalled = t.elapsed();
        }
        if (!ender.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = CAST(? AS integer)"), {pid})
                 .isValid())
            return;
        if (t.elapsed() > 300000)
            throw std::runtime_error("endServerSession: the server did not end the session within five minutes");
        QThread::msleep(1);
    }
}

long long deadlocksDetected(ly::Connection &observer)
{
    if (!observer.dialect().isPostgres())
        return 0;
    // The observer's own session beside it (its record ids) ends too.
    observer.closeAutonomous();
    // A session counts its deadlocks into the statistics at the latest as it
    // ends, before it leaves pg_stat_activity.
    waitUntil([&] {
        return observer
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND usename = current_user AND pid <> pg_backend_pid()"))
                   .toInt() == 0;
    });
    return observer
        .scalar(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"))
        .toLongLong();
}

ly::DbError::Kind failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ly::DbError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no database error";
    return ly::DbError::Other;
}
