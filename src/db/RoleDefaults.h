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
// start a new session. `again`: they were cleared for an earlier session of
// this open, and are there again (set meanwhile, or beyond the login's
// reach): refused with DbError::roleDefaults, as is a clear that fails. A
// session lost meanwhile is a ConnectionLost.
bool clearReaching(QSqlDatabase &db, const QString &role, bool again);

} // namespace RoleDefaults
} // namespace ly
