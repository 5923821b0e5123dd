// Transactions, savepoints and read snapshots of a Connection.
#include "Connection.h"

#include <QSqlQuery>

namespace ly {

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

} // namespace ly
