#pragma once
#include <QString>

namespace ly {

// A PostgreSQL role name we accept: lower-case letters, digits and '_'.
// Role names cannot be bound, so only a name that passes goes into a
// statement's text (the schema tools' grants, the login functions' rights).
bool isValidRoleName(const QString &role);

} // namespace ly
