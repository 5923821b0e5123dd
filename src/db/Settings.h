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
    QString calculator = QStringLiteral("gnome-calculator");

    static InstallSettings load();               // from the file; defaults when absent
    void save() const;                           // writes the file with owner-only permissions
    static QString path();                       // the file in use
    static void setOverridePath(const QString &path);
    static QString defaultDataFolder();          // where SQLite databases live by default
};

} // namespace ly
