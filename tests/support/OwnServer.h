#pragma once
#include "db/Connection.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

// A PostgreSQL server of the test's own (scripts/pgserver.sh), which it may
// stop at once and start again without touching the server other tests
// share; stopped and removed with the object. TLS when openssl is at hand,
// with its own authority's certificate (rootCert()).
class OwnServer {
public:
    OwnServer();
    // One that runs in the network namespace `netns` (CutPath's, made
    // beforehand) and listens on `addresses` there; params() names the first.
    OwnServer(const QString &netns, const QStringList &addresses, int locksPerTransaction = 0);
    // One on 127.0.0.1 whose lock table has `locksPerTransaction` entries for
    // each connection slot (the tests' server has the README's sizing), so
    // that a test may fill it quickly.
    explicit OwnServer(int locksPerTransaction);
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool running() const { return !dir_.isEmpty(); }
    // Its database postgres as its owner (a superuser).
    const ly::ConnectionParams &params() const { return params_; }
    // The same at another address it listens on.
    ly::ConnectionParams paramsAt(const QString &address) const;
    // Empty when it speaks no TLS.
    const QString &rootCert() const { return rootCert_; }
    // Stopped at once (every session ended without a word, as a crash does)
    // and started again on the same port, as soon as the port can be bound
    // again (a client's connection may hold it a while); true once it
    // accepts connections.
    bool stopAtOnceAndStart();
    // Makes the UTF-8 locale `locale` on the machine where it is missing
    // (before the server that is to speak it starts: a running server does
    // not see a locale made since); false when it cannot.
    static bool makeLocale(const QString &locale);
    // From now on its new sessions are refused and told their failures in
    // the language of `locale` (lc_messages, as postgresql.conf would set it;
    // a refused session is told in the server's language whatever a role or
    // a database sets); false when the server does not take it.
    bool speak(const QString &locale);

private:
    // Whether the port could be bound now as the server binds it.
    bool canListen() const;
    // `script` in bash with pgserver.sh, the server's folder in D, its port
    // in P, its namespace in NS, and `more` in the environment.
    QStringList run(const QString &script, const QList<std::pair<QString, QString>> &more = {});
    static QStringList runScript(const QString &script, const QList<std::pair<QString, QString>> &more, bool &ok);

    QString netns_;
    QStringList listens_;
    QString dir_;
    QString port_;
    ly::ConnectionParams params_;
    QString rootCert_;
    bool ok_ = false;
};
