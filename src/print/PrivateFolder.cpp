/*
 * Works out where generated files go and where file dialogs open. privateOutputFolder only
 * composes a path and creates nothing; makePrivateFolder must run before anything is written
 * there.
 */
#include "print/PrivateFolder.h"

#include "db/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>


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
        return fail(QStringLiteral("未指定文件夹"));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // mkpath also succeeds on a folder that already exists, so the narrowing below covers old
    // folders too.
    if (!QDir().mkpath(absolute))
        return fail(QStringLiteral("文件夹无法建立: %1").arg(QDir::toNativeSeparators(absolute)));
    QString step;
    // A step of "owner" selects the ownership message; any other step is reported as a permission
    // failure.
    if (!platform::narrowToOwnFolder(absolute, &step))
        return fail((step == u"owner" ? QStringLiteral("文件夹不属于当前用户: %1") : QStringLiteral("文件夹权限无法设置: %1"))
                        .arg(QDir::toNativeSeparators(absolute)));
    return true;
}

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

} // namespace ly
