#pragma once

#include "db/Connection.h"
#include "db/DbError.h"

namespace ly {

// Runs `fn` on the session beside `conn` (Connection::autonomous). That
// session lost since its last use (its server process ended, a cut
// connection) is opened afresh and `fn` run again, once: what runs there
// commits on its own, so nothing of `conn`'s work depends on the lost try.
// Any other failure, a session the server refuses (its connection limit) or
// a second loss is thrown. A server that cannot be reached to open the
// session beside cannot be reached by `conn` either: its session is given up
// with it (Connection::abandonSession), so that the caller's rollback does
// not wait on a silent network a second time. A server that answers keeps
// `conn`'s transaction going, whatever became of the session beside.
template <class Fn>
auto onBesideSession(Connection &conn, Fn fn) -> decltype(fn(conn))
{
    const auto opened = [&]() -> Connection & {
        try {
            return conn.autonomous();
        } catch (const DbError &e) {
            if (e.kind() == DbError::ConnectionLost && !e.isConnectionLimit())
                conn.abandonSession();
            throw;
        }
    };
    const bool wasOpen = conn.hasAutonomous();
    try {
        return fn(opened());
    } catch (const DbError &e) {
        if (e.kind() != DbError::ConnectionLost || e.isConnectionLimit() || !wasOpen)
            throw;
    }
    conn.closeAutonomous();
    return fn(opened());
}

} // namespace ly
