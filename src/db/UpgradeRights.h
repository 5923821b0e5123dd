#pragma once
#include <QString>

namespace ly {

class Connection;

// PostgreSQL: who may create what in the public schema, where the owner's
// statements find their names (Upgrade::grantDataRights gives the rest).

// Nobody but the owner creates anything in public, where the owner's
// statements (and its views, defaults and checks) find their names: an
// operator or function someone else put there would run with the owner's
// rights. The workstation login only uses what is there.
void narrowPublicSchema(Connection &conn, const QString &role);

// Only the schema's owner can take back what PUBLIC was given (before
// PostgreSQL 15 public belongs to the bootstrap superuser); anyone else
// revokes nothing, with a warning alone.
void requireClosedPublicSchema(Connection &conn, const QString &role);

// The functions, operators and types in public that neither the owner nor
// a superuser made (an extension's objects are a superuser's or the
// owner's). Any of them could stand in for what the owner's statements
// mean and run with its rights: the upgrade touches nothing while one is
// there. Asked before the upgrade's first statement and again just before
// its commit, so that nothing made in between has been used.
void refuseForeignObjects(Connection &conn);

} // namespace ly
