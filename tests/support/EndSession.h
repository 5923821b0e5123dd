#pragma once
#include "db/Connection.h"
#include "db/DbError.h"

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
