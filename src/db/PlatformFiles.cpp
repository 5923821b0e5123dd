#include "db/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace ly::platform {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

bool othersCannotRenameIn(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(encoded(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const bool ownersOnly = (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    return ownersOnly || (st.st_mode & S_ISVTX) != 0;
#else
    return QFileInfo(folder).isDir();
#endif
}

#ifdef Q_OS_UNIX

struct FileReplacement::State {
    QString path;
    QString target;
    QByteArray name;     // the target's name in its folder
    QByteArray tempName; // the temporary file's, while it has one
    int folder = -1;
    int fd = -1;
    bool existed = false;
    struct stat old {};
    dev_t dev = 0;
    ino_t ino = 0;
    bool committed = false;
    QString step;
    int error = 0;

    bool fail(const char *what, int systemError)
    {
        step = QString::fromLatin1(what);
        error = systemError;
        return false;
    }

    // Whether `entry` of the folder is this very file, not another one put
    // under its name (nor a link to one).
    bool namesOurFile(const QByteArray &entry) const
    {
        struct stat st {};
        return ::fstatat(folder, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev &&
               st.st_ino == ino;
    }
};

namespace {

// The file a write of `path` reaches: the end of its chain of links. A link
// read relatively is resolved by the system from the folder that holds it,
// so its text is kept as it stands (no ".." taken away by hand).
bool resolveLinks(const QString &path, QString &target, int &error)
{
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(encoded(p).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(encoded(p).constData(), link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const QString text = QFile::decodeName(link.left(n));
        p = text.startsWith(QLatin1Char('/')) ? text : p.left(p.lastIndexOf(QLatin1Char('/')) + 1) + text;
    }
    error = ELOOP;
    return false;
}

} // namespace

FileReplacement::FileReplacement(const QString &path) : d_(new State)
{
    d_->path = path;
}

FileReplacement::~FileReplacement()
{
    if (d_->fd >= 0)
        ::close(d_->fd);
    // Only our own file is removed: whatever another process put under the
    // temporary name stays his.
    if (!d_->committed && !d_->tempName.isEmpty() && d_->folder >= 0 && d_->namesOurFile(d_->tempName))
        ::unlinkat(d_->folder, d_->tempName.constData(), 0);
    if (d_->folder >= 0)
        ::close(d_->folder);
    delete d_;
}

bool FileReplacement::open()
{
    State &s = *d_;
    int error = 0;
    if (!resolveLinks(s.path, s.target, error))
        return s.fail("the links of the name", error);
    const qsizetype slash = s.target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash == 0 ? QStringLiteral("/") : s.target.left(slash);
    s.name = encoded(s.target.mid(slash + 1));
    if (s.name.isEmpty() || s.name == "." || s.name == "..")
        return s.fail("the name, which is no file", EISDIR);
    s.folder = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.folder < 0)
        return s.fail("the folder", errno);
    if (::fstatat(s.folder, s.name.constData(), &s.old, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a file is replaced: never a folder, a device or a pipe.
        if (!S_ISREG(s.old.st_mode))
            return s.fail("the name, which is no file", 0);
        if (::faccessat(s.folder, s.name.constData(), W_OK, AT_EACCESS) != 0)
            return s.fail("the file, which may not be written", errno);
        s.existed = true;
    } else if (errno != ENOENT) {
        return s.fail("the file", errno);
    }
    // A name of its own beside the target, made for this write alone and
    // never opened again by name.
    const QByteArray stem = "." + s.name.left(200) + ".";
    for (int tries = 0; tries < 100 && s.fd < 0; ++tries) {
        const QByteArray candidate =
            stem + QByteArray::number(QRandomGenerator::system()->generate64(), 36).left(10);
        s.fd = ::openat(s.folder, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (s.fd >= 0)
            s.tempName = candidate;
        else if (errno != EEXIST)
            return s.fail("the temporary file", errno);
    }
    if (s.fd < 0)
        return s.fail("the temporary file", EEXIST);
    struct stat st {};
    if (::fstat(s.fd, &st) != 0)
        return s.fail("the temporary file", errno);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    return true;
}

int FileReplacement::handle() const
{
    return d_->fd;
}

bool FileReplacement::commit()
{
    State &s = *d_;
    if (s.fd < 0)
        return s.fail("the temporary file", EBADF);
    if (::fsync(s.fd) != 0)
        return s.fail("the flush to disk", errno);
    if (s.existed) {
        // The new file is what the old one was to others: its readers, its
        // group. An owner or group the user may not give stays his own.
        if (::fchown(s.fd, s.old.st_uid, s.old.st_gid) != 0)
            (void)::fchown(s.fd, uid_t(-1), s.old.st_gid);
        if (::fchmod(s.fd, s.old.st_mode & 0777) != 0)
            return s.fail("the mode", errno);
    }
    if (!s.namesOurFile(s.tempName))
        return s.fail("the temporary name, which another process took", 0);
    if (::renameat(s.folder, s.tempName.constData(), s.folder, s.name.constData()) != 0)
        return s.fail("the replace", errno);
    s.tempName.clear();
    if (!s.namesOurFile(s.name))
        return s.fail("the name, which another process took at the replace", 0);
    s.committed = true;
    // The move itself reaches the disk with its folder.
    if (::fsync(s.folder) != 0 && errno != EINVAL)
        qWarning().noquote() << "the folder of" << s.target << "was not flushed to disk:" << errno;
    const int fd = s.fd;
    s.fd = -1;
    if (::close(fd) != 0)
        return s.fail("the close", errno);
    return true;
}

#else

// Elsewhere Qt's own replacing file stands in (it follows links and keeps
// the old file's permissions; the swap of the name is not guarded).
struct FileReplacement::State {
    QString path;
    QSaveFile file;
    QString step;
    int error = 0;
};

FileReplacement::FileReplacement(const QString &path) : d_(new State)
{
    d_->path = path;
    d_->file.setFileName(path);
}

FileReplacement::~FileReplacement()
{
    delete d_;
}

bool FileReplacement::open()
{
    if (d_->file.open(QIODevice::WriteOnly))
        return true;
    d_->step = QStringLiteral("the temporary file");
    d_->error = errno;
    return false;
}

int FileReplacement::handle() const
{
    return d_->file.handle();
}

bool FileReplacement::commit()
{
    if (d_->file.commit())
        return true;
    d_->step = QStringLiteral("the replace");
    d_->error = errno;
    return false;
}

#endif

QString FileReplacement::target() const
{
#ifdef Q_OS_UNIX
    return d_->target.isEmpty() ? d_->path : d_->target;
#else
    return d_->path;
#endif
}

QString FileReplacement::failedStep() const
{
    return d_->step;
}

int FileReplacement::systemError() const
{
    return d_->error;
}

} // namespace ly::platform
