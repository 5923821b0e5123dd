// A commit whose reply was lost with its connection: what became of the
// transaction, asked of the server once it answers again.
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

// A full transaction id from the "epoch:id" text of the server's control data.
unsigned long long fullXid(const QString &epochAndId)
{
    return (epochAndId.section(u':', 0, 0).toULongLong() << 32) | epochAndId.section(u':', 1, 1).toULongLong();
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

} // namespace

void Connection::setSettleWait(std::function<void()> shown, std::function<void()> hidden)
{
    settleWait() = SettleWait{std::move(shown), std::move(hidden)};
}

Connection::CommitFate Connection::settleLostCommit(const TransactionMark &mark)
{
    const SettleWaitShown wait;
    // A server stopped at once and started again, or a network that came
    // back, answers within seconds: the tries go on for the bound of every
    // wait on the server, each connect no longer than what is left of it
    // (libpq waits at least 2 s for one).
    QDeadlineTimer deadline(qint64(params_.serverWait()) * 1000);
    unsigned long pauseMs = 100;
    for (;;) {
        const int leftSec = int((deadline.remainingTime() + 999) / 1000);
        const int connectSec = params_.connectTimeoutSec > 0 ? params_.connectTimeoutSec : 10;
        try {
            doOpen(std::clamp(leftSec, 2, std::max(2, connectSec)));
            return askCommitFate(mark, int(std::max<qint64>(deadline.remainingTime(), 1000)));
        } catch (const DbError &e) {
            lost_ = true; // the next action opens the connection again
            if (e.kind() != DbError::ConnectionLost)
                return CommitFate::Unknown;
        }
        if (deadline.hasExpired())
            return CommitFate::Unknown;
        QThread::msleep(std::min<unsigned long>(pauseMs, static_cast<unsigned long>(deadline.remainingTime())));
        pauseMs = std::min<unsigned long>(pauseMs * 2, 1000);
    }
}

Connection::CommitFate Connection::askCommitFate(const TransactionMark &mark, int waitMs)
{
    const QString started = scalar(QStringLiteral("SELECT CAST(extract(epoch FROM pg_postmaster_start_time()) AS text)")).toString();
    const bool restarted = started != mark.serverStarted;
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
        // down it rolled back. Running now, or committed, the id may be
        // another transaction's (keptThroughRestart).
        return status == u"committed" ? keptThroughRestart(mark) : CommitFate::Aborted;
    }
    if (status == u"in progress") {
        // The same server, and the session that held the transaction is
        // still there (the network broke, the server did not): the COMMIT
        // never reached it, or it is being carried out. It is our own, given
        // up: ended, it leaves the transaction committed or rolled back for
        // good.
        query(QStringLiteral("SELECT pg_terminate_backend(pid, CAST(? AS bigint)) FROM pg_stat_activity "
                             "WHERE backend_xid = CAST(? AS xid) AND usename = current_user"),
              {qint64(waitMs), shortXid(mark.id)});
        status = scalar(ask, {mark.id}).toString();
    }
    if (status == u"committed")
        return CommitFate::Committed;
    if (status == u"aborted")
        return CommitFate::Aborted;
    return CommitFate::Unknown;
}

Connection::CommitFate Connection::keptThroughRestart(const TransactionMark &mark)
{
    // A server gives ids without writing them to its log; after a crash it
    // goes on from the highest id its log holds, so an id that never reached
    // the log goes to a transaction begun since. The checkpoint a server
    // makes as it starts (after a crash at the end of its recovery, after a
    // clean stop the one it made stopping) records the first id it gives;
    // only below that one is the id the transaction's own. A checkpoint of
    // the running server (its redo point before it) no longer tells.
    const RecordSet checkpoint = query(QStringLiteral(
        "SELECT next_xid, CAST(redo_lsn = checkpoint_lsn AS integer) AS at_start FROM pg_control_checkpoint()"));
    if (checkpoint.recordCount() != 1 || checkpoint.toInt(u"at_start") != 1)
        return CommitFate::Unknown;
    return mark.id.toULongLong() < fullXid(checkpoint.text(u"next_xid")) ? CommitFate::Committed
                                                                         : CommitFate::Aborted;
}

} // namespace ly
