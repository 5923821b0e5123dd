#pragma once
#include "support/TcpRelay.h"

#include <QString>

#include <memory>

// A network path to a server that a test can cut the way a pulled cable or a
// dead switch cuts one: packets vanish both ways, no reset, no error, nothing
// a peer could notice but silence. The path runs over a pair of virtual
// Ethernet links into a network namespace of its own, where a relay
// (TcpRelay) passes it on to the server, or where the server itself runs
// (ServerInside); cut() makes every packet between the two ends vanish
// (inside the namespace: a blackhole route to our end, and the filter of
// packets whose way back leads nowhere), mend() lets them pass again. A
// connect into the cut waits for its timeout, as over a real network.
// Connections opened before the cut stay open through it.
//
// It needs the rights to make namespaces and links (root, or CAP_NET_ADMIN
// and CAP_SYS_ADMIN), iproute2's `ip` and `ss`; without them available() is false
// and why() says what was missing. Everything it made goes with it.
class CutPath {
public:
    // A path to host:port (a server's address, e.g. "127.0.0.1:5432").
    explicit CutPath(const QString &server);
    // No relay: a server is to run inside the namespace (OwnServer's
    // namespace constructor) and listen there on far() and side(). A
    // connection to far() crosses the path the test cuts, so that the
    // server's own end meets the silence too; one to side() crosses a link
    // of its own that is never cut (what other workstations and the test's
    // own looks at the server use).
    struct ServerInside {};
    explicit CutPath(ServerInside);
    ~CutPath();
    CutPath(const CutPath &) = delete;
    CutPath &operator=(const CutPath &) = delete;

    bool available() const;
    const QString &why() const { return why_; }
    // host:port to connect to instead of the server (with a relay).
    QString address() const;
    TcpRelay *relay() { return relay_.get(); }
    const QString &namespaceName() const { return namespace_; }
    const QString &far() const { return far_; }
    const QString &side() const { return side_; }
    void cut();
    void mend();
    // Waits until this side holds no socket toward the far end any more
    // (every connection over the path given up, none closing still sending
    // into the cut); false when `seconds` passed first.
    bool quietWithin(int seconds);

private:
    bool makeLinks(bool withSide);
    bool link(const QString &ours, const QString &peer, const QString &near, const QString &far);
    bool ip(const QStringList &args);

    QString namespace_;
    QString link_; // our end of the link pair; the other is in the namespace
    QString near_; // our end's address
    QString far_;  // the namespace's
    QString sideLink_; // the link never cut, when there is one
    QString side_;     // the namespace's address on it
    bool made_ = false;
    bool linked_ = false;
    bool cut_ = false;
    QString why_;
    std::unique_ptr<TcpRelay> relay_;
};
