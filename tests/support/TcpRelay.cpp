/*
 * Relays TCP connections between clients and a server, and breaks them on request to test how a
 * client copes. One thread runs the poll loop and owns the connections. cut(), resume() and the
 * destructor reach it through a pipe and wait until it has acted; the other faults are flags set
 * under the mutex, which the loop uses up when a matching connection or piece of data comes by.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Command bytes must not be zero: pending_ == 0 means that no command is outstanding.
constexpr char kCut = 'c';
constexpr char kResume = 'r';
constexpr char kQuit = 'q';

// Tries each address the name resolves to until one connects; -1 when none does.
int connectTo(const QString &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

// send may take only part of the data, so it repeats until all is out. MSG_NOSIGNAL turns a write
// to a closed peer into an error rather than a SIGPIPE that would end the test process.
bool writeAll(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// A socket listening on 127.0.0.1, on a port the system picks.
int listenOnLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(fd, 64) != 0)
        throw std::runtime_error("TcpRelay: cannot listen");
    return fd;
}

} // namespace

TcpRelay::TcpRelay(const QString &server) : TcpRelay(server, listenOnLoopback()) {}

TcpRelay::TcpRelay(const QString &server, int listening) : listen_(listening)
{
    // "db:6000" gives host db and port 6000; "db" alone gets port 5432.
    const qsizetype colon = server.lastIndexOf(u':');
    host_ = colon > 0 ? server.left(colon) : server;
    port_ = colon > 0 ? server.mid(colon + 1).toInt() : 5432;
    if (::pipe(wake_) != 0)
        throw std::runtime_error("TcpRelay: no pipe");
    // Started last, since run() reads the pipe and the server's address at once.
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    command(kQuit);
    // The descriptors may be closed only after the thread that polls them has ended.
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

QString TcpRelay::address() const
{
    // The port was bound as 0, so only the socket knows which one the system picked.
    sockaddr_in at{};
    socklen_t len = sizeof at;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&at), &len);
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &at.sin_addr, host, sizeof host);
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(host)).arg(ntohs(at.sin_port));
}

// On return the relayed connections are closed; later ones are accepted and closed at once until
// resume().
void TcpRelay::cut()
{
    command(kCut);
}

void TcpRelay::resume()
{
    command(kResume);
}

int TcpRelay::passed()
{
    std::lock_guard lock(m_);
    return passed_;
}

void TcpRelay::loseNextReply()
{
    std::lock_guard lock(m_);
    loseReply_ = true;
}

// Clears leaveServer_, so the later of the two drop calls decides what happens to the server's
// end.
void TcpRelay::dropNextRequest()
{
    std::lock_guard lock(m_);
    dropRequest_ = true;
    leaveServer_ = false;
}

void TcpRelay::dropNextRequestLeavingServer()
{
    std::lock_guard lock(m_);
    dropRequest_ = true;
    leaveServer_ = true;
}

// Replaces the count left over from an earlier call rather than adding to it.
void TcpRelay::refuseNext(int count)
{
    std::lock_guard lock(m_);
    refuse_ = count;
}

void TcpRelay::cutWhenClientSends(const QByteArray &bytes)
{
    std::lock_guard lock(m_);
    needle_ = bytes;
}

// Counts armed faults that have struck; a cut() does not count.
int TcpRelay::faults()
{
    std::lock_guard lock(m_);
    return faults_;
}

void TcpRelay::command(int what)
{
    // The first wait lets another caller's command finish; the second releases the mutex, which
    // run() needs to acknowledge this one.
    std::unique_lock lock(m_);
    done_.wait(lock, [this] { return pending_ == 0; });
    pending_ = what;
    const char c = char(what);
    (void)!::write(wake_[1], &c, 1);
    done_.wait(lock, [this] { return pending_ == 0; });
}

void TcpRelay::run()
{
    struct Pair {
        int client;
        int server;
        bool replyLost; // what the server sends next ends the connection
    };
    std::vector<Pair> pairs;
    std::vector<int> leftOpen; // servers' ends of connections ended on the client's side only
    bool leaving = false;      // the fault that just struck leaves the server's end open
    // Whether data on its way passes; false: an armed fault ends its connection.
    const auto passes = [this, &leaving](Pair &p, bool fromClient, const QByteArray &data) {
        std::lock_guard lock(m_);
        if (!fromClient) {
            if (!p.replyLost)
                return true;
            ++faults_;
            return false;
        }
        // The bytes must arrive within a single recv to be found. The empty check matters because
        // every array contains an empty one.
        if (!needle_.isEmpty() && data.contains(needle_)) {
            needle_.clear();
            ++faults_;
            return false;
        }
        // Comes before loseReply_: with both armed, this data is dropped and the lost reply waits
        // for the next client data.
        if (dropRequest_) {
            dropRequest_ = false;
            leaving = std::exchange(leaveServer_, false);
            ++faults_;
            return false;
        }
        // The request itself still passes, so the server handles it while the client never sees
        // the answer.
        if (loseReply_) {
            loseReply_ = false;
            p.replyLost = true;
        }
        return true;
    };
    const auto closeAll = [&] {
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        pairs.clear();
        for (const int server : leftOpen)
            ::close(server);
        leftOpen.clear();
    };
    for (;;) {
        // Slot 0 is the pipe, slot 1 the listener, and pair i has 2 + 2i (client) and 3 + 2i
        // (server): pair 1 has 4 and 5.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char c = 0;
            if (::read(wake_[0], &c, 1) == 1) {
                if (c == kCut || c == kQuit)
                    closeAll();
                std::lock_guard lock(m_);
                // Cut sets it, resume clears it, quit leaves it. Acknowledging comes after
                // closeAll, so the waiting caller finds the connections already closed.
                down_ = c == kCut || (c != kResume && down_);
                pending_ = 0;
                done_.notify_all();
                if (c == kQuit)
                    return;
            }
            continue; // the pairs may have gone
        }
        // The pairs the poll above watched; one accepted below waits for the next.
        const std::size_t polled = pairs.size();
        if (fds[1].revents & POLLIN) {
            const int client = ::accept(listen_, nullptr, nullptr);
            if (client >= 0) {
                std::lock_guard lock(m_);
                // While the relay is down, connections do not use up refusals.
                const bool refused = !down_ && refuse_ > 0;
                if (refused) {
                    --refuse_;
                    ++faults_;
                }
                const int server = down_ || refused ? -1 : connectTo(host_, port_);
                if (server < 0) {
                    ::close(client);
                } else {
                    pairs.push_back({client, server, false});
                    ++passed_;
                }
            }
        }
        std::vector<Pair> kept;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i >= polled) {
                kept.push_back(pairs[i]);
                continue;
            }
            // passes() may set replyLost on this copy, so the copy is what must be kept.
            Pair p = pairs[i];
            bool open = true;
            for (const auto &[from, to, at] : {std::tuple{p.client, p.server, 2 + 2 * i}, std::tuple{p.server, p.client, 3 + 2 * i}}) {
                // Hang-ups and errors are read too: recv then reports the end, where an ignored
                // one would make poll return at once again and again.
                if (!open || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                // fromRawData does not copy, so the array is valid only while the buffer holds
                // this read.
                if (n > 0 && !passes(p, from == p.client, QByteArray::fromRawData(buffer, n))) {
                    open = false;
                    break;
                }
                // End of stream in either direction closes the whole pair; there is no half-open
                // relaying.
                open = n > 0 && writeAll(to, buffer, n);
            }
            if (open) {
                kept.push_back(p);
            } else {
                ::close(p.client);
                // Set by passes() for this very pair and reset here, so it cannot affect the next.
                // The server's end then stays open until a cut or quit.
                if (std::exchange(leaving, false))
                    leftOpen.push_back(p.server);
                else
                    ::close(p.server);
            }
        }
        pairs = std::move(kept);
    }
    closeAll();
}
