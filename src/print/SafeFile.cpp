#include "print/SafeFile.h"
#include "db/Platform.h"
#include "print/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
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

namespace {

// Logs why `path` was not written and tells it in the program's words.
bool failWrite(const QString &path, const QString &target, int systemError, const QString &what, const QString &detail,
               QString *error, WriteFailure *failure)
{
    const WriteFailure why = diagnoseWriteFailure(target, systemError);
    qWarning().noquote() << QStringLiteral("writing %1 failed at %2: %3%4")
                                .arg(path, what, detail,
                                     systemError ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(
                                                       std::strerror(systemError)))
                                                 : QString());
    if (error)
        *error = writeFailureMessage(why, why == WriteFailure::NoFolder ? target : path);
    if (failure)
        *failure = why;
    return false;
}

// A folder of the user's own for a writer that can only be given a name:
// the program's private folder, else the system's temporary folder where
// others cannot rename what is in it (its sticky bit).
QString privateWorkFolderBase()
{
    const QString own = privateOutputFolder(QStringLiteral("work"));
    if (makePrivateFolder(own))
        return own;
    const QString temp = QFileInfo(QDir::tempPath()).absoluteFilePath();
    return platform::othersCannotRenameIn(temp) ? temp : QString();
}

} // namespace

bool writeOpenFileReplacing(const QString &path, const std::function<bool(QFile &, QString &)> &write,
                            QString *error, WriteFailure *failure)
{
    QString detail;
    if (path.trimmed().isEmpty())
        return failWrite(path, path, 0, QStringLiteral("the name"), detail, error, failure);
    platform::FileReplacement replacement(path);
    const auto fail = [&](int systemError, const QString &what) {
        return failWrite(path, replacement.target(), systemError, what, detail, error, failure);
    };
    if (!replacement.open())
        return fail(replacement.systemError(), replacement.failedStep());
    // The writer gets the file through its open handle, never by its name:
    // whoever may write in the folder cannot put another file under it.
    QFile file;
    if (!file.open(replacement.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        detail = file.errorString();
        return fail(0, QStringLiteral("the temporary file"));
    }
    bool ok = false;
    int systemError = 0;
    try {
        errno = 0;
        ok = write(file, detail);
        systemError = errno;
    } catch (const std::exception &e) {
        systemError = errno;
        detail = QString::fromUtf8(e.what());
    }
    if (!ok)
        return fail(systemError, QStringLiteral("the writer")); // the temporary file goes with `replacement`
    // A write the disk refused stays on the file's error until it is
    // flushed; the flush writes what was still buffered.
    errno = 0;
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        systemError = errno;
        detail = file.errorString();
        return fail(systemError, QStringLiteral("the flush"));
    }
    file.close();
    // The old file stays whole until the new one is on the disk and takes
    // its name in one step, with its mode.
    if (!replacement.commit())
        return fail(replacement.systemError(), replacement.failedStep());
    return true;
}

bool writeFileReplacing(const QString &path, const std::function<bool(const QString &, QString &)> &write,
                        QString *error, WriteFailure *failure)
{
    return writeOpenFileReplacing(
        path,
        [&](QFile &file, QString &why) {
            // Built where only the user may write, then copied in through
            // the open file.
            const QString base = privateWorkFolderBase();
            QTemporaryDir work(base + QStringLiteral("/lanyue-XXXXXX"));
            if (base.isEmpty() || !work.isValid()) {
                why = QStringLiteral("no private folder to build the file in: ") + work.errorString();
                return false;
            }
            const QString built = work.filePath(QFileInfo(path).fileName());
            if (!write(built, why))
                return false;
            QFile in(built);
            if (!in.open(QIODevice::ReadOnly)) {
                why = in.errorString();
                return false;
            }
            QByteArray block;
            while (!(block = in.read(1 << 20)).isEmpty()) {
                if (file.write(block) != block.size()) {
                    why = file.errorString();
                    return false;
                }
            }
            if (in.error() != QFileDevice::NoError) {
                why = in.errorString();
                return false;
            }
            return true;
        },
        error, failure);
}

} // namespace ly
