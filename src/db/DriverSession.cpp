#include "DriverSession.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

namespace ly {

bool driverSessionLost(Engine engine, const QSqlDatabase &db)
{
    if (engine != Engine::PostgreSQL)
        return false;
    if (!db.isValid() || !db.isOpen())
        return true;
    // Qt's PostgreSQL driver hands out libpq's connection as "PGconn*".
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    PGconn *session = *static_cast<PGconn *const *>(handle.constData());
    return session == nullptr || PQstatus(session) == CONNECTION_BAD;
}

} // namespace ly
