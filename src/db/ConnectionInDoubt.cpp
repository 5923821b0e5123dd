// A transaction whose connection was lost: what became of one whose COMMIT
// lost its reply, asked of the server once it answers again, and the
// session of one given up, ended by the next.
#include "Connection.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace ly {

namespace {

// The 32-bit form of a transaction id, as the server's activity view shows
// a running transaction's: the full id's low half.
QString shortXid(const QString &id)
{
    return QString::number(id.toULongLong() & 0xffffffffULL);
}

struct SettleWait {
    std::function<void()> shown;
    std::function<void()> hidden;
};

SettleWait &settleWait()
{
    static SettleWait wait;
    return wait;
}

void callHook(const std::function<void()> &hook) noexcept
{
    if (!hook)
        return;
    try {
        hook();
    } catch (...) {
    }
}

// The program's word that the workstation waits for the server, for the
// life of a settle.
class SettleWaitShown {
public:
    SettleWaitShown() { callHook(settleWait().shown); }
    ~SettleWaitShown() { callHook(settleWait().hidden); }
    SettleWaitShown(const SettleWaitShown &) = delete;
    SettleWaitShown &operator=(const SettleWaitShown &) = delete;
};

// libpq waits at least this long for a connection, whatever it is told.
constexpr int kShortestConnectSec = 2;

} // namespace

void Connection::setSettleWait(std::function<void()> shown, std::function<void()> hidden)
{
    settleWait() = SettleWait{std::move(shown), std::move(hidden)};
}

Connection::CommitFate Connection::settleLostCommit(const TransactionMark &mark, bool proved,
                                                    const QDeadlineTimer &deadline)
{
    const SettleWaitShown wait;
    // A server stopped at once and started again, or a network that came
    // back, answers within seconds: the tries go on until the bound of every
    // wait on the server has passed since the COMMIT went out, each connect
    // no longer than what is left of it, and each session opened bounded by
    // what is left, so that a network that goes silent again while the
    // server is asked gives up in time too. A COMMIT that waited the whole
    // bound into a silent network leaves one try.
    unsigned long pauseMs = 100;
    CommitFate fate = CommitFate::Unknown;
    for (bool first = true;; first = false) {
        if (!first && deadline.hasExpired())
            break;
        const int leftSec = std::max(1, int((deadline.remainingTime() + 999) / 1000));
        const int connectSec = params_.connectTimeoutSec > 0 ? params_.connectTimeoutSec : 10;
        try {
            doOpen(std::clamp(leftSec, kShortestConnectSec, std::max(kShortestConnectSec, connectSec)), leftSec);
            fate = askCommitFate(mark, proved, int(std::max<qint64>(deadline.remainingTime(), 1000)));
            break;
        } catch (const DbError &e) {
            lost_ = true;
            if (e.kind() != DbError::ConnectionLost)
                break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(std::min<unsigned long>(pauseMs, static_cast<unsigned long>(deadline.remainingTime())));
        pauseMs = std::min<unsigned long>(pauseMs * 2, 1000);
    }
    // The session asked on is bounded by what was left: the next action
    // opens one with the whole bound.
    closeSession();
    lost_ = true;
    // Not known: the session may still hold the transaction (the COMMIT
    // never reached it), for the next one to end.
    if (fate == CommitFate::Unknown)
        abandon(mark);
    return fate;
}

Connection::CommitFate Connection::askCommitFate(const TransactionMark &mark, bool proved, int waitMs)
{
    const QString started = scalar(QStringLiteral("SELECT CAST(extract(epoch FROM pg_postmaster_start_time()) AS text)")).toString();
    const bool restarted = started != mark.serverStarted;
    if (restarted && proved)
        return provedByItsRow(mark);
    const QString ask = QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))");
    QString status;
    try {
        status = scalar(ask, {mark.id}).toString();
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        // An id beyond any the server has given since it started again: the
        // transaction never reached its log.
        return restarted ? CommitFate::Aborted : CommitFate::Unknown;
    }
    if (restarted) {
        // Whatever the transaction did not commit before the server went
        // down it rolled back. Committed, the id may be another
        // transaction's, given again since: with nothing of its own on file
        // to tell, the transaction's fate is not known.
        return status == u"committed" ? CommitFate::Unknown : CommitFate::Aborted;
    }
    if (status == u"in progress") {
        // The same server, and the session that held the transaction is
        // still there (the network broke, the server did not): the COMMIT
        // never reached it, or it is being carried out. It is our own, given
        // up: ended, it leaves the transaction committed or rolled back for
        // good.
        abandoned_ = mark;
        endAbandonedSession(waitMs);
        status = scalar(ask, {mark.id}).toString();
    }
    // A backend that crashed takes the server through recovery without a
    // new start time, and ids given but never logged may then go again to
    // others: a transaction that wrote its row is told committed by that
    // row alone.
    if (status == u"committed")
        return proved ? provedByItsRow(mark) : CommitFate::Committed;
    if (status == u"aborted")
        return CommitFate::Aborted;
    return CommitFate::Unknown;
}

