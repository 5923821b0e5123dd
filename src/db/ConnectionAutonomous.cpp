// The session beside a connection (Connection::autonomous).
#include "Connection.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ly {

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

Connection &Connection::autonomousOnceLoginIsBack(int waitMs)
{
    // lanyue-admin gives LOGIN back within a second or so of taking it
    // away; a save under way that asks for its id meanwhile waits for that
    // rather than fail. Tried at once, then again at growing pauses: each
    // try is one refused connection attempt, which costs the server little.
    QElapsedTimer since;
    since.start();
    for (int pauseMs = 10;; pauseMs = std::min(pauseMs * 2, 200)) {
        try {
            return autonomous();
        } catch (const DbError &e) {
            if (!e.isLoginRefused() || since.elapsed() + pauseMs > waitMs)
                throw;
            ++loginRefusals_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

void Connection::closeAutonomous()
{
    if (!autonomous_)
        return;
    // What it sent stays counted as this connection's.
    statements_ += autonomous_->statementCount();
    autonomous_.reset();
}

} // namespace ly
