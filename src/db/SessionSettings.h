#pragma once
#include <QString>

class QSqlDatabase;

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
// `timeZone`: the server's own (serverTimeZone); none named when empty.
QString sessionSettingFlags(bool besideCommit, const QString &timeZone);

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

// PostgreSQL: the business date and the times the program logs are the
// server's, in the server's own time zone, whatever the workstation's: every
// workstation works on one business day and logs on one clock. The zone is
// the server's configuration (postgresql.conf, or the database's own default,
// which only the owner may set), never the login's role. A session opened
// while this process knows no zone for the server's database yet names none
// and reads the one the server gave it (learnServerTimeZone); every session
// after it names that zone in its options, as it names its other settings.
// A change of the server's zone reaches a workstation when it starts again.
// (SQLite: the workstation's own clock and zone, SQLite's 'localtime'.)
QString serverTimeZone(const QString &server, const QString &database);
// Reads the zone of the session `db` just opened on `server`/`database`
// without one named, and keeps it for the sessions after it; a zone a
// role's own default gave the session (an administering role keeps its
// defaults) is not kept. Part of opening the session, like the look at the
// role's defaults: no statement of the connection's. A failed read throws
// DbError::ConnectionLost with the server's words.
void learnServerTimeZone(QSqlDatabase &db, const QString &server, const QString &database);

} // namespace ly
