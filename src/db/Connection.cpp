#include "Connection.h"

#include "Catalog.h"
#include "DriverSession.h"
#include "Procedures.h"
#include "WriteTargets.h"
#include "Pinyin.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace ly {

std::atomic<unsigned long long> Connection::total_{0};

namespace {
std::atomic<int> g_connectionSerial{0};
constexpr int kStatementCacheLimit = 400;
constexpr int kPgLockTimeoutMs = 5000;
constexpr int kSqliteBusyTimeoutMs = 10000;
// Page cache per SQLite connection, in KiB (a negative cache_size).
constexpr int kSqlitePageCacheKb = 64 * 1024;
// A transaction left open this long holds its locks from every other
// workstation; the server ends its session.
constexpr int kPgIdleInTransactionMs = 5 * 60 * 1000;
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

[[noreturn]] void refuseValue(const QString &message, const char *what)
{
    // Out of range, as a value too long for its column: every window already
    // answers that class with its own "out of range" message.
    throw DbError(DbError::OutOfRange, message, QString::fromLatin1(what));
}

// PostgreSQL cannot store a NUL character in any text; SQLite would cut the
// text there when it is read back. Refused on both, before the statement runs.
void refuseNul(const QVariant &bound, const ColumnDef *col)
{
    if (bound.typeId() == QMetaType::QString &&
        static_cast<const QString *>(bound.constData())->contains(QChar(u'\0')))
        refuseValue(col ? QStringLiteral("录入的文字中含有空字符(NUL),不能保存! (%1)").arg(col->name)
                        : QStringLiteral("录入的文字中含有空字符(NUL),不能保存!"),
                    "NUL");
}

// SQLite keeps a decimal as a double: 15 significant digits, anything past
// them would be rounded without a word. The limit holds on both engines, so
// an account set stores the same values whichever engine it lives on. Whole
// numbers are stored as integers and keep every digit.
constexpr int kExactDigits = 15;

// Text that a decimal column takes as it stands: the shortest form
// Decimal::toString gives ("-12.5", "0.05", "1200"), at most the column's
// decimals and within the digits every engine keeps. Most values come as
// such text (Decimal::toVariant), and a many-row write would otherwise parse
// and print each of them again only to get the same text.
bool isExactDecimalText(const QString &text, int scale)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    qsizetype i = n > 0 && c[0] == u'-' ? 1 : 0;
    const qsizetype intFrom = i;
    while (i < n && c[i] >= u'0' && c[i] <= u'9')
        ++i;
    const qsizetype intDigits = i - intFrom;
    if (intDigits == 0 || (intDigits > 1 && c[intFrom] == u'0'))
        return false;
    qsizetype decimals = 0;
    if (i < n) {
        if (c[i] != u'.')
            return false;
        const qsizetype fracFrom = ++i;
        while (i < n && c[i] >= u'0' && c[i] <= u'9')
            ++i;
        decimals = i - fracFrom;
        if (i < n || decimals == 0 || c[i - 1] == u'0')
            return false;
    } else if (intFrom == 1 && intDigits == 1 && c[1] == u'0') {
        return false; // "-0" is written "0"
    }
    return decimals <= scale && intDigits + decimals <= kExactDigits;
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
}

