#include "support/OwnServer.h"
#include "support/Waiting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace {

// The server's own user, as ly_pg_start chose it (as root it runs as another).
QString asServer()
{
    return QStringLiteral("if [[ $(id -u) -eq 0 ]]; then LY_PG_AS=(runuser -u \"$(stat -c %U \"$D/data\")\" --); fi; ");
}

} // namespace

OwnServer::OwnServer() : OwnServer(QString(), {QStringLiteral("127.0.0.1")}) {}

OwnServer::OwnServer(int locksPerTransaction) : OwnServer(QString(), {QStringLiteral("127.0.0.1")}, locksPerTransaction) {}

OwnServer::OwnServer(const QString &netns, const QStringList &addresses, int locksPerTransaction)
    : netns_(netns), listens_(addresses)
{
    // Its own authority's certificate, not the shared server's.
    const QStringList said = run(QStringLiteral("unset LANYUE_TEST_PG_ROOTCERT; LY_PG_NETNS=\"$NS\" LY_PG_LISTEN=\"$LISTEN\" "
                                                "LY_PG_LOCKS_PER_TRANSACTION=\"${LOCKS:-$LY_PG_LOCKS_PER_TRANSACTION}\" "
                                                "ly_pg_start >&2 && printf '%s\\n' \"$LY_PG_DIR\" \"$LY_PG_PORT\" "
                                                "\"$LY_PG_OWNER\" \"$LY_PG_OWNER_PASSWORD\" "
                                                "\"${LANYUE_TEST_PG_ROOTCERT:-}\""),
                                 {{QStringLiteral("LISTEN"), addresses.join(u',')},
                                  {QStringLiteral("LOCKS"), locksPerTransaction > 0 ? QString::number(locksPerTransaction) : QString()}});
    if (said.size() >= 4) {
        dir_ = said.at(0);
        port_ = said.at(1);
        params_.engine = ly::Engine::PostgreSQL;
        params_.server = addresses.value(0) + u':' + port_;
        params_.database = QStringLiteral("postgres");
        params_.user = said.at(2);
        params_.password = said.at(3);
        rootCert_ = said.value(4);
    }
}

ly::ConnectionParams OwnServer::paramsAt(const QString &address) const
{
    ly::ConnectionParams p = params_;
    p.server = address + u':' + port_;
    return p;
}

OwnServer::~OwnServer()
{
    if (!dir_.isEmpty())
        run(asServer() + QStringLiteral("ly_pg_stop_dir \"$D\""));
}

bool OwnServer::stopAtOnceAndStart()
{
    run(asServer() + QStringLiteral("(cd \"$D\" && \"${LY_PG_AS[@]}\" \"$LY_PG_BINDIR/pg_ctl\" -D \"$D/data\" "
                                    "-m immediate -w -t 60 -s stop) >&2 || { tail -n 20 \"$D/server.log\" >&2; false; }"));
    if (!ok_)
        return false;
    // Started again on the same port with the options it ran with (pg_ctl
    // restart of a stopped server takes them from postmaster.opts), once the
    // port can be bound as the server binds it. While the server is down a
    // client's connection may take the port as its own end (one that tries
    // to reach the server may even connect to itself), and hold it as long
    // as it lives and then while it waits out its close (a minute); a start
    // that meets the port taken all the same is tried again.
    const QDeadlineTimer deadline(180000);
    for (;;) {
        while (!canListen() && !deadline.hasExpired())
            QThread::msleep(50);
        const QStringList said = run(asServer() + QStringLiteral(R"sh(
ns=()
[[ -n "$NS" ]] && ns=(ip netns exec "$NS")
cd "$D" || exit 1
from=$(wc -l <"$D/server.log")
if "${ns[@]}" "${LY_PG_AS[@]}" "$LY_PG_BINDIR/pg_ctl" -D "$D/data" -l "$D/server.log" -w -t 60 -s restart     >/dev/null 2>&1; then
  echo restarted
elif tail -n +"$((from + 1))" "$D/server.log" | grep -q -i -E 'could not bind|address already in use'; then
  echo taken
else
  tail -n 20 "$D/server.log" >&2
  exit 1
fi
)sh"));
        if (!ok_ || said.contains(QStringLiteral("restarted")))
            return ok_;
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the test's own server: its port stayed taken";
            return false;
        }
    }
}

bool OwnServer::makeLocale(const QString &locale)
{
    bool ok = false;
    return runScript(QStringLiteral("ly_pg_make_locale \"$LOC\""), {{QStringLiteral("LOC"), locale}}, ok).contains(locale) && ok;
}

bool OwnServer::speak(const QString &locale)
{
    try {
        ly::Connection c;
        c.open(params_);
        // ALTER SYSTEM takes no bound value: the name is checked for what a
        // locale's name may hold.
        for (const QChar ch : locale)
            if (!ch.isLetterOrNumber() && ch != u'_' && ch != u'.' && ch != u'-')
                return false;
        c.executeDirect(QStringLiteral("ALTER SYSTEM SET lc_messages = '%1'").arg(locale));
        c.executeDirect(QStringLiteral("SELECT pg_reload_conf()"));
        // New sessions take it once the server has read its configuration again.
        return waitUntil([&] {
            ly::Connection fresh;
            fresh.open(params_);
            return fresh.scalar(QStringLiteral("SHOW lc_messages")).toString() == locale;
        });
    } catch (const ly::DbError &e) {
        ADD_FAILURE() << "the test's own server would not speak " << locale.toStdString() << ": " << e.message().toStdString();
        return false;
    }
}

bool OwnServer::canListen() const
{
    // As the server binds its listening sockets: the address reused, so that
    // its own old connections waiting out their close do not count.
    bool free = true;
    const auto probe = [&] {
        for (const QString &address : listens_) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(quint16(port_.toUInt()));
            ::inet_pton(AF_INET, address.toLatin1().constData(), &at.sin_addr);
            free = free && ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0;
            ::close(fd);
        }
    };
    if (netns_.isEmpty()) {
        probe();
        return free;
    }
    // A thread's network namespace is its own: this one enters the server's.
    std::thread([&] {
        const int ns = ::open(QStringLiteral("/var/run/netns/%1").arg(netns_).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (ns < 0)
            return;
        const bool entered = ::setns(ns, CLONE_NEWNET) == 0;
        ::close(ns);
        if (entered)
            probe();
    }).join();
    return free;
}

QStringList OwnServer::run(const QString &script, const QList<std::pair<QString, QString>> &more)
{
    QList<std::pair<QString, QString>> all{{QStringLiteral("D"), dir_}, {QStringLiteral("P"), port_}, {QStringLiteral("NS"), netns_}};
    all += more;
    return runScript(script, all, ok_);
}

QStringList OwnServer::runScript(const QString &script, const QList<std::pair<QString, QString>> &more, bool &ok)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : more)
        env.insert(name, value);
    shell.setProcessEnvironment(env);
    const QString scripts = QDir(QStringLiteral(LANYUE_TESTS_DIR)).filePath(QStringLiteral("../scripts/pgserver.sh"));
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"%1\" && %2").arg(scripts, script)});
    ok = shell.waitForFinished(180000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "the test's own server: " << shell.readAllStandardError().constData();
    return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
