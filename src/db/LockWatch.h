#pragma once
#include "Connection.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ly {

// What `lanyue-admin watch` is told on its command line.
struct WatchOptions {
    static constexpr int kDefaultIntervalMs = 200;
    // Far above what a session of the program holds: it releases each
    // savepoint it takes, so a save holds its transaction's own id and one
    // for each savepoint open inside it at that moment.
    static constexpr int kDefaultMostLocks = 64;
    int intervalMs = kDefaultIntervalMs;
    int mostLocks = kDefaultMostLocks;
};

// PostgreSQL: the administrator's bound on what the workstation login holds
// in the server's lock table. Each savepoint a session keeps open after it
// wrote or locked a row holds a lock on a transaction id of its own, and no
// right or setting of the server bounds how many: one session of any role
// that may write can fill the table, after which no new session of any role
// opens. From one session of the owner's (or a superuser's) on the server's
// database postgres, opened before any of that, the watch looks every
// interval at the locks of every session of the server and ends each session
// of the workstation login that holds more than WatchOptions::mostLocks such
// locks, saying when, where from and how many; it goes on until `stop` is
// set, and when its session is lost (the server restarted, the network broke)
// it connects again by itself.
//
// Everything a look runs reads the server's memory only and takes no lock of
// the table once its session has run it: the locks through pg_locks, the
// sessions through pg_stat_get_activity (pg_stat_activity reads the shared
// catalogs, and so needs room in the table), the login's role through the
// session's own catalog cache (looked up each time, since a role may be made
// anew, and the last one found kept while the cache cannot be filled), the
// databases' names read when one first shows and kept.
class LockWatch {
public:
    // `server`: the database postgres, as the owner or a superuser.
    LockWatch(ConnectionParams server, QString login, WatchOptions options, std::function<void(const QString &)> say);
    ~LockWatch();
    LockWatch(const LockWatch &) = delete;
    LockWatch &operator=(const LockWatch &) = delete;

    // Until `stop`. Its first session failing to open throws DbError; an
    // owner who may not end the login's sessions, SchemaError.
    void run(const std::atomic_bool &stop);

    // What run() does, a step at a time, for a caller that decides when
    // (a test): the session opened, and one look, each throwing the
    // DbError that stopped it (ConnectionLost: the session is gone).
    void connect();
    void look();

    // A role of the server the watch needs the owner to be a member of,
    // and what fails without it (ending the sessions first).
    struct ServerRole {
        QString role;
        QString without;
    };
    static QList<ServerRole> serverRoles();
    // What the admin says when `owner` has not the rights of `role`.
    static QString missingRoleText(const QString &owner, const ServerRole &role);

private:
    void checkRights();
    void lookUpLogin();
    QString databaseName(const QVariant &oid);
    void readDatabaseNames();
    // Connects again, a little longer between tries each time, until it
    // does or `stop`.
    void reconnect(const QString &why, const std::atomic_bool &stop);
    void pause(int ms, const std::atomic_bool &stop) const;
    void say(const QString &line) const;

    ConnectionParams server_;
    QString login_;
    WatchOptions options_;
    std::function<void(const QString &)> say_;
    std::unique_ptr<Connection> conn_;
    std::optional<long long> loginRole_;
    QHash<long long, QString> databases_;
    QSet<QString> endedLastTime_;
    QString lastFailure_;
};

} // namespace ly
