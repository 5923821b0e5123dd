/*
 * Wraps direct system calls so that callers get plain answers, mostly a bool, with a quiet
 * fallback where a platform branch offers nothing. Two classes change process-wide state for as
 * long as an object lives: terminal echo and the handlers of two signals, each saved in the
 * constructor and put back in the destructor. The signal handler and StopRequests meet in one
 * atomic flag, which the handler sets and callers poll through requested().
 */
#include "db/Platform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#endif

namespace ly::platform {

bool stdinIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDIN_FILENO) != 0;
#elif defined(Q_OS_WIN)
    return ::_isatty(::_fileno(stdin)) != 0;
#else
    return false;
#endif
}

// Each early return leaves changed_ false, so the destructor then leaves the terminal alone.
TerminalEchoOff::TerminalEchoOff()
{
    if (!stdinIsTerminal())
        return;
#ifdef Q_OS_UNIX
    termios old{};
    static_assert(sizeof(old) <= sizeof(saved_));
    if (::tcgetattr(STDIN_FILENO, &old) != 0)
        return;
    std::memcpy(saved_, &old, sizeof(old));
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed but not yet read, so nothing entered before echo went
    // off is taken as part of the answer.
    changed_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
#elif defined(Q_OS_WIN)
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(in, &mode))
        return;
    saved_[0] = mode;
    changed_ = ::SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#endif
}

TerminalEchoOff::~TerminalEchoOff()
{
    if (!changed_)
        return;
#ifdef Q_OS_UNIX
    termios old{};
    std::memcpy(&old, saved_, sizeof(old));
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
#elif defined(Q_OS_WIN)
    ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), DWORD(saved_[0]));
#endif
}

bool narrowToOwnFolder(const QString &absolute, QString *why)
{
    const auto fail = [why](const char *step) {
        if (why)
            *why = QString::fromLatin1(step);
        return false;
    };
#ifdef Q_OS_UNIX
    // lstat, not QFileInfo: a link must not pass for the folder it points at,
    // and the owner is compared with the effective user, which Qt does not tell.
    struct stat st {};
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
        return fail("owner");
    // The mask leaves only the permission bits: 0755 differs from 0700 and is changed, while a
    // folder already at 0700 needs no chmod.
    if ((st.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(absolute).constData(), 0700) != 0)
        return fail("mode");
    return true;
#else
    const QFileInfo info(absolute);
    if (info.isSymLink() || !info.isDir())
        return fail("owner");
    if (!QFile::setPermissions(absolute, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail("mode");
    return true;
#endif
}

QString systemUserName()
{
#ifdef Q_OS_UNIX
    // getpwuid() returns storage that a later call may overwrite, so the name is copied into a
    // QString at once.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    return {};
}

bool tcpConnectionEnded(int fd)
{
#ifdef Q_OS_LINUX
    tcp_info info{};
    socklen_t size = sizeof info;
    if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    // A socket still connecting is not established either and would count as ended, so ask only
    // once the connection is up.
    return info.tcpi_state != TCP_ESTABLISHED;
#else
    (void)fd;
    return false;
#endif
}

bool waitForSocket(int fd, bool forWriting, int ms)
{
#ifdef Q_OS_UNIX
    if (fd < 0 || ms <= 0)
        return false;
    pollfd p{};
    p.fd = fd;
    p.events = short(forWriting ? POLLOUT : POLLIN);
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        // poll() is not resumed by SA_RESTART, so a signal noted by StopRequests lands here and
        // must not pass for a failed wait.
        if (r < 0 && errno == EINTR)
            continue;
        // An error or hang-up on the socket also makes poll() return 1, so true can mean that the
        // next read or write will fail at once.
        return r > 0;
    }
#else
    (void)fd;
    (void)forWriting;
    (void)ms;
    return false;
#endif
}

void guardStandardStreams()
{
#ifdef Q_OS_UNIX
    // Going upwards matters: with 0 and 1 already filled, a closed 2 is the lowest free number.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one just found closed.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    ::sigaction(SIGPIPE, &ignored, nullptr);
#endif
}

namespace {
// Shared by the whole process, since a signal handler is given no object to write to.
std::atomic_bool stopRequested{false};

#ifdef Q_OS_UNIX
void noteStopRequest(int)
{
    stopRequested.store(true);
}

constexpr int kStopSignals[2] = {SIGINT, SIGTERM};
#endif
} // namespace

StopRequests::StopRequests()
{
    // Cleared before the handlers go in, so that a signal arriving right after is kept. A second
    // object would clear a request noted under the first.
    stopRequested.store(false);
#ifdef Q_OS_UNIX
    static_assert(sizeof(struct sigaction) <= sizeof(saved_[0]));
    struct sigaction noted {};
    noted.sa_handler = noteStopRequest;
    sigemptyset(&noted.sa_mask);
    // What the signal meets goes on (a statement's wait on the server): the
    // command looks at the request between its steps.
    noted.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kStopSignals[i], &noted, reinterpret_cast<struct sigaction *>(saved_[i]));
#endif
}

StopRequests::~StopRequests()
{
#ifdef Q_OS_UNIX
    for (int i = 0; i < 2; ++i)
        ::sigaction(kStopSignals[i], reinterpret_cast<const struct sigaction *>(saved_[i]), nullptr);
#endif
}

const std::atomic_bool &StopRequests::requested() const
{
    return stopRequested;
}

} // namespace ly::platform