Connection::CommitFate Connection::provedByItsRow(const TransactionMark &mark)
{
    // A server gives ids without writing them to its log; after a crash it
    // goes on from the highest id its log holds, so an id that never reached
    // the log may go to a transaction begun since, at any start after it.
    // The transaction's own row, written with its COMMIT, names its session
    // in the server's life it ran in, where the id was given once: on file,
    // the transaction committed; missing, it did not (the row goes with
    // everything the transaction wrote). The session's key tells it from a
    // later session the server gave the same process, whose row is another
    // and whose id is not this one. A table that cannot be read tells
    // nothing.
    try {
        const QVariant found = scalar(QStringLiteral("SELECT COUNT(*) FROM Xt_CommitProof "
                                                     "WHERE ServerStart = CAST(? AS numeric) AND Pid = ? "
                                                     "AND KeyHash = encode(sha256(convert_to(?, 'UTF8')), 'hex') AND Xid = ?"),
                                      {mark.serverStarted, mark.pid, mark.commitKey, mark.id.toLongLong()});
        return found.toLongLong() > 0 ? CommitFate::Committed : CommitFate::Aborted;
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
        return CommitFate::Unknown;
    }
}

void Connection::abandon(const TransactionMark &mark)
{
    if (params_.engine == Engine::PostgreSQL && !mark.empty())
        abandoned_ = mark;
}

void Connection::abandonSession()
{
    if (params_.engine != Engine::PostgreSQL || !db_.isValid() || lost_)
        return;
    const bool inside = depth_ > 0;
    const TransactionMark mark = mark_;
    const int depth = depth_;
    closeSession();
    lost_ = true;
    // Its levels stay open on our side, refusing every statement, as after
    // a statement that lost the connection.
    if (inside) {
        depth_ = depth;
        broken_ = true;
        abandon(mark);
    }
}

void Connection::endAbandonedSession(int waitMs)
{
    // Only the session that ran that very transaction in this very run of
    // the server: a process of the same number in a server started since,
    // or one that has gone on to another transaction, is someone else's.
    // Lost again on the way, it is the next session's to end; refused, the
    // server gives it up on its own within the bound, and the workstation is
    // not kept out for it.
    const TransactionMark lost = abandoned_;
    try {
        query(QStringLiteral("SELECT pg_terminate_backend(pid, CAST(? AS bigint)) FROM pg_stat_activity "
                             "WHERE pid = ? AND backend_xid = CAST(? AS xid) AND usename = current_user "
                             "AND CAST(extract(epoch FROM pg_postmaster_start_time()) AS text) = ?"),
              {qint64(waitMs), lost.pid, shortXid(lost.id), lost.serverStarted});
    } catch (const DbError &e) {
        if (e.kind() == DbError::ConnectionLost)
            throw;
    }
    abandoned_ = {};
}

} // namespace ly
