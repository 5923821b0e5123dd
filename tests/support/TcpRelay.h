#pragma once
#include <QByteArray>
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
    // The same, taking connections on `listening`, a socket already bound and
    // listening (one made in another network namespace); the relay closes it.
    TcpRelay(const QString &server, int listening);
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

    // Faults that strike once, each armed until it has (see faults()):
    // The next request a client sends reaches the server, and its reply is
    // lost: that connection ends as the server answers (a commit carried
    // out, its reply never come).
    void loseNextReply();
    // The next request a client sends never reaches the server: that
    // connection ends instead.
    void dropNextRequest();
    // The same, but that connection ends on the client's side only: the
    // server's end stays open and silent, its session waiting as over a
    // network that broke, until cut() or the relay's end.
    void dropNextRequestLeavingServer();
    // The next `count` new connections are closed as they come, as a server
    // not back yet refuses them.
    void refuseNext(int count);
    // A plain connection whose client sends `bytes` (a statement's text) ends
    // there instead, the first one only.
    void cutWhenClientSends(const QByteArray &bytes);
    // How many of those faults have struck (refusals counted one by one).
    int faults();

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
    bool loseReply_ = false;
    bool dropRequest_ = false;
    bool leaveServer_ = false; // with dropRequest_: the server's end stays open
    int refuse_ = 0;
    QByteArray needle_;
    int faults_ = 0;
};
