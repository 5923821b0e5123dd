/*
 * Runs a piece of test work in a forked child and brings its bytes back through a pipe. The parent
 * forks, then reads until end of file or the deadline, and only then reaps the child. The child
 * collects its own test failures, prints them to stderr and turns them into its exit status, since
 * what it records in memory never reaches the parent. A failed child therefore adds no test
 * failure in the parent: the caller learns of it only from the empty result.
 */
#include "app/ForkedCases.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The threads of this process: a fork takes only the calling one along.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

[[noreturn]] void runChild(const std::string &name, const std::function<QByteArray()> &work, int out)
{
    int failures = 0;
    QByteArray result;
    {
        ::testing::TestPartResultArray results;
        {
            // Failures raised by the work land in `results` instead of the inherited reporter; the
            // inner scope ends the interception before they are counted.
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            try {
                result = work();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "threw: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "threw";
            }
        }
        for (int i = 0; i < results.size(); ++i) {
            const ::testing::TestPartResult &r = results.GetTestPartResult(i);
            if (!r.failed())
                continue;
            ++failures;
            std::cerr << "[" << name << "] " << (r.file_name() ? r.file_name() : "") << ':' << r.line_number()
                      << ": " << r.message() << '\n';
        }
    }
    // A pipe may take only part of the bytes at a time, so the loop resumes at `done`. After a
    // failure nothing is sent.
    for (qsizetype done = 0; failures == 0 && done < result.size();) {
        const ssize_t n = ::write(out, result.constData() + done, size_t(result.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ++failures;
            break;
        }
        done += n;
    }
    std::cerr.flush();
    std::fflush(nullptr);
    // _exit: the parent's exit handlers (its test folder's removal among
    // them) and its connections' farewells are the parent's own.
    ::_exit(failures == 0 ? 0 : 1);
}

} // namespace

std::optional<QByteArray> ForkedCase::produce(const std::string &name, const std::function<QByteArray()> &work,
                                              int limitSeconds)
{
    EXPECT_EQ(threadCount(), 1) << name << ": a forked case takes no thread of its parent along";
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << name << ": no pipe";
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ADD_FAILURE() << name << ": no fork";
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(pipeEnds[0]);
        runChild(name, work, pipeEnds[1]); // the write end closes as the child ends
    }
    ::close(pipeEnds[1]);
    // What the child hands back, then the end of file its end brings
    // (however it ends), within the limit.
    QByteArray got;
    bool ended = false, late = false;
    // One deadline for the whole exchange: data arriving in pieces or an interrupted call does not
    // extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!ended && !late) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{pipeEnds[0], POLLIN, 0};
        // A negative timeout would make poll wait without limit, so time overrun counts as 0.
        const int ready = ::poll(&p, 1, int(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            late = true;
            break;
        }
        char buffer[65536];
        // Reading comes before waitpid because a child with more bytes than the pipe holds blocks
        // in write until they are taken.
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            got.append(buffer, n);
    }
    ::close(pipeEnds[0]);
    if (late) {
        ::kill(pid, SIGKILL);
        std::cerr << "[" << name << "] did not end within " << limitSeconds << " s\n";
    }
    int status = 0;
    // Also collects a child just killed, so no zombie stays behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && !late)
        std::cerr << "[" << name << "] ended by signal " << WTERMSIG(status) << '\n';
    // Bytes already received are dropped unless the child exited with 0 in time.
    if (late || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return got;
}

bool ForkedCase::run(const std::string &name, const std::function<void()> &check, int limitSeconds)
{
    // An empty array is still a value, so a check that passes gives true although it sends 0
    // bytes.
    return produce(
               name,
               [&check] {
                   check();
                   return QByteArray();
               },
               limitSeconds)
        .has_value();
}
