#pragma once
#include <QString>

class QSqlDatabase;

namespace ly {

// PostgreSQL: a session of the program reads nothing from its login's own
// role. The connection options name every setting whose value the program
// itself decides (SessionSettings.h); the rest (how durable a commit is, the
// memory a sort takes, the planner's costs) stays the server's configuration,
// postgresql.conf or the database's own defaults, which only the owner may
// set. What the shared login sets on its own role for every database or for
// this one (ALTER ROLE ... SET, which any role may do for the settings every
// session may change) would reach every new session of every workstation:
// as a session starts, such defaults are looked for, and where there are
// some the session clears them (a role may reset its own) and a new one is
// started in its place, which reads none of them. Defaults a superuser gave
// the role for settings only a superuser may change are the server's
// administrator's, and stay; so do the defaults of an administering role
// (one that may make roles or databases, as the owner does).
namespace RoleDefaults {

// Looks for such defaults on the driver's session `db` of the login `role`,
// just opened, and clears them: part of opening the session, like the
// driver's own statements, and so no statement of the connection's (nothing
// counts or traces it). True: some were cleared, and the connection must
// start a new session. Refused with DbError::roleDefaults only where
// defaults are found after a clear: `again` (they were cleared for an
// earlier session of this open, and are there again: set meanwhile, or
// beyond the login's reach), or a clear that failed and left them. A clear
// that waited out its lock timeout on a change another session of the
// login made to the role's defaults and holds uncommitted is refused with
// DbError::roleDefaultsHeld. Any other failure of the look or the clear (a
// lock timeout on something else, the server short of memory, a refused
// function) is the server's own, as a failed connection: a ConnectionLost
// with the server's words and code. A session lost meanwhile is one too.
bool clearReaching(QSqlDatabase &db, const QString &role, bool again);

// One statement with one bound value, the name of a login role: the pids of
// the role's sessions, other than the one asking, that hold a change to the
// role's defaults (its rows of pg_db_role_setting) uncommitted, each with
// its client_addr and client_port as the server shows them. A row's
// change is held by the transaction named as its deleter while that is in
// progress; the session holding that transaction's lock is found in the
// lock table, and where the change was made in a subtransaction that has
// ended into its parent (which holds no lock of its own), every session of
// the role whose transaction began before it is counted. So it may name
// more than hold the change: it tells that a session of the login may hold
// one (the workstation's words for it, the admin's way to reset the rows),
// never which to end; the admin finds those by waiting for the row itself.
// What every role may read: pg_stat_activity shows another role's pid and
// transaction id (its client address only to a superuser, a member of the
// role or of pg_read_all_stats).
QString heldByStatement();

} // namespace RoleDefaults
} // namespace ly
