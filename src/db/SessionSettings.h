#pragma once
#include <QString>

namespace ly {

// PostgreSQL: the session settings every connection of the program names as
// it starts (the `-c` flags of the driver's `options`), besides its lock and
// idle-transaction waits: the statement and idle-session timeouts, the
// read-only and isolation defaults, the search path, and the date, time,
// number, bytea and text forms the driver parses and sends; that no library
// is loaded, that a refused statement leaves the session open, no JIT, and
// every planner method allowed. What a connection names outranks the
// defaults of its role and of its database. What it leaves to the server's
// configuration (durability, memory, the planner's costs) the login's role
// never decides either: no session reads anything from that role
// (RoleDefaults.h).
//
// `besideCommit`: the session beside a connection, which commits without
// waiting for the log to reach the disk (Connection.cpp says why).
QString sessionSettingFlags(bool besideCommit);

// PostgreSQL: the `-c` flags by which the server watches the workstation at
// the other end of a session, scaled to `serverWaitSec` (ConnectionParams::
// serverWait()) as the workstation's own side is (waitOptions()): keepalives
// that give a silent peer up within that time, the same bound on a reply
// the peer never acknowledges, and a check of the peer while a statement
// runs or waits for a lock. A session whose workstation gave it up (a cut
// network, a machine gone without a word) is so ended by the server within
// about the same bound, its transaction rolled back and its locks freed,
// whatever statement it was in, rather than held until the idle-transaction
// timeout.
QString peerWatchFlags(int serverWaitSec);

// The time zone the server's date and time are read in: the workstation's
// own, as SQLite's 'localtime' reads them, so that both engines date alike.
// An IANA name, or a POSIX offset when the system gives no usable name.
QString sessionTimeZone();

} // namespace ly
