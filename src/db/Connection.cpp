// Opening a Connection and opening it again after a loss, closing it, and
// the classes its failures fall into.
#include "Connection.h"

#include "Catalog.h"
#include "DriverSession.h"
#include "RoleDefaults.h"
#include "SessionSettings.h"
#include "Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_set>

namespace ly {

std::atomic<unsigned long long> Connection::total_{0};

namespace {
std::atomic<int> g_connectionSerial{0};
constexpr int kPgLockTimeoutMs = 5000;
constexpr int kSqliteBusyTimeoutMs = 10000;
// Page cache per SQLite connection, in KiB (a negative cache_size).
constexpr int kSqlitePageCacheKb = 64 * 1024;
// A transaction left open this long holds its locks from every other
// workstation; the server ends its session.
constexpr int kPgIdleInTransactionMs = 5 * 60 * 1000;

// Every connection of the process (closeEverySession). Never destroyed: a
// connection may outlive static objects.
struct LiveConnections {
    std::mutex mutex;
    std::unordered_set<Connection *> all;
};
LiveConnections &liveConnections()
{
    static auto *live = new LiveConnections;
    return *live;
}

// A session's key (kCommitKeySetting): 32 hexadecimal digits from the
// system's random source.
QString drawCommitKey()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    QString key;
    for (const quint32 w : words)
        key += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return key;
}
// How long a failed open may take to count as an answer. libpq gives a try
// up at the connect timeout (counted in whole seconds, so up to one early),
// or the kernel at the bound of every wait: a refusal that took that long
// is no answer, and asking again would wait as long a second time. Anything
// sooner came from somewhere (the server's refusal, a reset, a refused
// handshake), which one more try with libpq's terse errors tells by its
// code (refusalCode).
qint64 answerBoundMs(int connectSec, int waitSec)
{
    return std::max(500, (std::min(connectSec, waitSec) - 1) * 1000);
}
} // namespace

bool ConnectionParams::isValidDatabaseName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    return re.match(name).hasMatch();
}

bool ConnectionParams::isValidSslMode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

bool ConnectionParams::isValidCertificatePath(const QString &path)
{
    if (path.trimmed().isEmpty() || path.contains(u';'))
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString ConnectionParams::sqliteFile() const
{
    return QDir(server.trimmed()).filePath(database.trimmed() + QStringLiteral(".db"));
}

QString ConnectionParams::tlsOptions() const
{
    QString mode = sslMode.trimmed();
    if (!mode.isEmpty() && !isValidSslMode(mode))
        throw DbError(DbError::ConnectionLost, QStringLiteral("invalid sslmode %1").arg(mode));
    const QString rootCert = sslRootCert.trimmed();
    if (!rootCert.isEmpty() && mode != u"verify-ca")
        mode = QStringLiteral("verify-full");
    QString tls;
    if (!mode.isEmpty())
        tls += QStringLiteral(";sslmode=") + mode;
    if (!rootCert.isEmpty()) {
        if (!isValidCertificatePath(rootCert))
            throw DbError(DbError::ConnectionLost, QStringLiteral("invalid sslrootcert file name"));
        // Quoted as libpq reads a value: a file name may hold blanks.
        QString file = rootCert;
        file.replace(u'\\', QStringLiteral("\\\\"));
        file.replace(u'\'', QStringLiteral("\\'"));
        tls += QStringLiteral(";sslrootcert='") + file + u'\'';
    }
    if (mode == u"require" || mode == u"verify-ca" || mode == u"verify-full")
        tls += QStringLiteral(";channel_binding=require");
    return tls;
}

int ConnectionParams::serverWait() const
{
    return serverWaitSec >= 1 && serverWaitSec <= kLongestServerWaitSec ? serverWaitSec : kDefaultServerWaitSec;
}

QString ConnectionParams::waitOptions() const
{
    // Idle half the bound before the first probe, then three probes in the
    // other half: a reply that never comes is given up at the bound, as is
    // data that stays unacknowledged (the kernel's own retries would last
    // about a quarter of an hour).
    const int wait = serverWait();
    return QStringLiteral(";keepalives=1;keepalives_idle=%1;keepalives_interval=%2;keepalives_count=3;tcp_user_timeout=%3")
        .arg(std::max(1, (wait + 1) / 2))
        .arg(std::max(1, wait / 6))
        .arg(wait * 1000);
}

void narrowSqliteFiles(const QString &folder, const QString &file)
{
    constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QDir::cleanPath(folder) == QDir::cleanPath(InstallSettings::defaultDataFolder()) &&
        (QFile::permissions(folder) & others))
        QFile::setPermissions(folder, ownerFile | QFileDevice::ExeOwner);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = file + QLatin1String(suffix);
        if (QFileInfo::exists(f) && (QFile::permissions(f) & (others | QFileDevice::ExeOwner)))
            QFile::setPermissions(f, ownerFile);
    }
}

