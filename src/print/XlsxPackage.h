#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

namespace ly::xlsx {

// One file of a zip package, read whole.
struct PackageEntry {
    QString name;
    QByteArray data;
};

enum class PackageRead {
    Whole,      // every entry read, its checksum right
    Missing,    // no such file
    Unreadable, // the file is there but cannot be read
    Damaged,    // no zip package, or one beyond the bounds below
};

// Reads every entry of the package at `path` (folder entries left out), in
// package order. A package is read within bounds that its own size sets:
// no more entries than its bytes can hold, no part declared larger than its
// packed bytes can unpack to or than 256 MB, 512 MB in all, and each part
// read to exactly its declared size and checksum. A file beyond them is
// Damaged before anything is taken into memory for it.
PackageRead readPackage(const QString &path, QVector<PackageEntry> &entries);

// Whether the file reads as readPackage reads it, Whole: its directory
// consistent and every entry read to its declared end with its checksum
// right. It proves that the package's own bytes reached the disk whole; it
// cannot prove what went into an entry, whose checksum the zip writer
// computed from the bytes it was handed.
bool zipPackageIsWhole(const QString &path);

} // namespace ly::xlsx