Connection::~Connection()
{
    close();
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

Connection &Connection::autonomous()
{
    if (params_.engine != Engine::PostgreSQL)
        throw DbError(DbError::Other, QStringLiteral("a session beside the transaction needs a shared server"));
    if (!autonomous_) {
        ConnectionParams p = params_;
        p.createIfMissing = false;
        auto c = std::make_unique<Connection>();
        c->besideCommit_ = true;
        c->open(p);
        c->setCatalog(catalog_);
        c->setStatementTrace(trace_);
        autonomous_ = std::move(c);
    }
    return *autonomous_;
}

void Connection::closeAutonomous()
{
    if (!autonomous_)
        return;
    // What it sent stays counted as this connection's.
    statements_ += autonomous_->statementCount();
    autonomous_.reset();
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
    closeAutonomous();
    if (stream_) {
        closeAfterStream();
        return;
    }
    dropStatements();
    closeDriver();
}

void Connection::open(const ConnectionParams &params)
{
    close();
    params_ = params;
    params_.server = params.server.trimmed();
    params_.database = params.database.trimmed();
    dialect_ = Dialect(params_.engine);
    doOpen();
}

void Connection::doOpen()
{
    close();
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
        // Set as the session starts, so that it costs no statement.
        const QString beside = besideCommit_ ? QStringLiteral(" -c synchronous_commit=off") : QString();
        db_.setConnectOptions(
            QStringLiteral("connect_timeout=%1;application_name=lanyue;"
                           "keepalives=1;keepalives_idle=60;keepalives_interval=10;keepalives_count=3;"
                           "options='-c lock_timeout=%2 -c idle_in_transaction_session_timeout=%3%4'")
                .arg(params_.connectTimeoutSec > 0 ? params_.connectTimeoutSec : 10)
                .arg(params_.lockTimeoutMs > 0 ? params_.lockTimeoutMs : kPgLockTimeoutMs)
                .arg(kPgIdleInTransactionMs)
                .arg(beside) +
            tls);
    }
    if (!db_.open(params_.user, params_.password)) {
        const QSqlError e = db_.lastError();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        const QString text = e.text().trimmed();
        if (const QString reason = connectionLimitReason(text, e.nativeErrorCode()); !reason.isEmpty())
            throw DbError::connectionLimit(text, reason);
        throw DbError(DbError::ConnectionLost, text, e.nativeErrorCode());
    }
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
    }
}

void Connection::refuseWhileStreaming() const
{
    if (stream_)
        throw DbError(DbError::Other,
                      QStringLiteral("a statement's rows are still being read on this connection"));
}

