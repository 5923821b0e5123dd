#include "print/SafeFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace ly {

bool writeFileReplacing(const QString &path, const std::function<bool(const QString &, QString &)> &write,
                        QString *error)
{
    QString why;
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);
    if (path.trimmed().isEmpty() || target.isDir())
        return fail(QStringLiteral("no file name"));
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(temp.errorString());
    const QString tempPath = temp.fileName();
    temp.close();
    bool ok = false;
    try {
        ok = write(tempPath, why);
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
        ok = false;
    }
    if (!ok)
        return fail(why); // the temporary file goes with `temp`
    // rename() replaces the target in one step; the old file stays until then.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1").arg(path));
    temp.setAutoRemove(false);
    // The temporary file was private to its owner, and so stays the result:
    // what the program exports is business data (0600).
    return true;
}

} // namespace ly
