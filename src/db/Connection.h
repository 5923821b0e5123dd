#pragma once
#include "DbError.h"
#include "Dialect.h"
#include "RecordSet.h"
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class QDeadlineTimer;
class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace ly {

class Catalog;
class RowStream;
struct ColumnDef;
struct TableDef;

// A statement as the engine received it: its text (with what the column
// rules added) and the values bound to its '?', after those rules.
struct TracedStatement {
    QString sql;
    QVariantList values;
};
using StatementTrace = std::function<void(const TracedStatement &)>;
// What a caller reads while it is set (Connection::setReadFilter): the
// statement and its values, which it may rewrite before they are sent.
using ReadFilter = std::function<void(QString &sql, QVariantList &args)>;

struct ConnectionParams {
    Engine engine = Engine::SQLite;
    QString server;   // SQLite: folder holding the database files; PostgreSQL: host[:port]
    QString database; // letters, digits and '_' only
    QString user;
    QString password;
    int connectTimeoutSec = 10;
    // How long a statement waits for a lock another connection holds before
    // it fails as Busy; 0 is the engine's default (PostgreSQL 5 s for a row
    // lock; SQLite 10 s, where one writer holds the whole file).
    int lockTimeoutMs = 0;
    // PostgreSQL: the longest a statement waits on a server that does not
    // answer at all (a pulled cable, a dead switch, a host gone without a
    // reset), in seconds, before its connection counts as lost; 1 to
    // kLongestServerWaitSec, anything else is the default. See waitOptions().
    int serverWaitSec = kDefaultServerWaitSec;
    static constexpr int kDefaultServerWaitSec = 30;
    static constexpr int kLongestServerWaitSec = 60;
    // PostgreSQL: libpq's sslmode (disable, allow, prefer, require,
    // verify-ca, verify-full) and the file of the certificates that sign the
    // server's; empty: the driver's default. See tlsOptions().
    QString sslMode;
    QString sslRootCert;
    // SQLite only: create the file when it does not exist (the admin command);
    // otherwise a missing file is a failed open, never a silently empty database.
    bool createIfMissing = false;
    // SQLite only: the file opened read-only, for a connection that only
    // reads (a snapshot's reader): every write on it is refused, and its
    // snapshots need no pragma to refuse them, whose every change makes
    // SQLite prepare each statement of the connection again.
    bool readOnly = false;
    // PostgreSQL only: the session is used without looking for the
    // defaults of its login's role (RoleDefaults.h). For the admin's own
    // short sessions as the workstation login, which must neither wait on a
    // change to those defaults another session of the login holds (a clear
    // would) nor be refused for them; what they run depends on no setting
    // the connection does not name.
    bool skipRoleDefaults = false;
    // An account set's sessions: the schema its catalog records (the
    // catalog's name) and the version this program works on. Every session
    // opened on the set, and every transaction begun there, reads the version
    // the set records before anything else is sent, and another version
    // refuses the session or the transaction (DbError::schemaVersion, in the
    // login's words), nothing written: a workstation works only on a set of
    // its own version, also once the set was upgraded under it. 0: nothing
    // read (the master database, the admin's sessions, which upgrade).
    QString schemaName;
    int schemaVersion = 0;

    // A name is accepted only when it is letters, digits and '_' (it becomes a
    // file name or a database identifier).
    static bool isValidDatabaseName(const QString &name);
    static bool isValidSslMode(const QString &mode);
    // A certificate file the driver can be given: no ';' (the driver's option
    // separator) and no control characters.
    static bool isValidCertificatePath(const QString &path);
    // The SQLite file of a database: <server>/<database>.db
    QString sqliteFile() const;

    // The TLS part of the driver's connect options (";key=value" pairs).
    // A root certificate is there to check the server: with it a mode
    // weaker than verify-ca becomes verify-full, since require, prefer and
    // the rest would take any certificate a relay shows. From require up the
    // password exchange is bound to the TLS channel (channel_binding). Throws
    // DbError (ConnectionLost) for a mode or file name the driver cannot be given.
    QString tlsOptions() const;

