#include "db/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

#include <algorithm>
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

// A folder walked through is only looked into: no right to read it needed.
constexpr int kWalked = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether nobody but the user (and the system's administrator) may write in
// the folder `dir` holds open, and so put a link there.
bool nobodyElseWritesIn(int dir)
{
    struct stat st {};
    return ::fstat(dir, &st) == 0 && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder (held open, in `folder`) and the name in it that a write of
// `path` reaches, found one name at a time from the root, each folder held
// open as it is passed, so that a name swapped meanwhile leads nowhere
// else. A link on the way, or at the end, is followed only where the user
// made it or where it lies in a folder nobody else may write, as the
// kernel's protected links are, which it never applies here since the walk
// reads each link itself: a link another user planted in a shared folder
// (a sticky one, or the group's) sends no write of the user's into his
// files or into the other user's folder. A link read relatively is read
// from the folder that holds it; ".." is the folder's own parent.
// `target` is the path walked, for what the write tells.
bool walkTo(const QString &path, int &folder, QByteArray &name, QString &target, int &error, const char *&step)
{
    QByteArray full = encoded(path);
    if (!full.startsWith('/'))
        full = encoded(QDir::currentPath()) + '/' + full;
    QList<QByteArray> todo = full.split('/');
    QList<QByteArray> passed;
    int dir = ::open("/", kWalked);
    const auto failed = [&](const char *what, int systemError) {
        if (dir >= 0)
            ::close(dir);
        step = what;
        error = systemError;
        return false;
    };
    if (dir < 0)
        return failed("the folder", errno);
    int hops = 0;
    while (!todo.isEmpty()) {
        const QByteArray part = todo.takeFirst();
        const bool last = std::none_of(todo.cbegin(), todo.cend(), [](const QByteArray &p) { return !p.isEmpty() && p != "."; });
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (last)
                return failed("the name, which is no file", EISDIR);
            const int up = ::openat(dir, "..", kWalked);
            if (up < 0)
                return failed("the folder", errno);
            ::close(dir);
            dir = up;
            if (!passed.isEmpty())
                passed.removeLast();
            continue;
        }
        // One look at the name: the handle taken here is what is judged
        // (its owner, whether it is a link and where it points) and what
        // the walk goes on from, so that a name exchanged meanwhile by
        // whoever may write the folder changes nothing of what was judged.
        const int here = ::openat(dir, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (here < 0) {
            if (errno == ENOENT && last) {
                name = part;
                break;
            }
            return failed(last ? "the file" : "the folder", errno);
        }
        struct stat st {};
        if (::fstat(here, &st) != 0) {
            const int e = errno;
            ::close(here);
            return failed(last ? "the file" : "the folder", e);
        }
        if (S_ISLNK(st.st_mode)) {
            QByteArray link(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(here, "", link.data(), size_t(link.size()));
            const int readError = errno;
            ::close(here);
            if (++hops > 40)
                return failed("the links of the name", ELOOP);
            if (st.st_uid != ::geteuid() && !nobodyElseWritesIn(dir))
                return failed("a link another user may have put in a folder others may write", EACCES);
            if (n <= 0 || n >= link.size())
                return failed("the links of the name", n < 0 ? readError : n == 0 ? ENOENT : ENAMETOOLONG);
            link.truncate(n);
            if (link.startsWith('/')) {
                const int root = ::open("/", kWalked);
                if (root < 0)
                    return failed("the folder", errno);
                ::close(dir);
                dir = root;
                passed.clear();
            }
            todo = link.split('/') + todo;
            continue;
        }
        if (last) {
            ::close(here);
            name = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(here);
            return failed("the folder", ENOTDIR);
        }
        ::close(dir);
        dir = here;
        passed << part;
    }
    if (name.isEmpty())
        return failed("the name, which is no file", EISDIR);
    target = QFile::decodeName("/" + (passed + QList<QByteArray>{name}).join('/'));
    // The folder the new file goes into, open for its flush.
    folder = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int opened = errno;
    ::close(dir);
    dir = -1;
    if (folder < 0)
        return failed("the folder", opened);
    return true;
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
    const char *step = "";
    if (!walkTo(s.path, s.folder, s.name, s.target, error, step))
        return s.fail(step, error);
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
    if (!s.namesOurFile(s.tempName))
        return s.fail("the temporary name, which another process took", 0);
    if (::renameat(s.folder, s.tempName.constData(), s.folder, s.name.constData()) != 0)
        return s.fail("the replace", errno);
    s.tempName.clear();
    if (!s.namesOurFile(s.name))
        return s.fail("the name, which another process took at the replace", 0);
    s.committed = true;
    // Only now, in its place under the name checked, is the new file what
    // the old one was to others (its readers, its group): until then it is
    // the user's alone, so that a copy moved aside by whoever may write the
    // folder, and a write that fails, show nobody its contents. An owner or
    // group the user may not give stays his own; a mode not taken leaves
    // the whole file his alone, and is logged.
    // Only a file of the user's own lends its group and mode: another
    // user's file at the name (put in a folder they share, or in his own
    // folder put on the way) would otherwise have the export readable to
    // him, at whatever mode he gave his file; it stays the user's alone.
    if (s.existed && s.old.st_uid == ::geteuid()) {
        (void)::fchown(s.fd, uid_t(-1), s.old.st_gid);
        if (::fchmod(s.fd, s.old.st_mode & 0777) != 0)
            qWarning().noquote() << s.target << "kept the mode of its new file, not the old one's:" << errno;
    }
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
