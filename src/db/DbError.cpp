#include "DbError.h"

namespace ly {

DbError::DbError(Kind kind, const QString &message, const QString &nativeCode)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), native_(nativeCode)
{
}

DbError DbError::connectionLimit(const QString &message, const QString &reason)
{
    DbError e(ConnectionLost, message, kTooManyConnections);
    e.reason_ = reason;
    return e;
}

DbError DbError::roleDefaults(const QString &message, const QString &role)
{
    DbError e(ConnectionLost, message, kRoleDefaults);
    e.reason_ = role;
    return e;
}

DbError DbError::roleDefaultsHeld(const QString &message, const QString &role)
{
    DbError e(ConnectionLost, message, kRoleDefaultsHeld);
    e.reason_ = role;
    return e;
}

DbError DbError::loginRefused(const QString &message, const QString &reason)
{
    DbError e(ConnectionLost, message, kLoginRefused);
    e.reason_ = reason;
    return e;
}

const char *DbError::kindName(Kind k)
{
    switch (k) {
    case InUse: return "in use";
    case Duplicate: return "duplicate";
    case OutOfRange: return "out of range";
    case Conflict: return "changed by another user";
    case ConnectionLost: return "connection lost";
    case Busy: return "busy";
    case NotFound: return "not found";
    case Other: break;
    }
    return "other";
}

} // namespace ly
