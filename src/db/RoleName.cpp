/*
 * Matches a role name against a pattern compiled once, on first use.
 */
#include "RoleName.h"

#include <QRegularExpression>

namespace ly {

bool isValidRoleName(const QString &role)
{
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return re.match(role).hasMatch();
}

} // namespace ly
