#include "print/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ly {

QString privateOutputFolder(const QString &name)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("lanyue/") + name);
}

bool makePrivateFolder(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.trimmed().isEmpty())
        return fail(QStringLiteral("no folder"));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QDir().mkpath(absolute))
        return fail(QStringLiteral("文件夹无法建立: %1").arg(QDir::toNativeSeparators(absolute)));
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(absolute).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail(QStringLiteral("文件夹不属于当前用户: %1").arg(QDir::toNativeSeparators(absolute)));
    if ((st.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(absolute).constData(), 0700) != 0)
        return fail(QStringLiteral("文件夹权限无法设置: %1").arg(QDir::toNativeSeparators(absolute)));
#else
    QFile::setPermissions(absolute, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return true;
}

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

bool makePrivateFile(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace ly
