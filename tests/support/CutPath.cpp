#include "support/CutPath.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_paths{0};

// A socket listening on `address` inside the network namespace `name`:
// made on a thread of its own that enters the namespace (a thread's
// namespace is its own), so that nothing else of the process moves. -1 on
// failure.
int listenInNamespace(const QString &name, const QString &address)
{
    int listening = -1;
    std::thread([&] {
        const int ns = ::open(QStringLiteral("/var/run/netns/%1").arg(name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (ns < 0)
            return;
        const bool entered = ::setns(ns, CLONE_NEWNET) == 0;
        ::close(ns);
        if (!entered)
            return;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = 0;
        ::inet_pton(AF_INET, address.toLatin1().constData(), &at.sin_addr);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 && ::listen(fd, 64) == 0)
            listening = fd;
        else if (fd >= 0)
            ::close(fd);
    }).join();
    return listening;
}

} // namespace

CutPath::CutPath(const QString &server)
{
    if (!makeLinks(false))
        return;
    const int listening = listenInNamespace(namespace_, far_);
    if (listening < 0) {
        why_ = QStringLiteral("cannot listen inside the network namespace");
        return;
    }
    relay_ = std::make_unique<TcpRelay>(server, listening);
}

CutPath::CutPath(ServerInside)
{
    linked_ = makeLinks(true);
}

bool CutPath::makeLinks(bool withSide)
{
    if (::geteuid() != 0) {
        why_ = QStringLiteral("making a network namespace needs root");
        return false;
    }
    // A /30 of 10.160.0.0/11 (the side link's of 10.192.0.0/11) and names of
    // their own for each path of each process, so that tests running at
    // once never meet.
    const unsigned n = (unsigned(::getpid()) * 16u + unsigned(g_paths++)) & 0x7ffffu;
    const unsigned base = (10u << 24) | (160u << 16) | (n << 2);
    const unsigned sideBase = (10u << 24) | (192u << 16) | (n << 2);
    const auto dotted = [](unsigned a) {
        return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
    };
    namespace_ = QStringLiteral("lanyue-cut-%1").arg(n, 5, 16, QLatin1Char('0'));
    link_ = QStringLiteral("lyc%1a").arg(n, 5, 16, QLatin1Char('0'));
    near_ = dotted(base + 1);
    far_ = dotted(base + 2);
    if (withSide) {
        sideLink_ = QStringLiteral("lyc%1c").arg(n, 5, 16, QLatin1Char('0'));
        side_ = dotted(sideBase + 2);
    }

    // What a run that died left behind under these names goes first.
    ip({QStringLiteral("link"), QStringLiteral("del"), link_});
    if (withSide)
        ip({QStringLiteral("link"), QStringLiteral("del"), sideLink_});
    ip({QStringLiteral("netns"), QStringLiteral("del"), namespace_});
    if (!ip({QStringLiteral("netns"), QStringLiteral("add"), namespace_})) {
        why_ = QStringLiteral("cannot make a network namespace (ip netns add)");
        return false;
    }
    made_ = true;
    // Packets whose way back leads nowhere are dropped as they arrive (cut()).
    if (!ip({QStringLiteral("netns"), QStringLiteral("exec"), namespace_, QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("echo 1 >/proc/sys/net/ipv4/conf/all/rp_filter")})) {
        why_ = QStringLiteral("cannot set the network namespace's reverse path filter");
        return false;
    }
    if (!link(link_, QStringLiteral("lyc%1b").arg(n, 5, 16, QLatin1Char('0')), near_, far_) ||
        (withSide && !link(sideLink_, QStringLiteral("lyc%1d").arg(n, 5, 16, QLatin1Char('0')), dotted(sideBase + 1), side_)))
        return false;
    return true;
}

