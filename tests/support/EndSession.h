#pragma once
#include "db/Connection.h"

// PostgreSQL: ends the server's session `pid` from `ender`, another session
// of the same login, and waits until the server no longer runs it, however
// long its ending takes on a loaded machine (pg_terminate_backend's own wait
// gives up after its timeout and leaves the ending to land later): the
// statement that meets the session then always finds it gone, and nothing
// of the ending is left to land in whatever the test does next.
inline void endSessionOf(ly::Connection &ender, long long pid)
{
    for (int tries = 0; tries < 30; ++tries) {
        if (ender.scalar(QStringLiteral("SELECT pg_terminate_backend(CAST(? AS integer), 10000)"), {pid}).toBool())
            return;
        if (!ender.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = CAST(? AS integer)"), {pid}).isValid())
            return;
    }
}

// The server process of `c`'s session, as the test reads it before it ends
// that session: a session already lost under it (the action before met its
// end) is opened again by this read's second try.
inline long long serverProcessOf(ly::Connection &c)
{
    try {
        return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    } catch (const ly::DbError &e) {
        if (e.kind() != ly::DbError::ConnectionLost)
            throw;
        return c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    }
}