Connection::Connection()
    : name_(QStringLiteral("ly_conn_%1").arg(++g_connectionSerial))
{
    LiveConnections &live = liveConnections();
    const std::lock_guard lock(live.mutex);
    live.all.insert(this);
}

Connection::~Connection()
{
    close();
    LiveConnections &live = liveConnections();
    const std::lock_guard lock(live.mutex);
    live.all.erase(this);
}

void Connection::closeEverySession()
{
    std::vector<Connection *> open;
    {
        LiveConnections &live = liveConnections();
        const std::lock_guard lock(live.mutex);
        // A session beside another goes with the one it stands beside.
        for (Connection *c : live.all)
            if (!c->besideCommit_ && c->db_.isValid())
                open.push_back(c);
    }
    for (const Connection *c : open)
        if (c->depth_ > 0 || c->stream_)
            throw DbError(DbError::Other, QStringLiteral("a connection is inside a transaction or a stream"));
    for (Connection *c : open)
        c->closeSession();
}

void Connection::setCatalog(const Catalog *catalog)
{
    if (catalog == catalog_)
        return;
    // Prepared statements know the columns they fill in the old catalog.
    dropStatements();
    catalog_ = catalog;
    if (autonomous_)
        autonomous_->setCatalog(catalog);
}

void Connection::setStatementTrace(StatementTrace trace)
{
    trace_ = std::move(trace);
    if (autonomous_)
        autonomous_->setStatementTrace(trace_);
}

void Connection::dropStatements()
{
    for (const Prepared &p : std::as_const(cache_))
        delete p.query;
    cache_.clear();
    direct_.reset();
    snapshotBegin_.reset();
    snapshotEnd_.reset();
    finalizeSqliteRowInserts();
}

const Catalog &Connection::catalog() const
{
    return catalog_ ? *catalog_ : Catalog::accountSet();
}

unsigned long long Connection::totalStatementCount()
{
    return total_.load();
}

bool Connection::isOpen() const
{
    return db_.isValid() && db_.isOpen() && !lost_;
}

void Connection::close()
{
    wanted_ = false;
    closeSession();
}

void Connection::closeSession()
{
    closeAutonomous();
    // On PostgreSQL the driver goes first there too: a session given up on a
    // silent network (its own, or the one beside a lost one) would otherwise
    // wait for the reply to its first DEALLOCATE until the bound, and closing
    // frees the server's prepared statements anyway.
    if (stream_ || params_.engine == Engine::PostgreSQL) {
        closeDriverFirst();
        return;
    }
    dropStatements();
    closeDriver();
}

void Connection::open(const ConnectionParams &params)
{
    close();
    // A session abandoned on another server or database is not this one's to end.
    if (params.server.trimmed() != params_.server || params.database.trimmed() != params_.database ||
        params.user != params_.user)
        abandoned_ = {};
    params_ = params;
    params_.server = params.server.trimmed();
    params_.database = params.database.trimmed();
    dialect_ = Dialect(params_.engine);
    doOpen();
    wanted_ = true;
}

