/*
 * Lends connections to reads and takes them back. take() moves a matching connection out of idle_
 * or opens another, the caller owns it while reading, and give() puts a usable one back with a
 * fresh clock. reading_ counts those lent out, and together with the size of idle_ it is held
 * against kMostReaders. Keeping a connection arms one timer for the longest idle; its timeout runs
 * closeIdle(), which arms it again while idle ones remain.
 */
#include "db/ReaderPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace ly {

namespace {

// The lock timeout, role defaults and server wait count as well as the login: a session opened
// with other values would behave differently for the next read.
bool sameAccountSet(const ConnectionParams &a, const ConnectionParams &b)
{
    return a.engine == b.engine && a.server == b.server && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.lockTimeoutMs == b.lockTimeoutMs && a.skipRoleDefaults == b.skipRoleDefaults &&
           a.serverWait() == b.serverWait();
}

} // namespace

ReadersBusy::ReadersBusy() : DbError(DbError::Other, ReaderPool::readersBusyMessage()) {}

ReaderPool::ReaderPool() = default;
// Defined here, where QTimer is a complete type, since the header only declares it and unique_ptr
// must be able to delete it.
ReaderPool::~ReaderPool() = default;

QString ReaderPool::readersBusyMessage()
{
    return QStringLiteral("已有%1个查询正在读取数据,请等其中一个读完后再查询!").arg(kMostReaders);
}

std::unique_ptr<Connection> ReaderPool::take(const ConnectionParams &params, bool *reused)
{
    if (reading_ >= kMostReaders)
        throw ReadersBusy();
    std::unique_ptr<Connection> found;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (!found && sameAccountSet(it->conn->params(), params)) {
            found = std::move(it->conn);
            // The slot's connection has just been moved out, so it goes at once: a later pass
            // would dereference null.
            it = idle_.erase(it);
        } else if (!sameAccountSet(it->conn->params(), params)) {
            it = idle_.erase(it); // closed with its object
        } else {
            ++it;
        }
    }
    if (reused)
        *reused = found != nullptr;
    if (!found) {
        // An idle reader counts too: the oldest goes before a new one opens.
        while (int(idle_.size()) + reading_ >= kMostReaders && !idle_.empty())
            idle_.erase(idle_.begin());
        found = std::make_unique<Connection>();
        found->open(params);
    }
    // Counted only after open() has succeeded; an open that throws leaves the count as it was.
    ++reading_;
    return found;
}

void ReaderPool::give(std::unique_ptr<Connection> conn)
{
    reading_ = std::max(0, reading_ - 1);
    if (!conn || !conn->isOpen() || conn->inTransaction() || int(idle_.size()) + reading_ >= kMostReaders)
        return;
    Idle idle{std::move(conn), {}};
    idle.since.start();
    idle_.push_back(std::move(idle));
    scheduleClose();
}

void ReaderPool::closeIdle(int seconds)
{
    const qint64 limitMs = qint64(seconds) * 1000;
    idle_.erase(std::remove_if(idle_.begin(), idle_.end(),
                               [&](const Idle &i) { return i.since.elapsed() >= limitMs; }),
                idle_.end());
    scheduleClose();
}

void ReaderPool::scheduleClose()
{
    if (idle_.empty()) {
        if (timer_)
            timer_->stop();
        return;
    }
    // A timer needs the program's event loop; a pool used elsewhere (a
    // thread of its own, a tool without an application) closes its idle
    // readers with itself.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { closeIdle(); });
    }
    // The longest idle decides the wait: with readers idle for 45 s and 10 s the timer runs 15 s,
    // then closeIdle() arms it for the other.
    qint64 oldest = 0;
    for (const Idle &i : idle_)
        oldest = std::max(oldest, i.since.elapsed());
    timer_->start(int(std::max<qint64>(0, qint64(kIdleSeconds) * 1000 - oldest)));
}

} // namespace ly
