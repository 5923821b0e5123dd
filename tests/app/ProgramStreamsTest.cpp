// The programs as real processes, started with a standard output or error
// that a terminal closed or a pipe whose reader went away leaves them.
#include "support/Waiting.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char **environ;

namespace {

enum class Stream { Kept, Closed, ReaderGone };

// Starts `program` with `args`, its standard output and error as told (kept:
// the test's own), `more` added to the environment. Gives the process, or
// -1 when it could not be started.
pid_t start(const QString &program, const QStringList &args, Stream out, Stream err,
            const QList<std::pair<QByteArray, QByteArray>> &more = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<int> gone;
    const auto arrange = [&](Stream how, int fd) {
        if (how == Stream::Closed) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else if (how == Stream::ReaderGone) {
            int ends[2];
            if (::pipe(ends) != 0)
                return;
            ::close(ends[0]);
            posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
            posix_spawn_file_actions_addclose(&actions, ends[1]);
            gone.push_back(ends[1]);
        }
    };
    arrange(out, STDOUT_FILENO);
    arrange(err, STDERR_FILENO);
    std::vector<std::string> argv{program.toStdString()};
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    std::vector<char *> argp;
    for (std::string &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto &[name, value] : more)
        env.push_back((name + '=' + value).toStdString());
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argp.front(), &actions, nullptr, argp.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The test keeps no end of the pipe: its reader is gone, and so is the
    // test's copy of the writer.
    for (const int fd : gone)
        ::close(fd);
    return pid;
}

// How a process's wait status says it ended: "exit N" or "signal N".
std::string endIn(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "unknown";
}

std::string endOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return "not waited for";
    return endIn(status);
}

QString program(const char *name)
{
    return QStringLiteral(LANYUE_PROGRAM_DIR "/") + QLatin1String(name);
}

} // namespace

// lanyue-admin writes its usage to standard output and its refusals to
// standard error: with either closed, or a pipe nobody reads any more, it
// ends as it would have, by its own exit code, never by SIGPIPE.
TEST(ProgramStreams, TheAdminCommandEndsByItsOwnExitCode)
{
    const struct {
        const char *name;
        QStringList args;
        Stream out, err;
        const char *end;
    } cases[] = {
        {"refused, its error a pipe whose reader went away", {QStringLiteral("no-such-command")}, Stream::Kept,
         Stream::ReaderGone, "exit 2"},
        {"refused, its error closed", {QStringLiteral("no-such-command")}, Stream::Kept, Stream::Closed, "exit 2"},
        {"its usage to a pipe whose reader went away", {QStringLiteral("--help")}, Stream::ReaderGone, Stream::Kept,
         "exit 0"},
        {"its usage with both closed", {QStringLiteral("--help")}, Stream::Closed, Stream::Closed, "exit 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = start(program("lanyue-admin"), c.args, c.out, c.err);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(endOf(pid), c.end);
    }
}

// The client with its standard error closed, or a pipe whose reader went
// away, while Qt writes to it from the start (its plugins' lines): it comes
// up all the same and tries the server its client file names (a socket of
// the test's, which the client reaches only once its login window is up).
// With its error closed, that stream is the null device, which no file or
// connection the program opens can take the place of.
TEST(ProgramStreams, TheClientComesUpWithoutAReaderOfItsErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The client reads its client file beside the program: a link to it in
    // a folder of the test's own.
    const QString linked = dir.filePath(QStringLiteral("lanyue"));
    ASSERT_EQ(::link(program("lanyue").toLocal8Bit().constData(), linked.toLocal8Bit().constData()), 0)
        << "the test folder is on another file system than the build";
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config/lanyue")));
    {
        QFile ini(dir.filePath(QStringLiteral("config/lanyue/lanyue.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nuser=nobody\npassword=none\nsslmode=disable\n");
    }
    const QByteArray config = dir.filePath(QStringLiteral("config")).toLocal8Bit();
    for (const Stream err : {Stream::ReaderGone, Stream::Closed}) {
        SCOPED_TRACE(err == Stream::Closed ? "its error closed" : "its error a pipe whose reader went away");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        {
            QFile client(dir.filePath(QStringLiteral("澜岳erp.txt")));
            ASSERT_TRUE(client.open(QIODevice::WriteOnly | QIODevice::Truncate));
            client.write(QStringLiteral("Sqlserver=127.0.0.1:%1\n").arg(server.serverPort()).toUtf8());
        }
        const pid_t pid = start(linked, {}, Stream::Kept, err,
                                {{"QT_DEBUG_PLUGINS", "1"}, {"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", config},
                                 {"HOME", dir.path().toLocal8Bit()}});
        ASSERT_GT(pid, 0);
        int status = 0;
        bool exited = false;
        const bool reached = waitUntil([&] {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return true;
            }
            return server.waitForNewConnection(10);
        });
        EXPECT_TRUE(reached && !exited) << "the client ended: " << endIn(status);
        if (err == Stream::Closed && !exited) {
            EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/2").arg(pid)), QStringLiteral("/dev/null"));
        }
        if (!exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
}