void Connection::closeDriver()
{
    depth_ = 0;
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

void Connection::closeAfterStream()
{
    // The driver goes first: a PostgreSQL statement deleted while its session
    // is open reads every row left to discard it, and each prepared statement
    // would send its DEALLOCATE. Deleted after the driver, they send nothing.
    stream_->detach();
    stream_ = nullptr;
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

void Connection::abandonStream()
{
    if (!stream_)
        return;
    if (params_.engine == Engine::PostgreSQL) {
        closeAfterStream();
        return;
    }
    QSqlQuery *q = stream_->query_;
    stream_->detach();
    stream_ = nullptr;
    q->finish();
}

void Connection::ensureOpen()
{
    if (broken_)
        throw DbError(DbError::ConnectionLost,
                      QStringLiteral("the connection was lost inside a transaction; it must be rolled back first"));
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

QString Connection::connectionLimitReason(const QString &text, const QString &nativeCode)
{
    // The server's words, as PostgreSQL 15 says them for its three limits: a
    // role's or a database's CONNECTION LIMIT, max_connections, and the
    // slots kept for superusers. libpq hands a refused login over as text
    // alone (no SQLSTATE), so the text decides; a statement's error carries
    // the code.
    static const char *const phrases[] = {"too many connections for role", "too many connections for database",
                                          "too many clients already", "remaining connection slots are reserved"};
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const QString lower = line.toLower();
        for (const char *phrase : phrases) {
            if (!lower.contains(QLatin1String(phrase)))
                continue;
            // The reason alone: without the server's address and severity in
            // front, nor the driver's own words behind.
            QString reason = line;
            if (const qsizetype driver = reason.indexOf(QLatin1String("QPSQL:")); driver >= 0)
                reason.truncate(driver);
            if (const qsizetype fatal = reason.toLower().lastIndexOf(u"fatal:"); fatal >= 0)
                reason = reason.mid(fatal + 6);
            return reason.trimmed();
        }
    }
    if (nativeCode.trimmed() == DbError::kTooManyConnections)
        return lines.value(0).trimmed();
    return {};
}

DbError Connection::classify(Engine engine, const QSqlError &error)
{
    const QString text = error.text().trimmed();
    const QString code = error.nativeErrorCode().trimmed();
    const QString lower = text.toLower();
    if (engine == Engine::PostgreSQL)
        if (const QString reason = connectionLimitReason(text, code); !reason.isEmpty())
            return DbError::connectionLimit(text, reason);

    const bool lostText = lower.contains(u"server closed the connection") ||
                          lower.contains(u"no connection to the server") ||
                          lower.contains(u"terminating connection") ||
                          lower.contains(u"connection to server") ||
                          lower.contains(u"could not connect") ||
                          lower.contains(u"could not receive data") ||
                          lower.contains(u"could not send data");
    if (engine == Engine::PostgreSQL) {
        // (Qt's SQLite driver reports every failed step as a ConnectionError,
        // so the error type is trusted on PostgreSQL only.)
        if (error.type() == QSqlError::ConnectionError || lostText)
            return DbError(DbError::ConnectionLost, text, code);
        if (code == u"23503")
            return DbError(DbError::InUse, text, code);
        if (code == u"23505")
            return DbError(DbError::Duplicate, text, code);
        if (code == u"22001" || code == u"22003")
            return DbError(DbError::OutOfRange, text, code);
        if (code == u"23514" && (lower.contains(u"\"len_") || lower.contains(u"\"rng_")))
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
        dropStatements();
    }
    throw e;
}

namespace {

struct ExtraInitials {
    QString sql;
    int from = -1; // the argument of the name
    const ColumnDef *source = nullptr;
};

// A statement that writes a name whose initials the table keeps, and does not
// write the initials itself, writes them too.
ExtraInitials initialsWrite(const TableDef &td, const QString &sql, const WriteTargets &targets)
{
    for (int i = 0; i < targets.columns.size(); ++i) {
        const QString &c = targets.columns.at(i);
        const ColumnDef *initials = c.isEmpty() ? nullptr : td.initialsOf(c);
        if (!initials || targets.columns.contains(initials->name, Qt::CaseInsensitive))
            continue;
        ExtraInitials out{withExtraColumn(sql, targets, initials->name), i, td.column(c)};
        if (out.sql.isEmpty())
            return {};
        return out;
    }
    return {};
}

// A statement that writes a kept name as a text of its own (one row's values,
// an UPDATE) writes the initials of that text too.
QString withTextInitials(const TableDef &td, QString sql, WriteTargets &targets,
                         const std::function<QString(const ColumnDef &, const QString &)> &stored)
{
    for (int guard = 0; guard < 8; ++guard) {
        bool added = false;
        for (const auto &[column, text] : std::as_const(targets.texts)) {
            const ColumnDef *initials = td.initialsOf(column);
            const ColumnDef *source = td.column(column);
            if (!initials || !source || targets.written.contains(initials->name, Qt::CaseInsensitive))
                continue;
            QString value = PinyinInitial(stored(*source, text));
            value.replace(u'\'', QStringLiteral("''"));
            const QString out = withExtraColumn(sql, targets, initials->name, u'\'' + value + u'\'');
            if (out.isEmpty())
                return sql;
            sql = out;
            targets = analyzeWrite(sql);
            added = true;
            break;
        }
        if (!added)
            break;
    }
    return sql;
}

// A statement that writes a kept name without its initials where the rule
// above cannot add them (several rows, rows from a SELECT, the name written
// by an expression, a conflict's update) would leave them stale without a
// word: it is refused instead.
void refuseStaleInitials(const TableDef &td, const WriteTargets &targets)
{
    auto check = [&](const QStringList &written) {
        for (const QString &c : written) {
            const ColumnDef *initials = td.initialsOf(c);
            if (initials && !written.contains(initials->name, Qt::CaseInsensitive))
                throw DbError(DbError::Other,
                              QStringLiteral("%1.%2 is written without its initials %3: write them in the same "
                                             "statement, or write the name by one row of bound values")
                                  .arg(td.name, c, initials->name));
        }
    };
    check(targets.written);
    check(targets.writtenOnConflict);
}

} // namespace

QVariantList Connection::withInitials(const Prepared &p, const QVariantList &args) const
{
    if (p.initialsAt < 0 || p.initialsFrom >= args.size())
        return args;
    QVariantList all = args;
    const QVariant name = columnValue(*p.initialsSource, args.at(p.initialsFrom));
    all.insert(p.initialsAt, PinyinInitial(name.toString()));
    return all;
}

Connection::Prepared &Connection::prepared(const QString &sql)
{
    auto it = cache_.find(sql);
    if (it != cache_.end())
        return *it;
    if (cache_.size() >= kStatementCacheLimit) {
        for (const Prepared &p : std::as_const(cache_))
            delete p.query;
        cache_.clear();
    }
    Prepared entry;
    WriteTargets targets = analyzeWrite(sql);
    QString text = sql;
    if (const TableDef *td = targets.writes.isEmpty() ? nullptr : catalog().table(targets.writes)) {
        text = withTextInitials(*td, text, targets, [this](const ColumnDef &c, const QString &t) {
                    return columnValue(c, t).toString();
                });
        const ExtraInitials extra = initialsWrite(*td, text, targets);
        if (extra.from >= 0) {
            entry.initialsAt = targets.extra.param;
            entry.initialsFrom = extra.from;
            entry.initialsSource = extra.source;
            text = extra.sql;
            targets = analyzeWrite(text);
        }
        // An upsert whose conflict takes the inserted name takes its initials too.
        for (const QString &c : QStringList(targets.conflictTakesInserted)) {
            const ColumnDef *initials = td->initialsOf(c);
            if (initials && targets.conflictSetEnd >= 0 && targets.written.contains(initials->name, Qt::CaseInsensitive) &&
                !targets.writtenOnConflict.contains(initials->name, Qt::CaseInsensitive)) {
                text.insert(targets.conflictSetEnd, QStringLiteral(", %1 = excluded.%1").arg(initials->name));
                targets = analyzeWrite(text);
            }
        }
        refuseStaleInitials(*td, targets);
        entry.targets.reserve(targets.columns.size());
        for (const QString &c : targets.columns)
            entry.targets << (c.isEmpty() ? nullptr : td->column(c));
    }
    auto *q = new QSqlQuery(db_);
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(text)) {
        const QSqlError e = q->lastError();
        delete q;
        ++statements_;
        ++total_;
        fail(e);
    }
    entry.query = q;
    return *cache_.insert(sql, entry);
}

QVariant Connection::bindable(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int t = v.typeId();
    if (t == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    switch (t) {
    case QMetaType::QString:
        // A null QString is the empty text (the drivers would bind it as NULL);
        // NULL is written by passing an empty QVariant.
        if (v.toString().isNull())
            return QStringLiteral("");
        return v;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(kDateTimeFormat);
    case QMetaType::Double:
    case QMetaType::Float:
        // A double handed in by a caller is written by its shortest exact text.
        return Decimal::fromDouble(v.toDouble()).toString();
    default:
        return v;
    }
}

QSqlQuery &Connection::run(const QString &sql, const QVariantList &args)
{
    refuseWhileStreaming();
    ensureOpen();
    if (params_.engine == Engine::PostgreSQL && args.isEmpty() && !sql.contains(u'?')) {
        static const QRegularExpression writes(QStringLiteral("^\\s*(INSERT|UPDATE)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        QString text = sql;
        if (writes.match(sql).hasMatch()) {
            WriteTargets targets = analyzeWrite(sql);
            if (const TableDef *td = targets.writes.isEmpty() ? nullptr : catalog().table(targets.writes)) {
                text = withTextInitials(*td, text, targets, [this](const ColumnDef &c, const QString &t) {
                    return columnValue(c, t).toString();
                });
                refuseStaleInitials(*td, targets);
            }
        }
        // Nothing to bind: one simple query is cheaper on PostgreSQL than a
        // server-side prepared statement (no PREPARE, no EXECUTE detour).
        if (!direct_)
            direct_ = std::make_unique<QSqlQuery>(db_);
        QSqlQuery &q = *direct_;
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (trace_)
            trace_(TracedStatement{text, {}});
        ++statements_;
        ++total_;
        if (!q.exec(text)) {
            const QSqlError e = q.lastError();
            q.finish();
            fail(e);
        }
        return q;
    }
    Prepared &p = prepared(sql);
    QSqlQuery &q = *p.query;
    const QVariantList all = withInitials(p, args);
    QVariantList traced;
    for (int i = 0; i < all.size(); ++i) {
        const ColumnDef *col = i < p.targets.size() ? p.targets.at(i) : nullptr;
        const QVariant bound = col ? columnValue(*col, all.at(i)) : bindable(all.at(i));
        refuseNul(bound, col);
        q.bindValue(i, bound);
        if (trace_)
            traced << bound;
    }
    if (trace_)
        trace_(TracedStatement{q.lastQuery(), traced});
    ++statements_;
    ++total_;
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        fail(e);
    }
    return q;
}

RecordSet Connection::query(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = run(sql, args);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QStringList names;
    names.reserve(n);
    QVector<RecordSet::FieldKind> kinds;
    kinds.reserve(n);
    for (int i = 0; i < n; ++i) {
        names << rec.fieldName(i);
        kinds << RecordSet::kindOfType(rec.field(i).metaType().id());
    }
    QVector<QVariant> values;
    if (const int known = q.size(); known > 0) // PostgreSQL knows the row count up front
        values.reserve(qsizetype(known) * n);
    while (q.next())
        for (int i = 0; i < n; ++i)
            values.append(q.value(i));
    const QSqlError e = q.lastError();
    q.finish();
    if (e.isValid() && e.type() != QSqlError::NoError)
        fail(e);
    RecordSet rs(std::move(names), std::move(values));
    rs.setFieldKinds(std::move(kinds));
    return rs;
}

long long Connection::execute(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = run(sql, args);
    const long long n = q.numRowsAffected();
    // A statement without rows has ended at the engine already (SQLite
    // resets it at its last step); only one that returns rows holds them.
    if (q.isSelect())
        q.finish();
    return n;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = run(sql, args);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

void Connection::readyToSend()
{
    refuseWhileStreaming();
    if (!lost_ && (!db_.isValid() || !db_.isOpen()))
        throw DbError(DbError::ConnectionLost, QStringLiteral("not connected"));
    if (lost_)
        ensureOpen();
}

void Connection::executeDirect(const QString &sql)
{
    readyToSend();
    QSqlQuery q(db_);
    ++statements_;
    ++total_;
    if (!q.exec(sql))
        fail(q.lastError());
}

void Connection::executeKept(std::unique_ptr<QSqlQuery> &kept, const QString &sql)
{
    readyToSend();
    if (!kept) {
        auto q = std::make_unique<QSqlQuery>(db_);
        if (!q->prepare(sql)) {
            ++statements_;
            ++total_;
            fail(q->lastError());
        }
        kept = std::move(q);
    }
    ++statements_;
    ++total_;
    if (!kept->exec()) {
        const QSqlError e = kept->lastError();
        kept->finish();
        fail(e);
    }
}

void Connection::beginTrans()
{
    if (depth_ == 0) {
        ensureOpen();
        executeDirect(params_.engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                       : QStringLiteral("BEGIN"));
    } else {
        executeDirect(QStringLiteral("SAVEPOINT ly_sp%1").arg(depth_));
    }
    ++depth_;
}

void Connection::commitTrans()
{
    if (depth_ <= 0)
        throw DbError(DbError::Other, QStringLiteral("commit without a transaction"));
    if (broken_) {
        if (depth_ == 1) {
            depth_ = 0;
            broken_ = false;
        }
        throw DbError(DbError::ConnectionLost, QStringLiteral("the connection was lost inside the transaction; nothing was committed"));
    }
    if (depth_ == 1) {
        try {
            executeDirect(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed commit must not leave a half-open transaction behind.
            try {
                if (!lost_)
                    executeDirect(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            // Nothing of the transaction is left on either side: a connection
            // lost at the commit reconnects on the next action.
            depth_ = 0;
            broken_ = false;
            throw;
        }
        depth_ = 0;
        return;
    }
    executeDirect(QStringLiteral("RELEASE SAVEPOINT ly_sp%1").arg(depth_ - 1));
    --depth_;
}

void Connection::rollbackTrans()
{
    if (depth_ <= 0)
        return;
    if (broken_) {
        // The server has discarded everything already; the next statement
        // after the outermost level reconnects.
        if (--depth_ == 0)
            broken_ = false;
        return;
    }
    if (depth_ == 1) {
        depth_ = 0;
        if (!lost_)
            executeDirect(QStringLiteral("ROLLBACK"));
        return;
    }
    const int sp = depth_ - 1;
    --depth_;
    executeDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ly_sp%1").arg(sp));
    executeDirect(QStringLiteral("RELEASE SAVEPOINT ly_sp%1").arg(sp));
}

void Connection::beginSnapshot()
{
    if (depth_ > 0)
        throw DbError(DbError::Other, QStringLiteral("a snapshot is begun outside any transaction"));
    ensureOpen();
    // A file opened read-only refuses writes by itself; else the pragma does
    // while the snapshot lasts.
    if (params_.engine == Engine::SQLite && !params_.readOnly)
        executeDirect(QStringLiteral("PRAGMA query_only = 1"));
    // A reader begins and ends a snapshot at every run: on SQLite the two
    // statements stay prepared (PostgreSQL's simple query costs no less).
    if (params_.engine == Engine::SQLite)
        executeKept(snapshotBegin_, dialect_.beginReadSnapshot());
    else
        executeDirect(dialect_.beginReadSnapshot());
    depth_ = 1;
    snapshot_ = true;
}

void Connection::endSnapshot()
{
    if (!snapshot_)
        return;
    abandonStream();
    snapshot_ = false;
    if (depth_ <= 0)
        return; // closed with its stream
    // Savepoints a reader opened inside go with it.
    const bool broken = broken_;
    depth_ = 0;
    broken_ = false;
    if (broken || lost_)
        return;
    if (params_.engine == Engine::SQLite)
        executeKept(snapshotEnd_, QStringLiteral("ROLLBACK"));
    else
        executeDirect(QStringLiteral("ROLLBACK"));
    if (params_.engine == Engine::SQLite && !params_.readOnly)
        executeDirect(QStringLiteral("PRAGMA query_only = 0"));
}

std::unique_ptr<RowStream> Connection::stream(const QString &sql, const QVariantList &args)
{
    QSqlQuery &q = run(sql, args);
    std::unique_ptr<RowStream> s(new RowStream(*this, q));
    stream_ = s.get();
    return s;
}

RowStream::RowStream(Connection &conn, QSqlQuery &query) : conn_(&conn), query_(&query)
{
    const QSqlRecord rec = query.record();
    names_.reserve(rec.count());
    kinds_.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        names_ << rec.fieldName(i);
        kinds_ << RecordSet::kindOfType(rec.field(i).metaType().id());
    }
}

RowStream::~RowStream()
{
    if (conn_)
        conn_->abandonStream();
}

void RowStream::detach()
{
    conn_ = nullptr;
    query_ = nullptr;
}

RecordSet RowStream::next(int rows)
{
    QVector<QVariant> values;
    const int n = int(names_.size());
    if (conn_ && rows > 0) {
        values.reserve(qsizetype(rows) * n);
        QSqlQuery &q = *query_;
        int got = 0;
        while (got < rows) {
            if (!q.next()) {
                const QSqlError e = q.lastError();
                Connection &c = *conn_;
                c.stream_ = nullptr;
                detach();
                q.finish();
                if (e.isValid() && e.type() != QSqlError::NoError)
                    c.fail(e);
                break;
            }
            for (int i = 0; i < n; ++i)
                values.append(q.value(i));
            ++got;
        }
    }
    RecordSet rs(names_, std::move(values));
    rs.setFieldKinds(kinds_);
    return rs;
}

RecordSet Connection::callProc(const QString &name, const QVariantList &args)
{
    const ProcedureFn *fn = ProcedureRegistry::instance().find(name);
    if (!fn)
        throw DbError(DbError::NotFound, QStringLiteral("stored procedure %1 not found").arg(name));
    ensureOpen();
    return (*fn)(*this, args);
}

Decimal Connection::exactDecimal(const ColumnDef &col, const QVariant &v)
{
    Decimal d;
    try {
        if (v.typeId() == qMetaTypeId<Decimal>()) {
            d = v.value<Decimal>();
        } else if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString();
            if (!text.trimmed().isEmpty()) {
                const std::optional<Decimal> parsed = Decimal::parse(text);
                if (!parsed)
                    refuseValue(QStringLiteral("数值格式不正确或超出允许范围! (%1)").arg(col.name), "NaN");
                d = *parsed;
            }
        } else {
            d = Decimal::fromVariant(v);
        }
        if (d.scale() > col.scale)
            d = d.rounded(col.scale);
        if (d.significantDigits() > kExactDigits &&
            !(d.isWhole() && d.abs() < Decimal(std::numeric_limits<long long>::max())))
            refuseValue(QStringLiteral("数值超过%1位有效数字,不能准确保存! (%2)").arg(kExactDigits).arg(col.name), "DIGITS");
    } catch (const DbError &) {
        throw;
    } catch (const std::exception &) {
        // a double that is no number, or one beyond any decimal
        refuseValue(QStringLiteral("数值超出允许范围! (%1)").arg(col.name), "NaN");
    }
    return d;
}

QVariant Connection::columnValue(const ColumnDef &col, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (col.nullable && v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(); // no value given: NULL where the column allows it
    if (col.kind == ColKind::Code) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty() && col.nullable)
            return QVariant(); // a code that names nothing is NULL, so its foreign key holds
        // trimmed() of a null string stays null, which the drivers would bind as NULL.
        return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
    }
    if (col.isDecimal()) {
        if (v.typeId() == QMetaType::QString && isExactDecimalText(v.toString(), col.scale))
            return v;
        return exactDecimal(col, v).toString();
    }
    if (col.kind == ColKind::Date) {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = RecordSet::variantDate(v);
            return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
        }
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (col.kind == ColKind::DateTime) {
        if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime d = RecordSet::variantDateTime(v);
            return d.isValid() ? QVariant(d.toString(kDateTimeFormat)) : QVariant();
        }
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    if ((col.kind == ColKind::Id || col.kind == ColKind::Int) && v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return col.nullable ? QVariant() : QVariant(0);
        return s;
    }
    return bindable(v);
}

namespace {
const TableDef &tableOrThrow(const Catalog &cat, const QString &table)
{
    const TableDef *td = cat.table(table);
    if (!td)
        throw DbError(DbError::NotFound, QStringLiteral("table %1 is not in the catalog").arg(table));
    return *td;
}

const ColumnDef &columnOrThrow(const TableDef &td, const QString &col)
{
    const ColumnDef *c = td.column(col);
    if (!c)
        throw DbError(DbError::NotFound, QStringLiteral("column %1 is not in table %2").arg(col, td.name));
    return *c;
}
} // namespace

// "k1 = ? AND k2 = ? [AND RowVer = ?]" for one row, its values appended to args.
QString Connection::keyCondition(const TableDef &td, const QVariantMap &key, long long expectedRowVer,
                                 QVariantList &args) const
{
    QStringList where;
    for (auto it = key.constBegin(); it != key.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        where << c.name + QStringLiteral(" = ?");
        args << columnValue(c, it.value());
    }
    if (td.versioned && expectedRowVer >= 0) {
        where << QStringLiteral("RowVer = ?");
        args << expectedRowVer;
    }
    return where.join(QStringLiteral(" AND "));
}

void Connection::insertRow(const QString &table, const QVariantMap &values)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    QStringList cols;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        cols << c.name;
        args << it.value(); // the column rules apply where execute binds it
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(td.name, cols.join(QStringLiteral(", ")), Dialect::inList(int(cols.size())));
    execute(sql, args);
}

long long Connection::insertRows(const QString &table, const QStringList &columns, const QVariantList &values)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    const int width = int(columns.size());
    if (width < 1 || values.size() % width != 0)
        throw DbError(DbError::Other,
                      QStringLiteral("insertRows: %1 values make no rows of %2").arg(values.size()).arg(width));
    if (values.isEmpty())
        return 0;
    QVector<const ColumnDef *> cols;
    QStringList names;
    for (int c = 0; c < width; ++c) {
        const ColumnDef &col = columnOrThrow(td, columns.at(c));
        cols << &col;
        names << col.name;
    }
    QVariantList bound;
    bound.reserve(values.size());
    for (qsizetype at = 0; at < values.size(); at += width)
        for (int c = 0; c < width; ++c) {
            QVariant v = columnValue(*cols.at(c), values.at(at + c));
            refuseNul(v, cols.at(c));
            bound << std::move(v);
        }
    WriteTargets written;
    written.written = names;
    refuseStaleInitials(td, written);
    if (params_.engine == Engine::SQLite)
        return insertSqliteRows(td.name, names, bound);

    QStringList cells;
    for (int c = 0; c < width; ++c)
        cells << dialect_.jsonCell(QStringLiteral("r"), c, cols.at(c)->kind);
    QJsonArray rows;
    for (qsizetype from = 0; from < bound.size(); from += width) {
        QJsonArray row;
        for (int c = 0; c < width; ++c) {
            const QVariant &v = bound.at(from + c);
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                row.append(QJsonValue(QJsonValue::Null));
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                row.append(QJsonValue(v.toLongLong()));
                break;
            default:
                row.append(v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString()));
            }
        }
        rows.append(row);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                            .arg(td.name, names.join(QStringLiteral(", ")), cells.join(QStringLiteral(", ")),
                                 dialect_.jsonRows(QStringLiteral("r")));
    return execute(sql, {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
}

void Connection::updateRow(const QString &table, const QVariantMap &key, const QVariantMap &values,
                           long long expectedRowVer)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    if (key.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("update of %1 without a key").arg(td.name));
    QStringList sets;
    QVariantList args;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnDef &c = columnOrThrow(td, it.key());
        if (c.name.compare(u"RowVer", Qt::CaseInsensitive) == 0)
            continue;
        sets << c.name + QStringLiteral(" = ?");
        args << it.value(); // the column rules apply where execute binds it
    }
    if (td.versioned)
        sets << QStringLiteral("RowVer = RowVer + 1");
    if (sets.isEmpty())
        return;
    const QString where = keyCondition(td, key, expectedRowVer, args);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(td.name, sets.join(QStringLiteral(", ")), where);
    if (execute(sql, args) == 0)
        throw DbError(DbError::Conflict, QStringLiteral("row of %1 changed or deleted by another user").arg(td.name));
}

void Connection::deleteRow(const QString &table, const QVariantMap &key, long long expectedRowVer)
{
    const TableDef &td = tableOrThrow(catalog(), table);
    if (key.isEmpty())
        throw DbError(DbError::Other, QStringLiteral("delete from %1 without a key").arg(td.name));
    QVariantList args;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(td.name, keyCondition(td, key, expectedRowVer, args));
    if (execute(sql, args) == 0)
        throw DbError(DbError::Conflict, QStringLiteral("row of %1 changed or deleted by another user").arg(td.name));
}

QDateTime Connection::serverTime()
{
    const QString sql = params_.engine == Engine::PostgreSQL ? QStringLiteral("SELECT LOCALTIMESTAMP(0)")
                                                             : QStringLiteral("SELECT datetime('now','localtime')");
    return RecordSet::variantDateTime(scalar(sql));
}

} // namespace ly
