#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

namespace ly {

// How long a session beside waits for the login's LOGIN to come back
// (lanyue-admin takes it away for about a second while it clears the
// login's defaults) before its open is refused.
constexpr int kBesideLoginWaitMs = 5000;

// Runs `fn` on the session beside `conn` (Connection::autonomous). That
// session lost since its last use (its server process ended, a cut
// connection, `upgrade --end-idle-sessions` ending it while it rested) is
// opened afresh and `fn` run again, once: what runs there commits on its
// own, so nothing of `conn`'s work depends on the lost try. A server that
// refuses the login itself for now (its LOGIN away) is tried again, for
// kBesideLoginWaitMs when `waitForLogin`, else at once refused. Any other
// failure, a session the server refuses (its connection limit, LOGIN still
// away, the role's defaults held or left, anything else) or a second loss
// is thrown. Whether the server answered is `conn`'s own session's to tell
// (DbError::serverAnswered): one that answers, refusing or not, keeps
// `conn`'s session and transaction going, whatever became of the session
// beside. Only a server that cannot be reached, an open nothing answered
// or an ask `conn` lost, makes `conn`'s session be given up with it
// (Connection::abandonSession), so that the caller's rollback does not wait
// on a silent network a second time.
template <class Fn>
auto onBesideSession(Connection &conn, Fn fn, bool waitForLogin = false) -> decltype(fn(conn))
{
    const auto opened = [&]() -> Connection & {
        try {
            return conn.autonomousOnceLoginIsBack(waitForLogin ? kBesideLoginWaitMs : 0);
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost && !e.serverAnswered())
                conn.abandonSession();
            throw;
        }
    };
    const bool wasOpen = conn.hasAutonomous();
    try {
        return fn(opened());
    } catch (const DbError &e) {
        if (e.kind() != DbError::ConnectionLost || e.serverAnswered() || !wasOpen)
            throw;
    }
    conn.closeAutonomous();
    return fn(opened());
}

} // namespace ly
