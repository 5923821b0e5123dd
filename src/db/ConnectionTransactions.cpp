// Transactions, savepoints and read snapshots of a Connection.
#include "Connection.h"

#include "DriverSession.h"

#include <QSqlError>
#include <QSqlQuery>

#include <utility>

namespace ly {

void Connection::beginTrans()
{
    if (depth_ == 0) {
        ensureOpen();
        if (params_.engine == Engine::SQLite)
            executeDirect(QStringLiteral("BEGIN IMMEDIATE"));
        else
            beginWithId();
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
            mark_ = {};
        }
        throw DbError(DbError::ConnectionLost, QStringLiteral("the connection was lost inside the transaction; nothing was committed"));
    }
    if (depth_ == 1) {
        const TransactionMark mark = std::exchange(mark_, TransactionMark{});
        if (commitHook_)
            commitHook_();
        try {
            executeDirect(QStringLiteral("COMMIT"));
        } catch (const DbError &e) {
            // The connection went with the commit's reply: whether the
            // transaction landed is the server's to say.
            const bool inDoubt = e.kind() == DbError::ConnectionLost && lost_ && !mark.id.isEmpty();
            endFailedCommit();
            if (inDoubt && settleLostCommit(mark) == CommitFate::Committed)
                return;
            throw;
        } catch (...) {
            endFailedCommit();
            throw;
        }
        depth_ = 0;
        return;
    }
    executeDirect(QStringLiteral("RELEASE SAVEPOINT ly_sp%1").arg(depth_ - 1));
    --depth_;
}

void Connection::endFailedCommit()
{
    // A failed commit must not leave a half-open transaction behind.
    try {
        if (!lost_)
            executeDirect(QStringLiteral("ROLLBACK"));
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
    if (!q.exec(QStringLiteral("BEGIN; SELECT CAST(pg_current_xact_id() AS text), "
                               "CAST(extract(epoch FROM pg_postmaster_start_time()) AS text)")))
        fail(q.lastError());
    if (q.nextResult() && q.next()) {
        mark_ = {q.value(0).toString(), q.value(1).toString()};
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
        }
        return;
    }
    if (depth_ == 1) {
        depth_ = 0;
        mark_ = {};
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

} // namespace ly