    // serverWaitSec as it counts: the default for a value out of its range.
    int serverWait() const;
    // The part of the driver's connect options (";key=value" pairs) that
    // bounds every wait on the server by serverWait(): tcp_user_timeout ends
    // the connection when what it sent (a statement, a commit) stays
    // unacknowledged that long, and the keepalives, which probe a connection
    // with nothing in flight (a statement sent and acknowledged whose reply
    // never comes, a row stream that stops), give up within the same time.
    // A server that answers is never cut short, however long it works.
    QString waitOptions() const;
};

// SQLite: narrows an account set's file, its -wal, -shm and -journal files
// to their owner, and the folder too when it is the default data folder (a
// folder someone chose may hold other things). Files made elsewhere, or a
// copy restored with a wider mode, are private from the first open.
void narrowSqliteFiles(const QString &folder, const QString &file);

// One database connection. Every value is bound as a parameter; statements
// are prepared once and cached. Writing actions run inside beginTrans() /
// commitTrans() (BEGIN IMMEDIATE on SQLite); a nested beginTrans() is a
// savepoint, so a failed statement inside it leaves the outer transaction
// usable after rollbackTrans().
//
// Lost connections. A connection lost outside a transaction is reopened on
// the next action; a write is never retried. A connection lost inside a
// transaction stays broken: every statement, savepoint and commit throws
// ConnectionLost until the outermost level has been rolled back (or its
// commit has failed), so a caller that catches the error and goes on can
// never write the rest of its work outside the transaction. Only then, at
// depth 0, does the next statement reconnect; a reconnect that fails (the
// server is still away) is tried again by the action after it, so a server
// that comes back is reached without reopening the program.
//
// A session the driver finds gone outside any statement of ours (the server
// ended it while the driver was opening it, or between two statements) is
// lost like one found by a statement: opened again at depth 0, broken inside
// a transaction. Only a connection never opened, or closed by its owner,
// refuses as "not connected".
//
// A commit whose reply is lost (PostgreSQL): the transaction may have landed
// or not. Every transaction learns its id with its BEGIN (in the same round
// trip), and a commit that loses its connection reconnects, within
// ConnectionParams::serverWait(), and asks the server what became of that id:
// committed, and commitTrans() returns as if the reply had come; aborted, or
// not to be known in that time, and it throws ConnectionLost. The whole
// settle, the commit's own wait included, stays within that bound from the
// moment the COMMIT went out (and one connect past it, so that a server that
// answers again at once is always asked). A server that started again since
// the BEGIN may have given an id it never wrote to its log to another
// transaction, however many times it started since: a transaction that wrote
// has the owner's function write its row of Xt_CommitProof (its session and
// its id, CommitProof.h) in the same round trip as its COMMIT, and after a
// restart it counts as committed only when its session's own row holds that
// id. A session's first such commit also clears old rows there, in a
// statement of its own after the COMMIT, in the same round trip. A session
// that still holds the transaction (the
// commit never reached it over a broken network) is ended first, so that
// what the server says is final. Nothing is sent twice. (SQLite commits in
// the process: no reply to lose.)
//
// A session given up inside a transaction (a statement, or a commit that
// could not be settled, lost with its connection) may still hold on the
// server what the transaction wrote and locked. The server gives it up on
// its own within about the same bound (peerWatchFlags, SessionSettings.h),
// and the connection's next session ends it first, before anything else
// (the session's process and transaction id tell it from any other), so
// that the workstation's next action never waits for its own lost one.
//
// PostgreSQL sessions wait at most a few seconds for a row lock (Busy: the
// transaction is rolled back and the operator tries again), are ended by the
// server when a transaction sits idle for minutes (its locks freed), and give
// up on a server that does not answer within ConnectionParams::serverWait()
// (waitOptions()): the statement fails as ConnectionLost.
//
// Column rules on every write. A value bound where an INSERT or UPDATE of a
// catalog table fills a column follows that column's rules, whichever call
// writes it (execute, query, scalar, the row helpers):
//   - codes are trimmed; in a nullable column (a reference) an empty code is
//     written as NULL, so its foreign key holds ("none", not "in use");
//   - decimals (amount, quantity, price, rate, decimal(p,s)) are rounded to
//     the column's scale, whatever their type (Decimal, text, double); a
//     value that still needs more than 15 significant digits (all SQLite
//     keeps) or text that is no number is refused as OutOfRange;
//   - a text with a NUL character is refused as OutOfRange, in any bound
//     value (PostgreSQL cannot store it);
//   - a null QString is NULL in a nullable column and '' in a NOT NULL text;
//   - dates and times become ISO text; '' in a date, id or int column is
//     NULL when the column is nullable (0 for a NOT NULL number).
// "Fills a column" means the value stands alone: `(a, b) VALUES (?, ?)`,
// the items of `INSERT INTO t (a, b) SELECT ?, ...`, `SET a = ?` (also in
// `ON CONFLICT ... DO UPDATE SET`). Anything else is bound as given: a '?'
// in an expression (`x = x + ?`, `ROUND(? * 2, 4)`), in a WHERE condition
// (guards such as `... WHERE Id = ? AND Checker = ?`), in a statement on a
// table outside the catalog. There a null QString is '' and NULL is an
// empty QVariant(); pass Decimal values already rounded (Dialect::
// relativeUpdate rounds a running total in SQL). So:
//   conn.execute("UPDATE Gy_Stock SET Qty = ? WHERE ...", {qty})        // rounded, ruled
//   conn.execute("UPDATE Gy_Stock SET " + d.relativeUpdate("Qty", 6) +
//                " WHERE MCode = ? AND " + d.compare("Qty + " + d.castDecimal("?"), u">=", "0", 6),
//                {delta, code, delta})                                      // as given
// Which table a statement writes is read from its text once, when it is
// prepared (see WriteTargets.h); the catalog is the one set on the connection
// (the account set by default).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Closes first if open; throws DbError (ConnectionLost for an unreachable
    // server or refused login, Other for a bad name).
    void open(const ConnectionParams &params);
    void close();
    bool isOpen() const;
    const ConnectionParams &params() const { return params_; }
    Engine engine() const { return params_.engine; }
    const Dialect &dialect() const { return dialect_; }

