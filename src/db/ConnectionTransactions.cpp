// Transactions, savepoints and read snapshots of a Connection.
#include "Connection.h"

#include "DriverSession.h"

#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

namespace ly {

void Connection::beginTrans()
{
    if (depth_ == 0) {
        ensureOpen();
        if (params_.engine == Engine::SQLite) {
            executeDirect(QStringLiteral("BEGIN IMMEDIATE"));
            // Read under the write lock the BEGIN took: an upgrade of the
            // file commits before it or waits for this transaction.
            if (params_.schemaVersion > 0) {
                int stored = 0;
                try {
                    stored = recordedSchemaVersion();
                } catch (const DbError &) {
                    QSqlQuery rollback(db_);
                    rollback.exec(QStringLiteral("ROLLBACK"));
                    throw;
                }
                refuseOtherSchemaVersion(stored, true);
            }
        } else {
            beginWithId();
        }
    } else {
        executeControl(QStringLiteral("SAVEPOINT ly_sp%1").arg(depth_));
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
            mark_ = {};
            written_ = false;
        }
        throw DbError(DbError::ConnectionLost, QStringLiteral("the connection was lost inside the transaction; nothing was committed"));
    }
    if (depth_ == 1) {
        const TransactionMark mark = std::exchange(mark_, TransactionMark{});
        // A transaction that wrote nothing has nothing to prove: its commit
        // stays the one it was (one that writes nothing to the log waits
        // for no flush).
        const bool proved = mark.canProve && std::exchange(written_, false);
        if (commitHook_)
            commitHook_();
        // Every wait of a commit in doubt, its own and the settle's, counts
        // from here.
        const QDeadlineTimer deadline(qint64(params_.serverWait()) * 1000);
        try {
            sendCommit(proved);
        } catch (const DbError &e) {
            // The connection went with the commit's reply: whether the
            // transaction landed is the server's to say.
            const bool inDoubt = e.kind() == DbError::ConnectionLost && lost_ && !mark.empty();
            endFailedCommit();
            if (inDoubt && settleLostCommit(mark, proved, deadline) == CommitFate::Committed)
                return;
            throw;
        } catch (...) {
            endFailedCommit();
            throw;
        }
        depth_ = 0;
        return;
    }
    executeControl(QStringLiteral("RELEASE SAVEPOINT ly_sp%1").arg(depth_ - 1));
    --depth_;
}

void Connection::sendCommit(bool proved)
{
    if (!proved) {
        executeControl(QStringLiteral("COMMIT"));
        return;
    }
    // The owner's function writes the row that names this session and this
    // transaction; sent with the COMMIT, it is on file exactly when the
    // transaction is. No value is bound: the server knows each (the key is
    // the session's own setting). A session's first such commit also sweeps
    // the rows of sessions a day old, after the COMMIT in the same round
    // trip: a statement of its own, in a transaction of its own, which the
    // save neither waits on for a lock nor fails with.
    const bool sweep = !marksCleared_;
    QStringList statements{QStringLiteral("SELECT public.ly_commit_mark()"), QStringLiteral("COMMIT")};
    if (sweep)
        statements << QStringLiteral("SELECT public.ly_commit_mark_sweep()");
    readyToSend();
    QSqlQuery q(db_);
    ++statements_;
    ++total_;
    // One round trip; each statement's result read in turn, the COMMIT's second.
    if (!q.exec(statements.join(QStringLiteral("; "))))
        fail(q.lastError());
    if (!q.nextResult())
        fail(q.lastError());
    marksCleared_ = true;
    if (!sweep || q.nextResult())
        return;
    // Committed whatever became of the sweep; a session lost with it is
    // opened again by the next action, which need not fail for it.
    if (driverSessionLost(params_.engine, db_)) {
        lost_ = true;
        dropStatements();
    }
}

void Connection::endFailedCommit()
{
    // A failed commit must not leave a half-open transaction behind.
    try {
        if (!lost_)
            executeControl(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
    // Nothing of the transaction is left on our side: a connection lost at
    // the commit reconnects on the next action.
    depth_ = 0;
    broken_ = false;
}

void Connection::beginWithId()
{
    // The id (and when the server started) come with the BEGIN's own reply,
    // in the same round trip, so that a commit whose reply is lost can be
    // looked up (settleLostCommit). The id is given at once: a transaction
    // that writes nothing commits with a record of its own.
    readyToSend();
    QSqlQuery q(db_);
    ++statements_;
    ++total_;
    // The session's process and whether it may have its Xt_CommitProof row
    // written (an account set's database; a master's has none) come with
    // them, and on an account set the schema version it records, which a
    // set upgraded since the session opened no longer has.
    const bool versioned = params_.schemaVersion > 0;
    if (!q.exec(QStringLiteral("BEGIN; SELECT CAST(pg_current_xact_id() AS text), "
                               "CAST(extract(epoch FROM pg_postmaster_start_time()) AS text), pg_backend_pid(), "
                               "COALESCE(has_function_privilege(to_regprocedure('public.ly_commit_mark()'), 'EXECUTE'), "
                               "false)") +
                (versioned ? QStringLiteral(", (SELECT x.Version FROM public.Xt_SchemaInfo x "
                                            "WHERE x.SchemaName = pg_catalog.current_setting('%1', true))")
                                 .arg(QLatin1String(kSchemaSetting))
                           : QString())))
        fail(q.lastError());
    if (q.nextResult() && q.next()) {
        const TransactionMark mark{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                                   q.value(3).toBool(), commitKey_};
        const int stored = versioned ? q.value(4).toInt() : 0;
        q.finish();
        if (versioned)
            refuseOtherSchemaVersion(stored, true);
        mark_ = mark;
        written_ = false;
        return;
    }
    // BEGIN went through and the id did not: the block the server holds
    // open goes before the failure is told.
    const QSqlError e = q.lastError();
    q.finish();
    if (!driverSessionLost(params_.engine, db_)) {
        QSqlQuery rollback(db_);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    fail(e);
}

void Connection::rollbackTrans()
{
    if (depth_ <= 0)
        return;
    if (broken_) {
        // The server has discarded everything already; the next statement
        // after the outermost level reconnects.
        if (--depth_ == 0) {
            broken_ = false;
            mark_ = {};
            written_ = false;
        }
        return;
    }
    if (depth_ == 1) {
        depth_ = 0;
        mark_ = {};
        written_ = false;
        if (!lost_)
            executeControl(QStringLiteral("ROLLBACK"));
        return;
    }
    const int sp = depth_ - 1;
    --depth_;
    executeControl(QStringLiteral("ROLLBACK TO SAVEPOINT ly_sp%1").arg(sp));
    executeControl(QStringLiteral("RELEASE SAVEPOINT ly_sp%1").arg(sp));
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

} // namespace ly
