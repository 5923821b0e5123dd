#pragma once
#include "Dialect.h"
#include <QString>

namespace ly {

// The installation's database settings. They live in a file readable only by
// its owner (lanyue.ini in the user's configuration folder, or the file named by
// setOverridePath for tests and the admin command's --settings option). The
// password is never logged or shown.
struct InstallSettings {
    Engine engine = Engine::SQLite;
    QString user;          // database login of the workstations
    QString password;
    QString ownerUser;     // PostgreSQL role that owns the schema (admin command only)
    QString ownerPassword;
    QString masterName = QStringLiteral("Master");
    QString defaultServer; // server text when the client file has none (SQLite: data folder)
    int connectTimeoutSec = 10;
    // PostgreSQL: the longest any statement waits on a server that does not
    // answer (ConnectionParams::serverWaitSec, whose default and range it
    // has), 1 to 60 seconds.
    int serverWaitSec = 30;
    // PostgreSQL: connections the server keeps for the owner beyond those
    // the workstation login may hold (lanyue-admin gives that login a
    // CONNECTION LIMIT of max_connections less the superusers' reserve less
    // this), so that the owner can always get in. Written with the owner only.
    int ownerConnections = 5;
    // PostgreSQL TLS (ConnectionParams::sslMode, sslRootCert); empty: the
    // driver's default, and not written to the file.
    QString sslMode;
    QString sslRootCert;
    QString calculator; // the calculator program; empty: the first common one found

    // The settings file load() looked for and did not find (the values are
    // then the defaults: SQLite in the default data folder); empty when they
    // came from a file or were made in code.
    QString missingFile;

    // From the file; defaults when absent. A file that others could read or
    // write is narrowed to its owner; `narrowed` tells whether that happened.
    static InstallSettings load(bool *narrowed = nullptr);
    // Writes the file, readable and writable by its owner only; owner and TLS
    // keys left empty are not written (a workstation's file never holds the
    // owner's).
    // Returns whether an existing file open to others was narrowed. Throws
    // std::runtime_error, with the file named, when it cannot be written.
    bool save() const;
    static QString path();                       // the file in use
    static void setOverridePath(const QString &path);
    static QString defaultDataFolder();          // where SQLite databases live by default
};

} // namespace ly
