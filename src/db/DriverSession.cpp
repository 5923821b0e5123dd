#include "DriverSession.h"

#include "Platform.h"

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
    // libpq leaves its state good after some failures of the socket it reads
    // (a read refused with EINVAL when the kernel has given the connection
    // up): the kernel's state of that socket tells then.
    return session == nullptr || PQstatus(session) == CONNECTION_BAD ||
           platform::tcpConnectionEnded(PQsocket(session));
}

} // namespace ly
