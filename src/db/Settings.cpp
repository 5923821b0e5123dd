/*
 * Keeps the installation's settings in an INI file, read by load() and written by save(), both of
 * which ask path() for its place at each call. An override path set beforehand therefore moves
 * reading and writing together. Because the file carries passwords, both narrow its permissions
 * before touching its contents, but they differ on failure: load() reads the file anyway, while
 * save() throws. Values that are absent or out of range become defaults while loading, so callers
 * get usable numbers.
 */
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>
#include <utility>

namespace ly {

namespace {
QString &overridePath()
{
    // Built at first use, so it does not depend on the order in which static objects of other
    // files are initialised.
    static QString p;
    return p;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

// An empty path takes the override away again, since path() tests for emptiness.
void InstallSettings::setOverridePath(const QString &path)
{
    overridePath() = path;
}

QString InstallSettings::path()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/lanyue/lanyue.ini");
}

QString InstallSettings::defaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/lanyue/data");
}

namespace {

constexpr QFileDevice::Permissions kOpenToOthers = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther |
                                                   QFileDevice::ExeGroup | QFileDevice::ExeOther;

// The file holds database passwords: it is kept to its owner. True when it
// was open to others and has been narrowed.
bool narrowToOwner(const QString &file)
{
    // One shared bit is enough: mode 0640 has ReadGroup and becomes 0600, while 0600 and 0700
    // share none and are left untouched.
    if (!(QFile::permissions(file) & kOpenToOthers))
        return false;
    if (!QFile::setPermissions(file, kOwnerOnly))
        throw std::runtime_error(
            QStringLiteral("设置文件 %1 别人也能读写，但无法改为只有所有者能读写。").arg(file).toStdString());
    return true;
}

std::runtime_error cannotWrite(const QString &file)
{
    return std::runtime_error(QStringLiteral("无法写入设置文件 %1。").arg(file).toStdString());
}

} // namespace

InstallSettings InstallSettings::load(bool *narrowed)
{
    InstallSettings s;
    if (narrowed)
        *narrowed = false;
    const QString p = path();
    QFileInfo fi(p);
    // The engine is still SQLite here, so the server text has to be a folder.
    if (!fi.exists()) {
        s.defaultServer = defaultDataFolder();
        s.missingFile = p;
        return s;
    }
    bool wasOpen = false;
    try {
        wasOpen = narrowToOwner(p);
    } catch (const std::runtime_error &) {
        // Someone else's file: it is read as it is; writing it would fail.
    }
    // False when the file was already private, and also when narrowing it threw.
    if (narrowed)
        *narrowed = wasOpen;

    QSettings ini(p, QSettings::IniFormat);
    const QString engine = ini.value(QStringLiteral("database/engine"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    // Case and surrounding blanks are gone by now, so " PG " selects PostgreSQL; any unknown word
    // falls back to SQLite.
    s.engine = (engine == u"postgresql" || engine == u"postgres" || engine == u"pg") ? Engine::PostgreSQL : Engine::SQLite;
    s.user = ini.value(QStringLiteral("database/user")).toString();
    s.password = ini.value(QStringLiteral("database/password")).toString();
    s.ownerUser = ini.value(QStringLiteral("database/owner_user")).toString();
    s.ownerPassword = ini.value(QStringLiteral("database/owner_password")).toString();
    s.masterName = ini.value(QStringLiteral("database/master"), s.masterName).toString();
    // The fallback depends on the engine, which must be settled first. It serves only an absent
    // key: one present but empty gives an empty server.
    s.defaultServer = ini.value(QStringLiteral("database/server"),
                                s.engine == Engine::SQLite ? defaultDataFolder() : QStringLiteral("localhost"))
                          .toString();
    s.connectTimeoutSec = ini.value(QStringLiteral("database/connect_timeout"), s.connectTimeoutSec).toInt();
    // Text that is no number reads as 0 from toInt() and is caught here too.
    if (s.connectTimeoutSec <= 0)
        s.connectTimeoutSec = 10;
    s.serverWaitSec = ini.value(QStringLiteral("database/server_wait"), s.serverWaitSec).toInt();
    // Out of range means the default, not the nearest bound: 0 and 61 both give 30. A fresh object
    // supplies it, because the field has already been overwritten.
    if (s.serverWaitSec < 1 || s.serverWaitSec > 60)
        s.serverWaitSec = InstallSettings().serverWaitSec;
    s.ownerConnections = ini.value(QStringLiteral("database/owner_connections"), s.ownerConnections).toInt();
    if (s.ownerConnections <= 0)
        s.ownerConnections = InstallSettings().ownerConnections;
    s.sslMode = ini.value(QStringLiteral("database/sslmode")).toString().trimmed();
    s.sslRootCert = ini.value(QStringLiteral("database/sslrootcert")).toString().trimmed();
    s.calculator = ini.value(QStringLiteral("tools/calculator"), s.calculator).toString();
    return s;
}

bool InstallSettings::save() const
{
    const QString p = path();
    const QFileInfo fi(p);
    if (fi.isDir() || !QDir().mkpath(fi.absolutePath()))
        throw cannotWrite(p);
    bool narrowed = false;
    if (fi.exists()) {
        narrowed = narrowToOwner(p);
    } else {
        // Made private before anything is written into it.
        QFile f(p);
        // Opening for writing creates the file empty, so its mode can be set before any password
        // is in it.
        if (!f.open(QIODevice::WriteOnly))
            throw cannotWrite(p);
        f.close();
        if (!QFile::setPermissions(p, kOwnerOnly))
            throw cannotWrite(p);
    }
    QSettings ini(p, QSettings::IniFormat);
    if (!ini.isWritable())
        throw cannotWrite(p);
    ini.setValue(QStringLiteral("database/engine"),
                 engine == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    ini.setValue(QStringLiteral("database/server"), defaultServer);
    ini.setValue(QStringLiteral("database/user"), user);
    ini.setValue(QStringLiteral("database/password"), password);
    for (const auto &[key, value] : {std::pair{QStringLiteral("database/owner_user"), ownerUser},
                                     std::pair{QStringLiteral("database/owner_password"), ownerPassword},
                                     std::pair{QStringLiteral("database/sslmode"), sslMode},
                                     std::pair{QStringLiteral("database/sslrootcert"), sslRootCert}}) {
        // Removing the key also clears a value left by an earlier save; load() reads the absent
        // key as empty again.
        if (value.isEmpty())
            ini.remove(key);
        else
            ini.setValue(key, value);
    }
    ini.setValue(QStringLiteral("database/master"), masterName);
    ini.setValue(QStringLiteral("database/connect_timeout"), connectTimeoutSec);
    ini.setValue(QStringLiteral("database/server_wait"), serverWaitSec);
    // Only the admin command uses it, on the machine that holds the owner.
    if (ownerUser.isEmpty())
        ini.remove(QStringLiteral("database/owner_connections"));
    else
        ini.setValue(QStringLiteral("database/owner_connections"), ownerConnections);
    ini.setValue(QStringLiteral("tools/calculator"), calculator);
    // Writes now rather than in the destructor, so that status() can still report a failure to the
    // caller.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw cannotWrite(p);
    // QSettings writes through a new file: keep the mode whatever it made.
    if (!QFile::setPermissions(p, kOwnerOnly))
        throw cannotWrite(p);
    // Stays false for a file just created, which was never open with contents.
    return narrowed;
}

} // namespace ly
