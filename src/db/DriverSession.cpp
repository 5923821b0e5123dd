#include "DriverSession.h"

#include "DbError.h"
#include "Platform.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

namespace ly {

namespace {

// libpq hands the workstation's PGTZ, PGDATESTYLE and PGGEQO to the server
// as settings of every session it opens, after the options the connection
// names, which they outrank: a session's zone (the business day, the logged
// times) would be the workstation's environment's instead of the server's,
// and its date forms not those the driver reads. Taken out of the process's
// environment once, before main() and any thread: libpq reads them at every
// connect, and the session names what the program relies on itself.
[[maybe_unused]] const bool kLibpqEnvironmentCleared = [] {
    for (const char *name : {"PGTZ", "PGDATESTYLE", "PGGEQO"})
        qunsetenv(name);
    return true;
}();

} // namespace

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

namespace {

// A value as Qt's driver quotes it in libpq's connection string.
QString quoted(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

QString refusalCode(const QSqlDatabase &db, const QString &user, const QString &password, int waitMs)
{
    // The connection string as the driver makes it from the same values.
    QString info;
    if (!db.hostName().isEmpty())
        info += QStringLiteral("host=") + quoted(db.hostName());
    if (!db.databaseName().isEmpty())
        info += QStringLiteral(" dbname=") + quoted(db.databaseName());
    if (!user.isEmpty())
        info += QStringLiteral(" user=") + quoted(user);
    if (!password.isEmpty())
        info += QStringLiteral(" password=") + quoted(password);
    if (db.port() != -1)
        info += QStringLiteral(" port=") + quoted(QString::number(db.port()));
    if (QString options = db.connectOptions(); !options.isEmpty())
        info += u' ' + options.replace(u';', u' ');
    QByteArray bytes = info.toLocal8Bit();
    PGconn *c = PQconnectStart(bytes.constData());
    bytes.fill('\0');
    if (!c)
        return {};
    PQsetErrorVerbosity(c, PQERRORS_SQLSTATE);
    const QDeadlineTimer deadline(waitMs);
    // As libpq's own blocking open polls it: first for writing.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(c) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!platform::waitForSocket(PQsocket(c), state == PGRES_POLLING_WRITING, int(deadline.remainingTime())))
            break;
        state = PQconnectPoll(c);
    }
    QString code;
    if (PQstatus(c) == CONNECTION_OK && state == PGRES_POLLING_OK) {
        code = DbError::kOpenedOnSecondTry;
    } else if (PQstatus(c) == CONNECTION_BAD) {
        // "FATAL:  53300", after the address of the server tried.
        static const QRegularExpression terse(QStringLiteral(":  ([0-9A-Z]{5})\\s*$"), QRegularExpression::MultilineOption);
        code = terse.match(QString::fromUtf8(PQerrorMessage(c))).captured(1);
    }
    PQfinish(c);
    return code;
}

} // namespace ly
