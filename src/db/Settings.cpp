#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ly {

namespace {
QString &overridePath()
{
    static QString p;
    return p;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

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

InstallSettings InstallSettings::load()
{
    InstallSettings s;
    const QString p = path();
    QFileInfo fi(p);
    if (!fi.exists()) {
        s.defaultServer = defaultDataFolder();
        return s;
    }
    // The file holds the database password: keep it to its owner.
    if (fi.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                            QFileDevice::WriteOther))
        QFile::setPermissions(p, kOwnerOnly);

    QSettings ini(p, QSettings::IniFormat);
    const QString engine = ini.value(QStringLiteral("database/engine"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    s.engine = (engine == u"postgresql" || engine == u"postgres" || engine == u"pg") ? Engine::PostgreSQL : Engine::SQLite;
    s.user = ini.value(QStringLiteral("database/user")).toString();
    s.password = ini.value(QStringLiteral("database/password")).toString();
    s.ownerUser = ini.value(QStringLiteral("database/owner_user")).toString();
    s.ownerPassword = ini.value(QStringLiteral("database/owner_password")).toString();
    s.masterName = ini.value(QStringLiteral("database/master"), s.masterName).toString();
    s.defaultServer = ini.value(QStringLiteral("database/server"),
                                s.engine == Engine::SQLite ? defaultDataFolder() : QStringLiteral("localhost"))
                          .toString();
    s.connectTimeoutSec = ini.value(QStringLiteral("database/connect_timeout"), s.connectTimeoutSec).toInt();
    if (s.connectTimeoutSec <= 0)
        s.connectTimeoutSec = 10;
    s.calculator = ini.value(QStringLiteral("tools/calculator"), s.calculator).toString();
    return s;
}

void InstallSettings::save() const
{
    const QString p = path();
    QDir().mkpath(QFileInfo(p).absolutePath());
    if (!QFileInfo::exists(p)) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    QFile::setPermissions(p, kOwnerOnly);
    QSettings ini(p, QSettings::IniFormat);
    ini.setValue(QStringLiteral("database/engine"),
                 engine == Engine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
    ini.setValue(QStringLiteral("database/server"), defaultServer);
    ini.setValue(QStringLiteral("database/user"), user);
    ini.setValue(QStringLiteral("database/password"), password);
    ini.setValue(QStringLiteral("database/owner_user"), ownerUser);
    ini.setValue(QStringLiteral("database/owner_password"), ownerPassword);
    ini.setValue(QStringLiteral("database/master"), masterName);
    ini.setValue(QStringLiteral("database/connect_timeout"), connectTimeoutSec);
    ini.setValue(QStringLiteral("tools/calculator"), calculator);
    ini.sync();
    QFile::setPermissions(p, kOwnerOnly);
}

} // namespace ly
