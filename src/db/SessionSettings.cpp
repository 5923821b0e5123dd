#include "SessionSettings.h"

#include "DbError.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace ly {

namespace {

QMutex zonesMutex;
QHash<QString, QString> &zones()
{
    static QHash<QString, QString> known;
    return known;
}

QString zoneKey(const QString &server, const QString &database)
{
    return server.trimmed() + u'\n' + database.trimmed().toLower();
}

// A value inside the driver's quoted `options`: blanks and backslashes
// escaped for the server's reading of the options, then backslashes and
// quotes for the driver's reading of the quoted value.
QString optionValue(const QString &value)
{
    QString server;
    for (const QChar c : value) {
        if (c.isSpace() || c == u'\\')
            server += u'\\';
        server += c;
    }
    QString quoted;
    for (const QChar c : std::as_const(server)) {
        if (c == u'\\' || c == u'\'')
            quoted += u'\\';
        quoted += c;
    }
    return quoted;
}

} // namespace

QString serverTimeZone(const QString &server, const QString &database)
{
    const QMutexLocker lock(&zonesMutex);
    return zones().value(zoneKey(server, database));
}

void learnServerTimeZone(QSqlDatabase &db, const QString &server, const QString &database)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT setting, source FROM pg_catalog.pg_settings WHERE name = 'TimeZone'")) ||
        !q.next()) {
        const QSqlError e = q.lastError();
        throw DbError(DbError::ConnectionLost, e.text().trimmed(), e.nativeErrorCode().trimmed());
    }
    const QString zone = q.value(0).toString().trimmed();
    const QString source = q.value(1).toString();
    if (zone.isEmpty() || source == u"user" || source == u"database user" || source == u"client")
        return;
    const QMutexLocker lock(&zonesMutex);
    zones().insert(zoneKey(server, database), zone);
}

QString sessionSettingFlags(bool besideCommit, const QString &timeZone)
{
    const QStringList settings{
        // No statement is cut short, and a session kept idle between two
        // actions (a workstation's all day) stays open.
        QStringLiteral("statement_timeout=0"),
        QStringLiteral("idle_session_timeout=0"),
        // Every action writes, and its locks and re-checks are written for
        // read committed (a snapshot read begins its own transaction).
        QStringLiteral("default_transaction_read_only=off"),
        // The space is escaped for the server's reading of the options, the
        // backslash for the driver's reading of their quoted value.
        QStringLiteral("default_transaction_isolation=read\\\\ committed"),
        // Tables are named without their schema.
        QStringLiteral("search_path=public"),
        // The forms the driver reads and writes values in (bytea and the
        // encoding as the driver itself sets them once connected).
        QStringLiteral("DateStyle=ISO,YMD"),
        QStringLiteral("IntervalStyle=postgres"),
        QStringLiteral("extra_float_digits=1"),
        QStringLiteral("bytea_output=escape"),
        QStringLiteral("client_encoding=UTF8"),
        QStringLiteral("standard_conforming_strings=on"),
        // The session loads no library of its own: one named that is not
        // there would keep every session out before it could look at its
        // role's defaults (RoleDefaults.h).
        QStringLiteral("local_preload_libraries="),
        // A refused statement (a key taken, a row in use, a lock that waited
        // too long) is an answer the program gives the operator, never the
        // end of its session.
        QStringLiteral("exit_on_error=off"),
        // The program's statements are short, or stream their rows: compiling
        // one costs more than it saves, and is never what it relies on.
        QStringLiteral("jit=off"),
    };
    QString flags;
    for (const QString &s : settings)
        flags += QStringLiteral(" -c ") + s;
    if (!timeZone.isEmpty())
        flags += QStringLiteral(" -c TimeZone=") + optionValue(timeZone);
    // Every way the planner has to read and join rows stays open to it: the
    // statements, their indexes and the benchmarks' figures count on them.
    // (Those that are off by default, the partitionwise ones, serve
    // partitioned tables, which the schema has none of.)
    for (const char *method : {"async_append", "bitmapscan", "gathermerge", "hashagg", "hashjoin", "incremental_sort",
                               "indexonlyscan", "indexscan", "material", "memoize", "mergejoin", "nestloop",
                               "parallel_append", "parallel_hash", "partition_pruning", "seqscan", "sort", "tidscan"})
        flags += QStringLiteral(" -c enable_%1=on").arg(QLatin1String(method));
    // How durable a commit is, and the memory and costs the server is tuned
    // with (work_mem, the planner's costs, its parallel workers), stay the
    // server's configuration, the company's choice: named here they would
    // override postgresql.conf too, and no option can say "as configured".
    // Role defaults never decide them all the same, since no session of the
    // program reads anything from its login's role (RoleDefaults.h). But for
    // the session beside a connection, which never waits for the log.
    if (besideCommit)
        flags += QStringLiteral(" -c synchronous_commit=off");
    return flags;
}

QString peerWatchFlags(int serverWaitSec)
{
    // The workstation's keepalives use the same figures: idle half the bound,
    // then a probe every sixth of it, given up once the bound has passed
    // since the peer last said anything (tcp_user_timeout decides when
    // keepalives give up as well as how long data may stay unacknowledged).
    const int wait = std::max(1, serverWaitSec);
    return QStringLiteral(" -c tcp_keepalives_idle=%1 -c tcp_keepalives_interval=%2 -c tcp_keepalives_count=3"
                          " -c tcp_user_timeout=%3 -c client_connection_check_interval=%4")
        .arg(std::max(1, (wait + 1) / 2))
        .arg(std::max(1, wait / 6))
        .arg(wait * 1000)
        // A statement that runs or waits for a lock reads nothing from its
        // peer: checked once a second, it ends soon after the keepalives gave
        // the peer up.
        .arg(std::min(1000, wait * 500));
}

} // namespace ly
