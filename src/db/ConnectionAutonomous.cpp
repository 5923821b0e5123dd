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
        try {
            c->open(p);
        } catch (const DbError &e) {
            throw besideRefusal(e);
        }
        c->setCatalog(catalog_);
        c->setStatementTrace(trace_);
        autonomous_ = std::move(c);
    }
    return *autonomous_;
}

DbError Connection::besideRefusal(const DbError &e)
{
    // Nothing answered the open, or what refused it is known already.
    if (e.kind() != DbError::ConnectionLost || e.isUnanswered() || e.serverAnswered() || !isOpen())
        return e;
    // The server refuses a login without LOGIN by the code of any refused
    // authorization (28000), in its own language: whether that is why, and
    // whether it answers at all, this session asks it. One statement, on
    // the failure's path only; what it reads takes no lock a change of the
    // role waits for.
    RecordSet role;
    try {
        role = query(QStringLiteral("SELECT r.rolcanlogin FROM pg_catalog.pg_roles r "
                                    "WHERE r.rolname OPERATOR(pg_catalog.=) SESSION_USER"));
    } catch (const DbError &asked) {
        // Lost too: the server cannot be reached (fail() has marked it).
        if (asked.kind() == DbError::ConnectionLost)
            return asked;
        return DbError::serverRefused(e.message(), e.nativeCode());
    }
    // LOGIN given back between the refusal and this question leaves a
    // refusal of authorization (28000) the role can now get past, or one
    // whose second try for its code got in: either is taken for the wait
    // for LOGIN too, whose next try tells. A refusal with no code at all (a
    // TLS handshake refused, libpq's own failure) is no wait for LOGIN.
    const bool mayBeLoginBack = e.nativeCode() == u"28000" || e.nativeCode() == DbError::kOpenedOnSecondTry;
    if (!role.eof() && (!role.at(0, u"rolcanlogin").toBool() || mayBeLoginBack))
        return DbError::loginRefused(e.message(), DbError::serverWords(e.message()));
    return DbError::serverRefused(e.message(), e.nativeCode());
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