bool CutPath::link(const QString &ours, const QString &peer, const QString &near, const QString &far)
{
    // Hardware addresses of the link's own, each end told the other's for
    // good: a cut also stops address resolution (the namespace answers no
    // request whose way back leads nowhere), and an end whose entry for the
    // other failed during a long cut would refuse the first connection after
    // the mend, as no real network's mend does.
    static std::atomic<unsigned> links{0};
    const unsigned k = (unsigned(::getpid()) * 64u + links++) & 0xffffffu;
    const auto mac = [k](unsigned end) {
        return QStringLiteral("02:6c:%1:%2:%3:%4")
            .arg(k >> 16, 2, 16, QLatin1Char('0'))
            .arg((k >> 8) & 255, 2, 16, QLatin1Char('0'))
            .arg(k & 255, 2, 16, QLatin1Char('0'))
            .arg(end, 2, 16, QLatin1Char('0'));
    };
    const QString ourMac = mac(1), peerMac = mac(2);
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), ours, QStringLiteral("address"), ourMac,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer,
             QStringLiteral("address"), peerMac}) ||
        !ip({QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("netns"), namespace_}) ||
        !ip({QStringLiteral("addr"), QStringLiteral("add"), near + QStringLiteral("/30"), QStringLiteral("dev"), ours}) ||
        !ip({QStringLiteral("link"), QStringLiteral("set"), ours, QStringLiteral("up")}) ||
        !ip({QStringLiteral("-n"), namespace_, QStringLiteral("addr"), QStringLiteral("add"), far + QStringLiteral("/30"),
             QStringLiteral("dev"), peer}) ||
        !ip({QStringLiteral("-n"), namespace_, QStringLiteral("link"), QStringLiteral("set"), peer, QStringLiteral("up")}) ||
        !ip({QStringLiteral("neigh"), QStringLiteral("replace"), far, QStringLiteral("lladdr"), peerMac,
             QStringLiteral("dev"), ours, QStringLiteral("nud"), QStringLiteral("permanent")}) ||
        !ip({QStringLiteral("-n"), namespace_, QStringLiteral("neigh"), QStringLiteral("replace"), near,
             QStringLiteral("lladdr"), ourMac, QStringLiteral("dev"), peer, QStringLiteral("nud"),
             QStringLiteral("permanent")})) {
        why_ = QStringLiteral("cannot link a network namespace (ip link add ... type veth)");
        return false;
    }
    return true;
}

CutPath::~CutPath()
{
    relay_.reset();
    if (!made_)
        return;
    if (cut_)
        mend();
    ip({QStringLiteral("link"), QStringLiteral("del"), link_});
    if (!sideLink_.isEmpty())
        ip({QStringLiteral("link"), QStringLiteral("del"), sideLink_});
    ip({QStringLiteral("netns"), QStringLiteral("del"), namespace_});
}

bool CutPath::quietWithin(int seconds)
{
    // The kernel's sockets toward the far end that may still say something
    // (one closed but still sending its last words into the cut too); those
    // done with sending (waiting out their close) say nothing more.
    QDeadlineTimer deadline(qint64(seconds) * 1000);
    for (;;) {
        QProcess p;
        p.start(QStringLiteral("ss"), {QStringLiteral("-Htan"), QStringLiteral("dst"), far_});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return false;
        QStringList speaking;
        for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QString state = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
            if (state != u"TIME-WAIT" && state != u"FIN-WAIT-2")
                speaking << line.simplified();
        }
        if (speaking.isEmpty())
            return true;
        if (deadline.hasExpired()) {
            why_ = speaking.join(u'\n');
            return false;
        }
        QThread::msleep(100);
    }
}

QString CutPath::address() const
{
    return relay_ ? relay_->address() : QString();
}

bool CutPath::available() const
{
    return relay_ != nullptr || linked_;
}

bool CutPath::ip(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why_ = QString::fromLocal8Bit(p.readAll()).trimmed();
        return false;
    }
    return true;
}

void CutPath::cut()
{
    // Inside the namespace, a route to our end on which packets vanish
    // without a word: what the far end sends us goes nowhere, and what we
    // send it is dropped as it arrives (its way back leads nowhere, and the
    // namespace filters by the way back). Our own side routes as ever, so
    // that a connect waits for its timeout as over a real network instead of
    // failing at once.
    ip({QStringLiteral("-n"), namespace_, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("blackhole"),
        near_ + QStringLiteral("/32")});
    cut_ = true;
}

void CutPath::mend()
{
    ip({QStringLiteral("-n"), namespace_, QStringLiteral("route"), QStringLiteral("del"), QStringLiteral("blackhole"),
        near_ + QStringLiteral("/32")});
    cut_ = false;
}
