#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace ly::test {

// A file system of its own for a test that needs a disk to be full or
// read-only: a small tmpfs mounted on a temporary folder while it lives.
// Mounting needs root (or the right to mount); where the test cannot,
// ok() is false and why() says so, for the test to skip with.
class SmallDisk {
public:
    enum State { Full, ReadOnly };

    // Full: every byte taken by a filler file, so that the next write fails.
    // ReadOnly: mounted read-only over the files `keep` names (made first,
    // empty), which stay there.
    explicit SmallDisk(State state, const QStringList &keep = {})
    {
        if (!base_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        path_ = base_.filePath(QStringLiteral("disk"));
        QDir().mkpath(path_);
        const QByteArray where = QFile::encodeName(path_);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0) {
            why_ = QStringLiteral("cannot mount a small file system (needs root): ") +
                   QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
        for (const QString &name : keep) {
            QFile f(QDir(path_).filePath(name));
            if (!f.open(QIODevice::WriteOnly)) {
                why_ = QStringLiteral("cannot make ") + name;
                return;
            }
        }
        if (state == Full) {
            QFile filler(QDir(path_).filePath(QStringLiteral("filler")));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                why_ = QStringLiteral("cannot fill the disk");
                return;
            }
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            // What is left is less than a block: take it byte by byte.
            while (filler.write("x", 1) == 1) {
            }
        } else if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            why_ = QStringLiteral("cannot make the disk read-only: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        ok_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return ok_; }
    QString path() const { return path_; }
    QString why() const { return why_; }
    QString filePath(const QString &name) const { return QDir(path_).filePath(name); }
    // The files on the disk, hidden ones too, the filler left out.
    QStringList files() const
    {
        QStringList out = QDir(path_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        out.removeAll(QStringLiteral("filler"));
        return out;
    }

private:
    QTemporaryDir base_;
    QString path_;
    QString why_;
    bool mounted_ = false;
    bool ok_ = false;
};

} // namespace ly::test