void Connection::doOpen(int connectTimeoutSec, int serverWaitSec, bool roleDefaultsCleared)
{
    closeSession();
    if (!ConnectionParams::isValidDatabaseName(params_.database))
        throw DbError(DbError::Other, QStringLiteral("invalid database name"));
    if (params_.server.isEmpty())
        throw DbError(DbError::ConnectionLost, QStringLiteral("no server given"));

    if (params_.engine == Engine::SQLite) {
        const QString file = params_.sqliteFile();
        if (!params_.createIfMissing && !QFileInfo::exists(file))
            throw DbError(DbError::ConnectionLost, QStringLiteral("database %1 not found").arg(params_.database));
        if (!QFileInfo(params_.server).isDir())
            throw DbError(DbError::ConnectionLost, QStringLiteral("data folder not found"));
        narrowSqliteFiles(params_.server, file);
        if (!QFileInfo::exists(file)) {
            // Made here rather than by SQLite, which would give it the umask's
            // mode: the file holds password hashes. (SQLite gives its journal
            // files the mode of the database file.)
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                throw DbError(DbError::ConnectionLost, QStringLiteral("cannot create database %1").arg(params_.database));
        }
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(file);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                  .arg(params_.lockTimeoutMs > 0 ? params_.lockTimeoutMs : kSqliteBusyTimeoutMs) +
                              (params_.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    } else {
        const QString tls = params_.tlsOptions();
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        QString host = params_.server;
        int port = 5432;
        static const QRegularExpression hp(QStringLiteral("^\\[?([^\\]]*?)\\]?(?::(\\d+))?$"));
        const auto m = hp.match(host);
        if (m.hasMatch() && !host.startsWith(u'/')) {
            host = m.captured(1);
            if (!m.captured(2).isEmpty())
                port = m.captured(2).toInt();
        }
        db_.setHostName(host);
        db_.setPort(port);
        db_.setDatabaseName(params_.database.toLower());
        // The session beside a connection commits without waiting for the
        // log to reach the disk: whatever uses what it wrote commits later on
        // the connection, and that commit's flush carries the log past it, so
        // a crash can lose it only together with everything that used it.
        // Set as the session starts, so that it costs no statement; so is
        // every other setting the program relies on (SessionSettings.h),
        // which the login's own role defaults then never decide.
        const QString beside = sessionSettingFlags(besideCommit_, serverTimeZone(params_.server, params_.database));
        // Each session its own key, which no other session can read: what
        // proves its commits names it (CommitProof.h).
        commitKey_ = drawCommitKey();
        QString own = QStringLiteral(" -c %1=%2").arg(QLatin1String(kCommitKeySetting), commitKey_);
        // The schema whose version the set's sessions read: a catalog's
        // name, letters and digits.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (params_.schemaVersion > 0 && plainName.match(params_.schemaName).hasMatch())
            own += QStringLiteral(" -c %1=%2").arg(QLatin1String(kSchemaSetting), params_.schemaName);
        ConnectionParams bounded = params_;
        if (serverWaitSec > 0)
            bounded.serverWaitSec = serverWaitSec;
        // Both ends watch each other within the same bound: the server gives
        // a session up whose workstation went silent, as the workstation
        // gives up a server that did.
        db_.setConnectOptions(
            QStringLiteral("connect_timeout=%1;application_name=lanyue;"
                           "options='-c lock_timeout=%2 -c idle_in_transaction_session_timeout=%3%4%5%6'")
                .arg(connectTimeoutSec > 0 ? connectTimeoutSec
                                           : params_.connectTimeoutSec > 0 ? params_.connectTimeoutSec : 10)
                .arg(params_.lockTimeoutMs > 0 ? params_.lockTimeoutMs : kPgLockTimeoutMs)
                .arg(kPgIdleInTransactionMs)
                .arg(beside, peerWatchFlags(bounded.serverWait()), own) +
            bounded.waitOptions() + tls);
    }
    QElapsedTimer opening;
    opening.start();
    if (!db_.open(params_.user, params_.password)) {
        const QSqlError e = db_.lastError();
        const QString text = e.text().trimmed();
        if (params_.engine == Engine::PostgreSQL) {
            const int connectSec = connectTimeoutSec > 0 ? connectTimeoutSec
                                   : params_.connectTimeoutSec > 0 ? params_.connectTimeoutSec : 10;
            const int waitSec = serverWaitSec > 0 ? serverWaitSec : params_.serverWait();
            const bool answered = opening.elapsed() < answerBoundMs(connectSec, waitSec);
            const QString code = answered ? refusalCode(db_, params_.user, params_.password, connectSec * 1000) : QString();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            if (!answered)
                throw DbError::unanswered(text);
            if (code == DbError::kTooManyConnections)
                throw DbError::connectionLimit(text, DbError::serverWords(text));
            throw DbError(DbError::ConnectionLost, text, code);
        }
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DbError(DbError::ConnectionLost, text, e.nativeErrorCode());
    }
    // The driver sets its session up with statements of its own after the
    // login and calls the open a success whatever became of them: a server
    // that ends the session meanwhile (a stop, a crash, a cut) leaves an open
    // that holds nothing.
    if (driverSessionLost(params_.engine, db_)) {
        const QString text = db_.lastError().text().trimmed();
        closeDriver();
        throw DbError(DbError::ConnectionLost,
                      text.isEmpty() ? QStringLiteral("the server ended the session as it was being opened") : text);
    }
    marksCleared_ = false;
    if (params_.engine == Engine::SQLite) {
        executeDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
        executeDirect(QStringLiteral("PRAGMA journal_mode = WAL"));
        // FULL: a commit is on disk when it returns, so a power loss cannot
        // undo it (and hand out its document numbers a second time).
        executeDirect(QStringLiteral("PRAGMA synchronous = FULL"));
        // 64 MB of page cache instead of the default 2 MB: counting a long
        // list walks its whole code index, which with the small cache pushes
        // out the rows a search then reads one by one. The cache fills only
        // as pages are read, so a small account set never holds that much.
        executeDirect(QStringLiteral("PRAGMA cache_size = -%1").arg(kSqlitePageCacheKb));
        addSqliteFunctions();
    }
    // What the login's own role defaults set stays with the session they
    // started: one that found and cleared them gives way to a new one, and
    // one that cannot be rid of them is not used.
    if (params_.engine == Engine::PostgreSQL && !params_.skipRoleDefaults) {
        bool cleared = false;
        try {
            cleared = RoleDefaults::clearReaching(db_, params_.user, roleDefaultsCleared);
        } catch (const DbError &) {
            closeDriver();
            throw;
        }
        if (cleared) {
            doOpen(connectTimeoutSec, serverWaitSec, true);
            return;
        }
    }
    // Rid of the role's defaults, a session that named no zone holds the
    // server's own, which the sessions after it name.
    if (params_.engine == Engine::PostgreSQL && serverTimeZone(params_.server, params_.database).isEmpty()) {
        try {
            learnServerTimeZone(db_, params_.server, params_.database);
        } catch (const DbError &) {
            closeDriver();
            throw;
        }
    }
    // Only once the session is known to be the program's own: ending the
    // lost one runs statements, which a role default must not decide.
    if (!abandoned_.empty())
        endAbandonedSession(1000 * (serverWaitSec > 0 ? serverWaitSec : params_.serverWait()));
    // A set of another version is not this program's to work on, from its
    // first session to one opened again after a loss or beside it.
    if (params_.schemaVersion > 0) {
        try {
            refuseOtherSchemaVersion(recordedSchemaVersion(), false);
        } catch (const DbError &) {
            closeDriver();
            throw;
        }
    }
}

void Connection::closeDriver()
{
    depth_ = 0;
    mark_ = {};
    written_ = false;
    lost_ = false;
    broken_ = false;
    snapshot_ = false;
    // SQLite will not close a handle that still has statements of its own.
    finalizeSqliteRowInserts();
    if (db_.isValid()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
}

void Connection::closeDriverFirst()
{
    // The driver goes first: a PostgreSQL statement deleted while its session
    // is open reads every row left to discard it, and each prepared statement
    // would send its DEALLOCATE. Deleted after the driver, they send nothing.
    if (stream_) {
        stream_->detach();
        stream_ = nullptr;
    }
    QHash<QString, Prepared> cache;
    cache.swap(cache_);
    std::unique_ptr<QSqlQuery> direct = std::move(direct_);
    std::unique_ptr<QSqlQuery> begin = std::move(snapshotBegin_), end = std::move(snapshotEnd_);
    closeDriver();
    for (const Prepared &p : std::as_const(cache))
        delete p.query;
    direct.reset();
    begin.reset();
    end.reset();
}

bool Connection::sessionGoneUnmarked() const
{
    return wanted_ && !lost_ && (!db_.isValid() || !db_.isOpen());
}

void Connection::ensureOpen()
{
    if (broken_)
        throw DbError(DbError::ConnectionLost,
                      QStringLiteral("the connection was lost inside a transaction; it must be rolled back first"));
    if (sessionGoneUnmarked()) {
        // Gone without a statement of ours finding it: the driver found it
        // on its own, or a stream's end closed it. Lost all the same, and
        // inside a transaction the transaction with it.
        lost_ = true;
        dropStatements();
        if (depth_ > 0) {
            broken_ = true;
            abandon(mark_);
            throw DbError(DbError::ConnectionLost, QStringLiteral("the connection was lost inside the transaction"));
        }
    }
    if (lost_) {
        // The server went away since the last action: reconnect. Nothing is
        // replayed; the action that found the loss has already failed. A
        // reconnect that fails leaves the mark, so the next action tries again.
        try {
            doOpen();
        } catch (...) {
            lost_ = true;
            throw;
        }
        return;
    }
    if (!db_.isValid() || !db_.isOpen())
        throw DbError(DbError::ConnectionLost, QStringLiteral("not connected"));
}

DbError Connection::classify(Engine engine, const QSqlError &error)
{
    const QString text = error.text().trimmed();
    const QString code = error.nativeErrorCode().trimmed();
    const QString lower = text.toLower();
    if (engine == Engine::PostgreSQL) {
        // By their codes, which the driver gives for a statement's failure
        // in whatever language the server speaks; a session lost meanwhile
        // is told by the driver's state (fail()), whatever its words.
        if (code == DbError::kTooManyConnections)
            return DbError::connectionLimit(text, DbError::serverWords(text));
        // (Qt's SQLite driver reports every failed step as a ConnectionError,
        // so the error type is trusted on PostgreSQL only.)
        if (error.type() == QSqlError::ConnectionError)
            return DbError(DbError::ConnectionLost, text, code);
        if (code == u"23503")
            return DbError(DbError::InUse, text, code);
        if (code == u"23505")
            return DbError(DbError::Duplicate, text, code);
        if (code == u"22001" || code == u"22003")
            return DbError(DbError::OutOfRange, text, code);
        // The constraint's name, which the server quotes in its language's
        // marks ("len_x", »len_x«, 「len_x」).
        static const QRegularExpression declared(QStringLiteral("(^|[^a-z0-9_])(len|rng)_"));
        if (code == u"23514" && declared.match(lower).hasMatch())
            return DbError(DbError::OutOfRange, text, code);
        if (code == u"40P01" || code == u"40001" || code == u"55P03")
            return DbError(DbError::Busy, text, code);
        if (code.startsWith(u"08") || code == u"57P01" || code == u"57P02" || code == u"57P03")
            return DbError(DbError::ConnectionLost, text, code);
        if (code == u"42P01" || code == u"42883")
            return DbError(DbError::NotFound, text, code);
        return DbError(DbError::Other, text, code);
    }

    // SQLite: primary code 19 (constraint) with the extended codes when enabled.
    if (lower.contains(u"foreign key constraint failed") || code == u"787")
        return DbError(DbError::InUse, text, code);
    if (lower.contains(u"unique constraint failed") || code == u"2067" || code == u"1555")
        return DbError(DbError::Duplicate, text, code);
    if (lower.contains(u"check constraint failed") &&
        (lower.contains(u"len_") || lower.contains(u"rng_")))
        return DbError(DbError::OutOfRange, text, code);
    // A sum of integers (or of a figure's whole units, Dialect::sum) beyond
    // 64 or 128 bits: no figure a column holds, as PostgreSQL's 22003.
    if (lower.contains(u"integer overflow"))
        return DbError(DbError::OutOfRange, text, code);
    if (lower.contains(u"database is locked") || lower.contains(u"database table is locked") ||
        code == u"5" || code == u"6" || code == u"517" || code == u"261")
        return DbError(DbError::Busy, text, code);
    if (lower.contains(u"no such table") || lower.contains(u"no such function"))
        return DbError(DbError::NotFound, text, code);
    return DbError(DbError::Other, text, code);
}

void Connection::fail(const QSqlError &error)
{
    DbError e = classify(params_.engine, error);
    // Whatever its words, a failure that left the driver without a session is a lost connection.
    if (e.kind() != DbError::ConnectionLost && driverSessionLost(params_.engine, db_))
        e = DbError(DbError::ConnectionLost, e.message(), e.nativeCode());
    if (e.kind() == DbError::ConnectionLost) {
        // Whatever transaction was open is gone with the connection. Its
        // levels stay open on our side, refusing every statement, until the
        // caller rolls them back: a caller that catches the error and goes on
        // must not write the rest of its work outside the transaction.
        lost_ = true;
        broken_ = depth_ > 0;
        if (broken_)
            abandon(mark_);
        dropStatements();
    }
    throw e;
}

} // namespace ly
