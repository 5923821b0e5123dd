// A database test's case in a process of its own (DbTest::inOwnProcess):
// forked from the test's process as it stands, so that nothing of the
// fixture is built again, and on copies of its databases, so that what the
// case writes, and a crash, stay with it.
#include "support/DbTest.h"

#include "db/Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest-spi.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The names of the process's threads, the one that forks among them.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
    }
    return names;
}

std::string describe(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const ly::DbError *>(&e))
        return d->message().toStdString();
    return e.what();
}

// How a case's process ended, in words.
std::string howItEnded(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(status);
}

// Everything the process wrote to `fd` until its end.
std::string readAll(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return out;
}

} // namespace

::testing::AssertionResult DbTest::inOwnProcess(const std::function<void()> &check)
{
    // Only the forking thread goes on in the new process: a lock another
    // thread holds would be held there for ever. Qt's pool keeps the threads
    // of work it shared out (an image drawn in bands) for a while; they end
    // when asked, and the pool starts others when it needs them again.
    // (A thread the pool has joined may be listed a moment longer.)
    QThreadPool::globalInstance()->waitForDone();
    QElapsedTimer listed;
    listed.start();
    while (threadNames().size() > 1 && listed.elapsed() < 500)
        QThread::msleep(1);
    if (const QStringList threads = threadNames(); threads.size() != 1)
        return ::testing::AssertionFailure() << "a case in a process of its own is forked from a process of one thread, "
                                                "this one runs "
                                             << threads.size() << " (" << threads.join(u", ").toStdString() << ')';
    try {
        ly::Connection::closeEverySession();
        keepDatabasesAside();
        // The copy's own session too: no session may be shared by the two.
        ly::Connection::closeEverySession();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "the case's databases could not be copied: " << describe(e);
    }

    int out[2];
    if (::pipe(out) != 0)
        return ::testing::AssertionFailure() << "no pipe for the case's process: " << std::strerror(errno);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    const int forkError = errno;
    if (child == 0) {
        // It goes with this process if this one is killed (a test's time
        // ran out): a case never outlives its test.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(3);
        ::close(out[0]);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[1]);
        ::testing::TestPartResultArray failures;
        std::string thrown;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            // The TearDown finds the sessions the case left open (the
            // test's own connections, alive in its frame) closed, as they
            // are once a test's body has returned.
            const auto tearDown = [this] {
                try {
                    ly::Connection::closeEverySession();
                } catch (const ly::DbError &) {
                }
                TearDown();
            };
            for (const auto &[step, run] : {std::pair<const char *, std::function<void()>>{"the case", check},
                                            {"the fixture's TearDown", tearDown}}) {
                try {
                    run();
                } catch (const std::exception &e) {
                    thrown += std::string("an exception left ") + step + ": " + describe(e) + '\n';
                } catch (...) {
                    thrown += std::string("an exception left ") + step + '\n';
                }
            }
        }
        for (int i = 0; i < failures.size(); ++i) {
            const ::testing::TestPartResult &r = failures.GetTestPartResult(i);
            std::cerr << (r.file_name() ? r.file_name() : "") << ':' << r.line_number() << ": " << r.message() << '\n';
        }
        std::cerr << thrown;
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        // Not exit(): what the test's process left to run at its end (its
        // exit handlers, its static objects' destructors) is its own.
        ::_exit(failures.size() == 0 && thrown.empty() ? 0 : 1);
    }
    ::close(out[1]);
    std::string told;
    int status = 0;
    if (child > 0) {
        told = readAll(out[0]);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(out[0]);
    try {
        putDatabasesBack();
    } catch (const std::exception &e) {
        return ::testing::AssertionFailure() << "the test's databases could not be put back: " << describe(e);
    }
    if (child < 0)
        return ::testing::AssertionFailure() << "the case's process could not be started: " << std::strerror(forkError);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the case's process " << howItEnded(status) << (told.empty() ? "" : ":\n")
                                         << told;
}
