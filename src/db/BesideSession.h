#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

namespace ly {

// Runs `fn` on the session beside `conn` (Connection::autonomous). That
// session lost since its last use (its server process ended, a cut
// connection) is opened afresh and `fn` run again, once: what runs there
// commits on its own, so nothing of `conn`'s work depends on the lost try.
// Any other failure, a session the server refuses (its connection limit) or
// a second loss is thrown. A server out of reach of the session beside is
// out of reach of `conn` too: its session is given up with it
// (Connection::abandonSession), so that the caller's rollback does not wait
// on a silent network a second time.
template <class Fn>
auto onBesideSession(Connection &conn, Fn fn) -> decltype(fn(conn))
{
    const auto outOfReach = [&](const DbError &e) {
        if (e.kind() == DbError::ConnectionLost && !e.isConnectionLimit())
            conn.abandonSession();
    };
    const bool wasOpen = conn.hasAutonomous();
    try {
        return fn(conn.autonomous());
    } catch (const DbError &e) {
        if (e.kind() != DbError::ConnectionLost || e.isConnectionLimit())
            throw;
        if (!wasOpen) {
            outOfReach(e);
            throw;
        }
    }
    conn.closeAutonomous();
    try {
        return fn(conn.autonomous());
    } catch (const DbError &e) {
        outOfReach(e);
        throw;
    }
}

} // namespace ly
