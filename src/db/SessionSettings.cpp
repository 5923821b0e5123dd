#include "SessionSettings.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace ly {

QString sessionTimeZone()
{
    // Only what the driver's options can carry unquoted, and the server read
    // as a zone: a name such as Asia/Shanghai, or a POSIX rule such as CST-8.
    static const QRegularExpression usable(QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*$"));
    const QString id = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    if (usable.match(id).hasMatch())
        return id;
    // A POSIX rule gives the offset west of Greenwich: UTC+8 reads LYT-08:00.
    const int east = QDateTime::currentDateTime().offsetFromUtc();
    const int west = std::abs(east) / 60;
    return QStringLiteral("LYT%1%2:%3")
        .arg(east > 0 ? u'-' : u'+')
        .arg(west / 60, 2, 10, QLatin1Char('0'))
        .arg(west % 60, 2, 10, QLatin1Char('0'));
}

QString sessionSettingFlags(bool besideCommit)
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
        QStringLiteral("TimeZone=") + sessionTimeZone(),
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