    // The catalog of the column rules and the row helpers; the account-set
    // catalog by default. Setting another one drops the prepared statements.
    void setCatalog(const Catalog *catalog);
    const Catalog &catalog() const;

    RecordSet query(const QString &sql, const QVariantList &args = {});
    // Runs a statement without rows; returns the number of rows affected.
    long long execute(const QString &sql, const QVariantList &args = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    // For DDL and statements that must not be prepared (no parameters).
    void executeDirect(const QString &sql);

    void beginTrans();
    // A commit while the connection is broken throws ConnectionLost; the
    // outermost one also ends the transaction (nothing of it was kept).
    void commitTrans();
    // Rolls back one level; on a broken connection without a statement.
    void rollbackTrans();
    int transDepth() const { return depth_; }
    bool inTransaction() const { return depth_ > 0; }
    // A write sent outside a transaction meets no BEGIN that checks the
    // set's schema version: it carries this term in its WHERE ("1 = 1" on a
    // connection of no set), so that on a set upgraded under the session it
    // writes nothing, and then asks refuseIfOtherSchemaVersion why. The
    // term's values follow those of the statement before it.
    struct SchemaVersionTerm {
        QString sql;
        QVariantList args;
    };
    SchemaVersionTerm schemaVersionTerm() const;
    // Throws DbError::schemaVersion, in the login's words, when the set no
    // longer records the program's schema version; nothing on a connection of
    // no set.
    void refuseIfOtherSchemaVersion();
    // The connection was lost inside the open transaction (see above).
    bool isBroken() const { return broken_; }
    // Gives the session up as a statement that lost its connection does,
    // without a word to the server: for a server found out of reach by
    // another session of the same workstation (the one beside), so that
    // nothing of this one waits on it again. Inside a transaction the
    // connection is broken until rolled back, and the session is ended by
    // the next one (see above); the next action at depth 0 opens another.
    // PostgreSQL only; nothing on SQLite.
    void abandonSession();

    // Calls a registered procedure on this connection (NotFound when unknown).
    RecordSet callProc(const QString &name, const QVariantList &args = {});

    // One consistent read of the database (a report's run). Until endSnapshot
    // every statement reads the database as it stood at the first of them,
    // whatever other connections commit meanwhile, and none may write (both
    // engines refuse). PostgreSQL: REPEATABLE READ READ ONLY; SQLite: a
    // deferred read transaction, whose snapshot WAL keeps, on a connection
    // opened read-only (ConnectionParams::readOnly) or else set to query only
    // while it lasts. Begun outside any transaction; it counts as one level.
    void beginSnapshot();
    // Ends it; nothing was written. On a lost connection without a statement.
    void endSnapshot();
    bool inSnapshot() const { return snapshot_; }
    // The rows of one statement, read forward a slice at a time (RowStream).
    // Until the stream has given its last row (or is gone) no other statement
    // runs on this connection: PostgreSQL sends the rows on the session itself.
    std::unique_ptr<RowStream> stream(const QString &sql, const QVariantList &args = {});

    // Row helpers on catalog tables: names checked against the catalog (an
    // unknown one is NotFound), the column rules above on every value, the key
    // condition included, and RowVer kept on versioned tables.
    void insertRow(const QString &table, const QVariantMap &values);
    // Inserts rows of `columns` (their values one row after another in
    // `values`), each value under the column rules of a one-row insert.
    // PostgreSQL: one statement however many rows, the values bound as one
    // text. SQLite: rows of bound values through SQLite's own handle (Qt's
    // driver names every '?', and SQLite finds a name by a linear search, so
    // that its prepare grows with the square of the values), as many to a
    // statement as one binds (Dialect::maxBoundValues): a statement for each
    // such chunk, each counted and traced, and several of them within a
    // transaction of their own (a savepoint inside the caller's), so that a
    // refusal leaves none of their rows. Returns the rows inserted.
    long long insertRows(const QString &table, const QStringList &columns, const QVariantList &values);
    // Updates one row found by its key; on a versioned table only when RowVer
    // still equals expectedRowVer (pass -1 to skip the check) and bumps it.
    // Throws Conflict when no row matched.
    void updateRow(const QString &table, const QVariantMap &key, const QVariantMap &values,
                   long long expectedRowVer = -1);
    // Deletes one row by key (and RowVer when given); Conflict when none matched.
    void deleteRow(const QString &table, const QVariantMap &key, long long expectedRowVer = -1);

    QDateTime serverTime();
    QDate serverDate() { return serverTime().date(); }

    // The key this connection's session hashes a list's rows with
    // (Dialect::rowHash), by the tag that tells it (Dialect::rowHashKey):
    // empty until one is drawn, and again once a statement told another
    // (forgetRowHashKey). SQLite draws one in the process as each connection
    // opens. PostgreSQL keeps it in the session, drawn there
    // (ensureRowHashKey) and never sent: a session opened again, a draw
    // rolled back or a value the login's role gives leaves another one
    // there, which the statements that hash tell.
    const QString &rowHashKey() const { return rowHashKey_; }
    void ensureRowHashKey();
    void forgetRowHashKey() { rowHashKey_.clear(); }

    // A session of its own on the same database beside this one, for a
    // statement that must commit at once whatever becomes of this
    // connection's transaction: a record id, which other workstations take
    // from the same counter rows (Numbering.h), so that no transaction holds
    // those rows to its commit. Opened at its first use with this
    // connection's parameters and catalog and closed with it; its statements
    // count and are traced as this connection's. PostgreSQL only (Other on
    // SQLite, whose writing transaction holds the whole file: a second
    // writer would wait for this one).
    //
    // Its commits do not wait for the server's log to reach the disk
    // (synchronous_commit off): only what a later commit of this connection
    // (or of another workstation) uses is written there, and that commit
    // flushes the log past it. So a save that takes its ids there still
    // commits once, and a crash loses a take only with everything using it.
    //
    // A session beside that the server would not open is judged by what
    // this connection's own session, still open, is told when it asks the
    // server (besideRefusal), never by the refusal's words: refused for the
    // login's LOGIN (DbError::loginRefused), for a connection limit (by its
    // code), for the role's defaults, or otherwise (DbError::serverRefused),
    // the server answered and this session is kept. Only an open that
    // nothing answered (DbError::isUnanswered), or an ask that finds this
    // session lost too, is thrown as the loss it is.
    Connection &autonomous();
    // The same, but while the server refuses the login itself (its LOGIN
    // taken away for a moment: DbError::isLoginRefused) it tries again,
    // for up to `waitMs` in all, then throws that refusal. This connection's
    // own session is not touched meanwhile.
    Connection &autonomousOnceLoginIsBack(int waitMs);
    // How many times the session beside was refused so while it was tried
    // again (what a test waits for before it gives LOGIN back).
    int loginRefusalsMet() const { return loginRefusals_; }
    // Ends that session, if open; the next autonomous() opens another.
    void closeAutonomous();
    // Whether that session is open (has been opened and not closed since).
    bool hasAutonomous() const { return autonomous_ != nullptr; }

    unsigned long long statementCount() const
    {
        return statements_ + (autonomous_ ? autonomous_->statementCount() : 0);
    }
    static unsigned long long totalStatementCount();
    // Tests only: closes the session of every connection of the process,
    // leaving each as a session the server ended leaves it (open again at
    // its next action, what its owner set on the session by hand gone), so
    // that a test may fork a process of its own and neither process uses a
    // session the other holds. Throws DbError (Other), having closed none,
    // while a connection is inside a transaction or a stream.
    static void closeEverySession();
    // Tests only: every statement that query, execute and scalar send is
    // handed to `trace` just before it runs (the row helpers' too; not
    // executeDirect nor the transaction's own). An empty trace turns it off,
    // which costs one test of it per statement.
    void setStatementTrace(StatementTrace trace);
    // Tests only: the same for every connection of the process (those a
    // report's run opens for its snapshot too), as the statement's text and
    // values before the column rules.
    static void setEveryStatementTrace(StatementTrace trace);
    // While set, every statement query, scalar and stream send is handed to
    // `filter` first and goes as it leaves it (a door's reads kept to an
    // operator's range, core/OperatorReads.h); execute, the row helpers and
    // the transaction's own statements never pass it. Answers the filter it
    // replaces, for the caller to put back.
    ReadFilter setReadFilter(ReadFilter filter);
    // Tests only: called just before the outermost COMMIT is sent (what a
    // test does to the network there, the commit meets).
    void setCommitHook(std::function<void()> hook) { commitHook_ = std::move(hook); }

    // What the program shows while a commit whose reply was lost is settled,
    // which may take up to ConnectionParams::serverWait() seconds: `shown`
    // is called before the first try to reach the server again, `hidden`
    // once it has answered or the bound is past, on the thread that commits.
    // Set as the program starts (the data layer knows no window); empty
    // functions show nothing. A hook that throws is passed over.
    static void setSettleWait(std::function<void()> shown, std::function<void()> hidden);

    // PostgreSQL: the setting in which each session keeps its own key, drawn
    // as it is opened (CommitProof.h).
    static constexpr char kCommitKeySetting[] = "lanyue.commit_key";
    // PostgreSQL: the setting in which a session of an account set names the
    // schema whose version it reads (ConnectionParams::schemaName), set in
    // its connect options, so that the BEGIN reads it with no value bound.
    static constexpr char kSchemaSetting[] = "lanyue.schema";

    // Classifies a failed Qt SQL error the same way on both engines.
    static DbError classify(Engine engine, const class QSqlError &error);

    QSqlDatabase &rawDatabase() { return db_; } // benchmarks and the admin code only

private:
    friend class RowStream;
    struct Prepared {
        QSqlQuery *query = nullptr;
        QVector<const ColumnDef *> targets; // per '?': the column it fills, or nullptr
        // A name written with the initials kept beside it: the '?' the
        // statement was given for them and the argument of the name.
        int initialsAt = -1;
        int initialsFrom = -1;
        const ColumnDef *initialsSource = nullptr;
    };
    Prepared &prepared(const QString &sql);
    QVariantList withInitials(const Prepared &p, const QVariantList &args) const;
    // What a statement sent outside the kept ones needs first: no stream
    // open, and the connection open (a lost one opened again).
    void readyToSend();
    // executeDirect for a statement sent again and again, prepared once in `kept`.
    void executeKept(std::unique_ptr<QSqlQuery> &kept, const QString &sql);
    void dropStatements();
    QSqlQuery &run(const QString &sql, const QVariantList &args);
    void ensureOpen();
    // Whether a session the caller wants open is gone under the driver
    // without a statement of ours finding it (so not marked lost).
    bool sessionGoneUnmarked() const;
    // BEGIN on PostgreSQL, learning the transaction's mark in the same round
    // trip (mark_), and on an account set its schema version too.
    void beginWithId();
    // The schema version the set records (ConnectionParams::schemaName), read
    // on the driver's session as part of opening it or of a BEGIN, no
    // statement of the connection's: 0 when it records none or has no
    // version table. A read that fails otherwise throws a ConnectionLost
    // with the engine's words.
    int recordedSchemaVersion();
    // Throws DbError::schemaVersion unless `stored` is the program's own
    // (ConnectionParams::schemaVersion); a transaction begun for it is
    // rolled back first.
    void refuseOtherSchemaVersion(int stored, bool inTransaction);
    // The outermost COMMIT, with the transaction's Xt_CommitProof row in the
    // same round trip when `proved` (and after it, the session's one sweep of
    // old rows).
    void sendCommit(bool proved);
    // After a COMMIT that failed: rolls back what the server may still hold
    // and ends the transaction on our side.
    void endFailedCommit();
    // Transaction control sent by the connection itself (savepoints, their
    // release and rollback): like executeDirect, but no write of the caller's.
    void executeControl(const QString &sql);
    // PostgreSQL: a transaction as its BEGIN learned it: its id, when the
    // server it ran on started (after a crash the server may give an id that
    // never reached its log to a transaction begun since), the session's
    // server process and key (commitKey_), and whether the session may have
    // its Xt_CommitProof row written.
    struct TransactionMark {
        QString id;
        QString serverStarted;
        qint64 pid = 0;
        bool canProve = false;
        QString commitKey;
        bool empty() const { return id.isEmpty(); }
    };
    // What became of the transaction `mark` whose COMMIT (its Xt_CommitProof
    // row with it when `proved`) lost its connection: asked of the server,
    // reconnecting until `deadline` (params_.serverWait() from when the
    // COMMIT went out) has passed, and once past it. Leaves the connection
    // marked lost, to be opened again with the whole bound by the next action.
    enum class CommitFate { Committed, Aborted, Unknown };
    CommitFate settleLostCommit(const TransactionMark &mark, bool proved, const QDeadlineTimer &deadline);
    CommitFate askCommitFate(const TransactionMark &mark, bool proved, int waitMs);
    // Whether the transaction's own Xt_CommitProof row is on file.
    CommitFate provedByItsRow(const TransactionMark &mark);
    // A transaction given up with its connection: kept in abandoned_ for the
    // next session to end (endAbandonedSession), unless it is known over.
    void abandon(const TransactionMark &mark);
    // Ends the session abandoned_ names, if the server still runs it (the
    // same server start, process and transaction id, and our own role),
    // waiting up to `waitMs` for it to go; then forgets it.
    void endAbandonedSession(int waitMs);
    void refuseWhileStreaming() const;
    // A stream left before its end: SQLite stops the statement; PostgreSQL
    // would read every remaining row to discard it, so the session is closed.
    void abandonStream();
    // Closes the driver's connection before deleting the statements, so that
    // they send nothing (a stream left open is let go first).
    void closeDriverFirst();
    // Forgets the transaction state and closes the driver's connection.
    void closeDriver();
    // Closes the session (the beside one, the statements, the driver's)
    // without changing whether the owner wants the connection open.
    void closeSession();
    // Opens the session with params_; a connect timeout and a bound on
    // every wait (ConnectionParams::serverWaitSec) other than the
    // parameters' when positive. A session abandoned before is ended before
    // this one is handed out. `roleDefaultsCleared`: the session before this
    // one cleared its login's role defaults (RoleDefaults.h), which must not
    // be there again.
    void doOpen(int connectTimeoutSec = 0, int serverWaitSec = 0, bool roleDefaultsCleared = false);
    [[noreturn]] void fail(const class QSqlError &error);
    // What the session beside's failed open `e` was, as this connection's
    // own session is told by the server (autonomous()).
    DbError besideRefusal(const DbError &e);
    // The SQLite part of insertRows: `bound` holds the values after the
    // column rules, `width` to a row.
    long long insertSqliteRows(const QString &table, const QStringList &columns, const QVariantList &bound);
    sqlite3 *sqliteHandle() const;
    // A cached many-row insert of `rows` rows of `columns`, their count
    // bound last (its LIMIT), so that one statement serves every chunk up to
    // its size; nullptr when SQLite refused to prepare it (its error is on
    // the handle).
    sqlite3_stmt *sqliteRowInsert(sqlite3 *db, const QString &table, const QStringList &columns, int rows,
                                  QString &text);
    void finalizeSqliteRowInserts();
    // The functions SQL texts of the program call that SQLite lacks
    // (Dialect::rowHash, rowHashSum, rowHashKey), with the connection's key.
    void addSqliteFunctions();
    QVariant bindable(const QVariant &v) const;
    QVariant columnValue(const struct ColumnDef &col, const QVariant &v) const;
    // The value a decimal column gets: rounded to its scale; text that is no
    // number and digits no engine keeps exactly are refused (OutOfRange).
    static Decimal exactDecimal(const struct ColumnDef &col, const QVariant &v);
    QString keyCondition(const struct TableDef &td, const QVariantMap &key, long long expectedRowVer,
                         QVariantList &args) const;

    QString name_;
    QSqlDatabase db_;
    ConnectionParams params_;
    Dialect dialect_{Engine::SQLite};
    const Catalog *catalog_ = nullptr;
    QHash<QString, Prepared> cache_;
    struct RowInsert {
        sqlite3_stmt *stmt = nullptr;
        QString text;
    };
    QHash<QString, RowInsert> rowInserts_; // SQLite's many-row inserts, by table, columns and rows
    std::unique_ptr<QSqlQuery> direct_;
    // SQLite: a snapshot's begin and end, prepared once for every snapshot.
    std::unique_ptr<QSqlQuery> snapshotBegin_;
    std::unique_ptr<QSqlQuery> snapshotEnd_;
    int depth_ = 0;
    bool wanted_ = false; // opened by open() and not closed by close() since
    bool lost_ = false;
    bool broken_ = false; // lost inside a transaction: refused until the outermost rollback
    bool snapshot_ = false;
    TransactionMark mark_; // PostgreSQL: the open transaction's, empty outside one
    QString rowHashKey_;   // rowHashKey()
    // PostgreSQL: the open transaction has sent a statement that may write
    // (anything but a SELECT): its commit then proves itself (Xt_CommitProof).
    bool written_ = false;
    // PostgreSQL: this session has committed with its Xt_CommitProof row,
    // and so swept the rows of sessions a day old.
    bool marksCleared_ = false;
    // PostgreSQL: the session's key (kCommitKeySetting), drawn for
    // each session as it is opened and set in its connect options, so that
    // it costs no statement; the session's rows of Xt_CommitProof are found
    // by it.
    QString commitKey_;
    // PostgreSQL: a transaction given up with its connection, whose session
    // the next one ends (endAbandonedSession); empty when there is none.
    TransactionMark abandoned_;
    std::function<void()> commitHook_;
    RowStream *stream_ = nullptr; // the stream with rows left, reading on this connection
    unsigned long long statements_ = 0;
    StatementTrace trace_;
    ReadFilter readFilter_;
    std::unique_ptr<Connection> autonomous_; // autonomous(), once opened
    std::atomic<int> loginRefusals_{0};      // autonomousOnceLoginIsBack()
    bool besideCommit_ = false;              // this is such a session: commits without a flush
    static std::atomic<unsigned long long> total_;
};

// The rows of one statement read forward a slice at a time (Connection::
// stream). Every slice is a record set of its own with the statement's
// fields; the statement runs on the connection until its last row is read
// or the stream is dropped.
class RowStream {
public:
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // The next `rows` rows: fewer at the end, none after it. A failure throws
    // the connection's DbError and ends the stream.
    RecordSet next(int rows);
    bool atEnd() const { return conn_ == nullptr; }

private:
    friend class Connection;
    RowStream(Connection &conn, QSqlQuery &query);
    void detach();

    Connection *conn_;
    QSqlQuery *query_;
    QStringList names_;
    QVector<RecordSet::FieldKind> kinds_;
};

// Scope guard for a writing action: begins on construction, rolls back in the
// destructor unless commit() was called. Nested guards are savepoints.
class Transaction {
public:
    explicit Transaction(Connection &c) : c_(c) { c_.beginTrans(); }
    ~Transaction() {
        if (active_) {
            try { c_.rollbackTrans(); } catch (...) {}
        }
    }
    void commit() { c_.commitTrans(); active_ = false; }
    void rollback() { active_ = false; c_.rollbackTrans(); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &c_;
    bool active_ = true;
};

// Runs `work` inside the caller's transaction, or inside one of its own when
// the caller has none, so that a service's writes are never half done.
template <typename F>
auto inTransaction(Connection &conn, F work)
{
    if (conn.inTransaction())
        return work();
    Transaction t(conn);
    auto result = work();
    t.commit();
    return result;
}

} // namespace ly
