// Reading a schema folder into a Catalog: its table files in the order of
// their references, then its views and rows, and the fingerprint of it all.
#include "CatalogLoader.h"

#include "SchemaFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

namespace ly {

using schemafile::fail;
using schemafile::readText;

Catalog CatalogLoader::load(const QString &rootIn)
{
    QString root = rootIn;
    // With a slash left at the end, fileName() below would be empty and the catalog would have no
    // name. The size test leaves a bare ":/" whole.
    while (root.size() > 2 && root.endsWith(u'/'))
        root.chop(1);
    if (!QFileInfo(root).isDir())
        fail(root, 0, QStringLiteral("schema folder not found"));
    Catalog cat;
    cat.root_ = root;
    cat.name_ = QFileInfo(root).fileName();

    const QString versionFile = root + QStringLiteral("/VERSION");
    bool ok = false;
    cat.version_ = readText(versionFile).trimmed().toInt(&ok);
    if (!ok || cat.version_ < 1)
        fail(versionFile, 1, QStringLiteral("expected a whole number of at least 1"));

    const QString tableDir = root + QStringLiteral("/tables");
    // The order of these steps matters: resolving the references looks tables up through index_,
    // which placeTables fills, and the views and rows are read against the finished tables.
    placeTables(parseTables(tableDir), tableDir, cat);
    resolveReferenceNames(cat);

    cat.views_ = loadViews(root + QStringLiteral("/views"), cat);

    const QString rowDir = root + QStringLiteral("/rows");
    for (const QString &f : QDir(rowDir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        const QString path = rowDir + u'/' + f;
        cat.rows_ << parseRows(path, readText(path), cat);
    }

    // Rows of referenced tables go in first.
    std::stable_sort(cat.rows_.begin(), cat.rows_.end(), [&](const RowsDef &a, const RowsDef &b) {
        // parseRows has refused rows without a table, so value() finds a position here and does
        // not fall back to 0. The sort is stable, so files of equal position would stay in file
        // name order.
        return cat.index_.value(a.table.toLower()) < cat.index_.value(b.table.toLower());
    });

    cat.fingerprint_ = fingerprint(root, cat.name_);
    return cat;
}

// Every table file read and finished, each table declared once and its
// references checked against the others.
QVector<CatalogLoader::Parsed> CatalogLoader::parseTables(const QString &tableDir)
{
    const QStringList tableFiles = QDir(tableDir).entryList({QStringLiteral("*.tbl")}, QDir::Files, QDir::Name);
    QVector<Parsed> parsed;
    QHash<QString, const Parsed *> byName;
    parsed.reserve(tableFiles.size());
    for (const QString &f : tableFiles) {
        const QString path = tableDir + u'/' + f;
        Parsed p = parseTable(path, readText(path));
        // chopped(4) takes off ".tbl"; letter case may differ between the file name and the
        // declared name.
        if (p.t.name.compare(f.chopped(4), Qt::CaseInsensitive) != 0)
            fail(path, 0, QStringLiteral("the file of table %1 must be named %1.tbl").arg(p.t.name));
        finishTable(p);
        parsed << std::move(p);
    }
    // The map holds pointers into parsed, so it is filled only after the last append. It must be
    // complete before the checks start, since a table may refer to one whose file comes later.
    for (const Parsed &p : std::as_const(parsed)) {
        if (byName.contains(p.t.name.toLower()))
            fail(p.file, 0, QStringLiteral("table %1 is declared twice").arg(p.t.name));
        byName.insert(p.t.name.toLower(), &p);
    }
    for (const Parsed &p : std::as_const(parsed))
        checkReferences(p, byName);
    return parsed;
}

// Referenced tables before the tables that refer to them; otherwise by
// file name, so that the order never depends on the file system.
void CatalogLoader::placeTables(const QVector<Parsed> &parsed, const QString &tableDir, Catalog &cat)
{
    QSet<QString> placed;
    // Each pass places the tables whose references are already placed, including those placed
    // earlier in the same pass. With files a and b where a refers to b, the first pass skips a and
    // gives b position 0; the second gives a position 1.
    while (cat.tables_.size() < parsed.size()) {
        bool progressed = false;
        for (const Parsed &p : parsed) {
            const QString key = p.t.name.toLower();
            if (placed.contains(key))
                continue;
            bool ready = true;
            for (const ForeignKeyDef &fk : p.t.foreignKeys) {
                const QString to = fk.refTable.toLower();
                // A table that refers to itself does not wait for itself.
                ready = ready && (to == key || placed.contains(to));
            }
            if (!ready)
                continue;
            cat.index_.insert(key, int(cat.tables_.size()));
            cat.tables_ << p.t;
            placed.insert(key);
            progressed = true;
        }
        // A pass that places nothing would repeat forever, so the tables still left are reported
        // instead.
        if (!progressed) {
            QStringList left;
            for (const Parsed &p : parsed)
                if (!placed.contains(p.t.name.toLower()))
                    left << p.t.name;
            fail(tableDir, 0, QStringLiteral("tables refer to each other in a circle: %1").arg(left.join(u", ")));
        }
    }
}

// The referenced names in their declared spelling.
void CatalogLoader::resolveReferenceNames(Catalog &cat)
{
    for (TableDef &t : cat.tables_)
        for (ForeignKeyDef &fk : t.foreignKeys) {
            // Neither the table nor its columns can be missing here: checkReferences has found
            // them all, and finishTable turned the single-column references into foreign keys
            // before that.
            const TableDef *rt = cat.table(fk.refTable);
            fk.refTable = rt->name;
            for (QString &c : fk.refColumns)
                c = rt->column(c)->name;
        }
    for (TableDef &t : cat.tables_)
        for (ColumnDef &c : t.columns)
            if (!c.refTable.isEmpty()) {
                const TableDef *rt = cat.table(c.refTable);
                c.refTable = rt->name;
                c.refColumn = rt->column(c.refColumn)->name;
            }
}

// The fingerprint covers every file, so any change of the schema gives a new
// one (the test fixture names its template after it).
QByteArray CatalogLoader::fingerprint(const QString &root, const QString &name)
{
    QStringList all;
    std::function<void(const QString &, const QString &)> walk = [&](const QString &dir, const QString &rel) {
        const QDir d(dir);
        for (const QString &f : d.entryList(QDir::Files, QDir::Name))
            all << rel + f;
        for (const QString &sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            walk(dir + u'/' + sub, rel + sub + u'/');
    };
    walk(root, QString());
    // The walk lists a folder's files before its subfolders; sorting the relative paths gives one
    // order for the whole tree.
    all.sort();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(name.toUtf8());
    for (const QString &rel : std::as_const(all)) {
        QFile f(root + u'/' + rel);
        if (!f.open(QIODevice::ReadOnly))
            fail(root + u'/' + rel, 0, QStringLiteral("cannot be read"));
        // The zero bytes keep path and content apart: a file "a" holding "bc" and a file "ab"
        // holding "c" would otherwise add the same bytes.
        hash.addData(QByteArray(1, '\0') + rel.toUtf8() + QByteArray(1, '\0'));
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

Catalog Catalog::load(const QString &root)
{
    return CatalogLoader::load(root);
}

int CatalogLoader::characters(const QString &s)
{
    // A character outside the basic plane takes two units in a QString but counts as one here.
    return int(s.toUcs4().size());
}

} // namespace ly
