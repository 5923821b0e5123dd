#pragma once
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// A relay on 127.0.0.1 between a test's connections and a server: every byte
// passes unchanged (TLS too, end to end), until cut() ends every connection
// through it at once with no word from the server (no error message, no TLS
// close), as a server that crashes or stops at once, or a network that breaks,
// leaves its clients. Until resume() a new connection is closed as soon as it
// comes, as a server that is not back yet; then connections pass again.
class TcpRelay {
public:
    // Relays to host:port (a server's address, e.g. "127.0.0.1:5432").
    explicit TcpRelay(const QString &server);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    // host:port to connect to instead of the server.
    QString address() const;
    // Returns once every connection through the relay has been closed.
    void cut();
    void resume();
    // Connections that have passed to the server since the relay began.
    int passed();

private:
    void run();
    void command(int what);

    QString host_;
    int port_ = 0;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex m_;
    std::condition_variable done_;
    int pending_ = 0; // a command the relay's thread has not carried out yet
    bool down_ = false;
    int passed_ = 0;
};
