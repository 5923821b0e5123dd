#include "print/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ly {

QString writeFailureReason(WriteFailure failure)
{
    switch (failure) {
    case WriteFailure::NoName: return QStringLiteral("未指定文件名");
    case WriteFailure::NoFolder: return QStringLiteral("文件夹不存在");
    case WriteFailure::NotWritable: return QStringLiteral("文件无法写入");
    case WriteFailure::DiskFull: return QStringLiteral("磁盘空间不足,文件无法写入");
    }
    return QStringLiteral("文件无法写入");
}

QString writeFailureMessage(WriteFailure failure, const QString &path)
{
    switch (failure) {
    case WriteFailure::NoName: return writeFailureReason(failure);
    case WriteFailure::NoFolder:
        return writeFailureReason(failure) + QStringLiteral(": ") +
               QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    case WriteFailure::NotWritable:
    case WriteFailure::DiskFull: break;
    }
    return writeFailureReason(failure) + QStringLiteral(": ") + QDir::toNativeSeparators(path);
}

WriteFailure diagnoseWriteFailure(const QString &path, int systemError)
{
    if (path.trimmed().isEmpty())
        return WriteFailure::NoName;
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return WriteFailure::NoFolder;
    switch (systemError) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return WriteFailure::DiskFull;
    default: break;
    }
    // A read-only disk refuses writing to root too, where permissions do not.
    if (!folder.isWritable() || (target.exists() && (!target.isFile() || !target.isWritable())))
        return WriteFailure::NotWritable;
    // The writer's own failure may hide the system's number; a disk that has
    // no room left still tells.
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.isReady() && disk.bytesAvailable() == 0)
        return WriteFailure::DiskFull;
    return WriteFailure::NotWritable;
}

bool writeFileReplacing(const QString &path, const std::function<bool(const QString &, QString &)> &write,
                        QString *error, WriteFailure *failure)
{
    QString detail;
    const auto fail = [&](int systemError, const QString &what) {
        const WriteFailure why = diagnoseWriteFailure(path, systemError);
        qWarning().noquote() << QStringLiteral("writing %1 failed at %2: %3%4")
                                    .arg(path, what, detail,
                                         systemError ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(
                                                           std::strerror(systemError)))
                                                     : QString());
        if (error)
            *error = writeFailureMessage(why, path);
        if (failure)
            *failure = why;
        return false;
    };
    const QFileInfo target(path);
    if (path.trimmed().isEmpty())
        return fail(0, QStringLiteral("the name"));
    // Only a file is replaced: never a folder, a device or a pipe that has
    // the name.
    if (target.exists() && !target.isFile())
        return fail(0, QStringLiteral("the name, which is no file"));
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        const int systemError = errno;
        detail = temp.errorString();
        return fail(systemError, QStringLiteral("the temporary file"));
    }
    const QString tempPath = temp.fileName();
    temp.close();
    bool ok = false;
    int systemError = 0;
    try {
        errno = 0;
        ok = write(tempPath, detail);
        systemError = errno;
    } catch (const std::exception &e) {
        systemError = errno;
        detail = QString::fromUtf8(e.what());
        ok = false;
    }
    if (!ok)
        return fail(systemError, QStringLiteral("the writer")); // the temporary file goes with `temp`
    // rename() replaces the target in one step; the old file stays until then.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(errno, QStringLiteral("the replace"));
    temp.setAutoRemove(false);
    // The temporary file was private to its owner, and so stays the result:
    // what the program exports is business data (0600).
    return true;
}

bool writeOpenFileReplacing(const QString &path, const std::function<bool(QFile &, QString &)> &write,
                            QString *error, WriteFailure *failure)
{
    return writeFileReplacing(
        path,
        [&](const QString &temp, QString &why) {
            QFile file(temp);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                why = file.errorString();
                return false;
            }
            if (!write(file, why))
                return false;
            // A write the disk refused stays on the file's error until it is
            // closed; the close writes what was still buffered.
            if (file.error() != QFileDevice::NoError || !file.flush()) {
                why = file.errorString();
                return false;
            }
            file.close();
            if (file.error() != QFileDevice::NoError) {
                why = file.errorString();
                return false;
            }
            return true;
        },
        error, failure);
}

} // namespace ly
