#pragma once
#include "support/TcpRelay.h"

#include <QString>

#include <memory>

// A network path to a server that a test can cut the way a pulled cable or a
// dead switch cuts one: packets vanish both ways, no reset, no error, nothing
// a peer could notice but silence. The path runs over a pair of virtual
// Ethernet links into a network namespace of its own, where a relay
// (TcpRelay) passes it on to the server; cut() makes every packet between the
// two ends vanish (blackhole routes on both sides), mend() lets them pass
// again. Connections opened before the cut stay open through it, as over a
// real network.
//
// It needs the rights to make namespaces and links (root, or CAP_NET_ADMIN
// and CAP_SYS_ADMIN) and iproute2's `ip`; without them available() is false
// and why() says what was missing. Everything it made goes with it.
class CutPath {
public:
    // A path to host:port (a server's address, e.g. "127.0.0.1:5432").
    explicit CutPath(const QString &server);
    ~CutPath();
    CutPath(const CutPath &) = delete;
    CutPath &operator=(const CutPath &) = delete;

    bool available() const { return relay_ != nullptr; }
    const QString &why() const { return why_; }
    // host:port to connect to instead of the server.
    QString address() const;
    void cut();
    void mend();

private:
    bool ip(const QStringList &args);

    QString namespace_;
    QString link_; // our end of the link pair; the other is in the namespace
    QString near_; // our end's address
    QString far_;  // the namespace's
    bool made_ = false;
    bool cut_ = false;
    QString why_;
    std::unique_ptr<TcpRelay> relay_;
};
