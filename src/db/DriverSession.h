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

} // namespace ly
