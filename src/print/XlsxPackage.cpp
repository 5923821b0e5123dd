#include "print/XlsxPackage.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <functional>
#include <memory>

namespace ly::xlsx {

namespace {

// Bounds on what a package may unpack to. A workbook's parts are XML, which
// deflate packs at most about a thousand to one; a part declared larger than
// that of its packed bytes, or larger than any sheet the program fills or
// reads (a stock list of a hundred thousand lines unpacks to some 50 MB), is
// no workbook but a damaged or hostile file, and is refused before anything
// is taken into memory for it.
constexpr zip_uint64_t kMaxPartBytes = zip_uint64_t(256) << 20;
constexpr zip_uint64_t kMaxPackageBytes = zip_uint64_t(512) << 20;
constexpr zip_uint64_t kMaxPackRatio = 1100;
// The smallest room an entry takes in a package: its local header and its
// record in the central directory.
constexpr qint64 kMinEntryBytes = 30 + 46;

struct ZipDiscard {
    void operator()(zip_t *za) const { zip_discard(za); }
};
struct ZipFileClose {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// Whether an entry's declared sizes can be those of a real part of a
// package of `fileSize` bytes.
bool plausibleEntry(const zip_stat_t &st, qint64 fileSize, zip_uint64_t unpackedSoFar)
{
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_NAME;
    if ((st.valid & needed) != needed || !st.name)
        return false;
    if (st.comp_size > zip_uint64_t(fileSize) || st.size > kMaxPartBytes || unpackedSoFar + st.size > kMaxPackageBytes)
        return false;
    if (st.comp_method == ZIP_CM_STORE)
        return st.size == st.comp_size;
    return st.size <= st.comp_size * kMaxPackRatio + 1024;
}

// Reads an entry whole: exactly its declared size, its checksum verified
// (the library checks it when the end is reached, so one more read must
// find the end).
bool readEntry(zip_t *za, zip_uint64_t index, zip_uint64_t size, QByteArray &data)
{
    const std::unique_ptr<zip_file_t, ZipFileClose> f(zip_fopen_index(za, index, 0));
    if (!f)
        return false;
    data.resize(qsizetype(size));
    zip_uint64_t got = 0;
    while (got < size) {
        const zip_int64_t n = zip_fread(f.get(), data.data() + got, size - got);
        if (n <= 0)
            return false;
        got += zip_uint64_t(n);
    }
    char beyond = 0;
    return zip_fread(f.get(), &beyond, 1) == 0;
}

// Reads the package's entries in order, each within the bounds, handing
// each to `take` as it is read: only one entry is held at a time here.
PackageRead walkPackage(const QString &path, const std::function<void(PackageEntry &&)> &take)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return PackageRead::Missing;
    int err = 0;
    const std::unique_ptr<zip_t, ZipDiscard> za(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!za) {
        if (err == ZIP_ER_NOENT)
            return PackageRead::Missing;
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ)
            return PackageRead::Unreadable;
        return PackageRead::Damaged;
    }
    const qint64 fileSize = info.size();
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n <= 0 || n > fileSize / kMinEntryBytes)
        return PackageRead::Damaged;
    zip_uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !plausibleEntry(st, fileSize, unpacked))
            return PackageRead::Damaged;
        PackageEntry e;
        e.name = QString::fromUtf8(st.name);
        if (e.name.endsWith(u'/'))
            continue; // folder entries carry nothing
        unpacked += st.size;
        if (!readEntry(za.get(), zip_uint64_t(i), st.size, e.data))
            return PackageRead::Damaged;
        take(std::move(e));
    }
    return PackageRead::Whole;
}

} // namespace

PackageRead readPackage(const QString &path, QVector<PackageEntry> &entries)
{
    entries.clear();
    return walkPackage(path, [&](PackageEntry &&e) { entries.append(std::move(e)); });
}

bool zipPackageIsWhole(const QString &path)
{
    return walkPackage(path, [](PackageEntry &&) {}) == PackageRead::Whole;
}

} // namespace ly::xlsx
