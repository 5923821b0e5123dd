#pragma once
#include "db/Connection.h"

#include <QString>
#include <QStringList>

// A PostgreSQL server of the test's own (scripts/pgserver.sh), which it may
// stop at once and start again without touching the server other tests
// share; stopped and removed with the object. TLS when openssl is at hand,
// with its own authority's certificate (rootCert()).
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;

    bool running() const { return !dir_.isEmpty(); }
    // Its database postgres as its owner (a superuser).
    const ly::ConnectionParams &params() const { return params_; }
    // Empty when it speaks no TLS.
    const QString &rootCert() const { return rootCert_; }
    // Stopped at once (every session ended without a word, as a crash does)
    // and started again on the same port; true once it accepts connections.
    bool stopAtOnceAndStart();

private:
    QStringList run(const QString &script);

    QString dir_;
    ly::ConnectionParams params_;
    QString rootCert_;
    bool ok_ = false;
};
