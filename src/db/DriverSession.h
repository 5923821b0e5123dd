#pragma once
#include "Dialect.h"

class QSqlDatabase;

namespace ly {

// Whether the driver's own session with the server is gone, asked after a
// statement failed (or the driver's open said it succeeded). PostgreSQL:
// libpq's state of the connection (CONNECTION_BAD), the kernel's of its TCP
// socket (anything but established), or the driver closed. The state, not
// the error's words,
// decides: a server that crashes or stops at once, or a network that breaks,
// leaves words that vary with the channel (over TLS "SSL SYSCALL error: EOF
// detected", a reset, a timeout), and only the state says the session cannot
// run another statement. SQLite holds its file in the process: nothing to
// lose so, false.
bool driverSessionLost(Engine engine, const QSqlDatabase &db);

// PostgreSQL: the SQLSTATE of the server's refusal of a session, which Qt's
// driver does not hand over (a failed open gives libpq's text alone, in the
// server's language). One more try to open the session `db` describes (its
// host, port, database and connect options, as the driver would open it)
// as `user` with `password`, made with libpq's terse errors, which give the
// code where the server sent one; DbError::kOpenedOnSecondTry when the
// session opened this time; empty when it sent none (nothing answered,
// libpq's own failure, a refused TLS handshake) or the try took longer than
// `waitMs`.
QString refusalCode(const QSqlDatabase &db, const QString &user, const QString &password, int waitMs);

} // namespace ly
