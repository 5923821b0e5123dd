#pragma once
// The few calls the program makes to its operating system directly, in one
// place. It is built and tested on Debian (Linux); each call names the
// standard or Qt form another system would take, so a port starts here.
#include <QString>

#include <atomic>
#include <cstddef>

namespace ly::platform {

// Standard input is a terminal (not a pipe or a file).
bool stdinIsTerminal();

// While one stands, what is typed at the terminal on standard input is not
// echoed: a password typed there is never shown. Does nothing when standard
// input is no terminal.
class TerminalEchoOff {
public:
    TerminalEchoOff();
    ~TerminalEchoOff();
    TerminalEchoOff(const TerminalEchoOff &) = delete;
    TerminalEchoOff &operator=(const TerminalEchoOff &) = delete;

private:
    bool changed_ = false;
    unsigned long saved_[16] = {}; // the terminal's settings before, restored as they were
};

// Makes `absolute` (an existing folder) private to the user running the
// program: refused when it is a link or belongs to somebody else, since a
// folder another user made could be read by him whatever its mode says.
// Returns false with `why` set to the step that failed ("owner" or "mode").
bool narrowToOwnFolder(const QString &absolute, QString *why);

// The name the operating system knows the running user by, when the
// environment does not say (a service or a cron job); empty if unknown.
QString systemUserName();

// Whether the TCP connection of socket `fd` has ended on our side (reset,
// given up for its timeouts, or closed by the peer): any state but
// established. False for a socket that is no TCP one (a Unix socket) or
// where the system does not tell (Windows would ask getsockopt(SO_ERROR)).
bool tcpConnectionEnded(int fd);

// Waits until socket `fd` can be read (or written, `forWriting`), for at
// most `ms` milliseconds; false when the time ran out first or the wait
// failed. (On Windows, WSAPoll.)
bool waitForSocket(int fd, bool forWriting, int ms);

// Called first thing in main(), before anything opens a file: a standard
// input, output or error the program was started without is opened on the
// null device, so that no file or connection the program opens later takes
// its number and receives what is written there (a failure's line written
// into a database file or a server's socket); and a write to a pipe whose
// reader has gone (a terminal closed, `| head`) fails as a write (EPIPE)
// instead of ending the program by SIGPIPE. Qt ignores SIGPIPE as well once
// it starts a process, and gives the processes it starts the default.
void guardStandardStreams();

// While one stands, an interrupt (Ctrl+C) or a request to terminate (what a
// service manager sends to stop a service) does not end the process: it is
// noted, and requested() tells it, so that a command that runs until stopped
// ends its work cleanly. The handlers it replaced are put back when it goes.
// (On Windows, SetConsoleCtrlHandler.)
class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests &) = delete;
    StopRequests &operator=(const StopRequests &) = delete;

    const std::atomic_bool &requested() const;

private:
    // The handlers before, restored as they were (room for the system's
    // own record of one, aligned as it needs).
    alignas(std::max_align_t) unsigned char saved_[2][256] = {};
};

// Whether nobody but the user (and the system's administrator) can rename
// or remove what the user makes in `folder`: a folder only he may write, or
// one with the sticky bit (the system's temporary folder).
bool othersCannotRenameIn(const QString &folder);

// A file written in place of the one `path` names, in one step: a new file
// beside it, private to the user while it is written and reached only
// through its open handle, takes the old file's place at commit(). A
// symbolic link stays a link: the file it names at the end of its chain is
// the one replaced; but a link is followed only where the user made it, or
// where it lies in a folder nobody else may write (a link another user
// planted in a shared folder is refused at open(), as the kernel's protected
// links would be). At the commit its bytes reach the disk, the name is
// checked to hold this very file before and after the move, so that nobody
// else who may write in the folder can slip his file in under the temporary
// name, and only then does the new file get the old one's mode (and owner
// and group where the user may give them): a failed write, or a copy moved
// aside, stays the user's alone. A file the user may not write is refused at
// open(), as opening it for writing would be. (On Windows, ReplaceFileW.)
class FileReplacement {
public:
    explicit FileReplacement(const QString &path);
    ~FileReplacement(); // a temporary file that was not committed goes
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Makes the temporary file; handle() is then open for writing.
    bool open();
    int handle() const;
    // Puts the written file in the old one's place; the handle is closed.
    bool commit();

    // The file written: `path` itself, or the file its link names.
    QString target() const;
    // After a failure: the step that failed (for the log) and the system's
    // error number of its call (0 when the step was no failed call).
    QString failedStep() const;
    int systemError() const;

private:
    struct State;
    State *d_;
};

} // namespace ly::platform
