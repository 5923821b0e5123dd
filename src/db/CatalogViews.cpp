// The views of a schema folder: one body for both engines or one for each,
// in the order of what they depend on.
#include "CatalogLoader.h"

#include "SchemaFile.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace ly {

using schemafile::fail;
using schemafile::readText;

// Reads the .sql files of a folder into one record per view, then gives the views out so that each
// follows those it depends on. The first loop gathers bodies and dependencies under the lower-case
// name, the second checks that each view is complete and its dependencies exist, and the last
// orders them by repeated passes.
QVector<ViewDef> CatalogLoader::loadViews(const QString &dir, const Catalog &cat)
{
    struct Pending {
        QString common, sqlite, postgresql;
        QStringList depends;
        QString file;
    };
    QMap<QString, Pending> byName; // lower-case name, sorted
    QHash<QString, QString> declared;
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    static const QRegularExpression dependsRe(QStringLiteral("^\\s*--\\s*depends\\s*:(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::MultilineOption);
    for (const QString &f : files) {
        const QString path = dir + u'/' + f;
        // Removes ".sql". "Stock.sqlite.sql" becomes "Stock.sqlite" here and "Stock" below, with
        // variant "sqlite".
        QString base = f.chopped(4);
        QString *slot = nullptr;
        QString variant;
        if (base.endsWith(u".sqlite", Qt::CaseInsensitive)) {
            base.chop(7);
            variant = QStringLiteral("sqlite");
        } else if (base.endsWith(u".pg", Qt::CaseInsensitive)) {
            base.chop(3);
            variant = QStringLiteral("pg");
        }
        checkName(path, 0, base, "view");
        if (cat.table(base))
            fail(path, 0, QStringLiteral("view %1 has the name of a table").arg(base));
        Pending &pv = byName[base.toLower()];
        // Stock.sqlite.sql beside stock.pg.sql is refused, since both share one entry and the view
        // can have one spelling.
        if (declared.contains(base.toLower()) && declared.value(base.toLower()) != base)
            fail(path, 0, QStringLiteral("view files differ in the case of the name %1").arg(base));
        declared.insert(base.toLower(), base);
        pv.file = path;
        slot = variant == u"sqlite" ? &pv.sqlite : (variant == u"pg" ? &pv.postgresql : &pv.common);
        // Trailing semicolons go one by one, with the blanks between them: "SELECT 1 ; ;" ends as
        // "SELECT 1".
        QString body = readText(path).trimmed();
        while (body.endsWith(u';'))
            body = body.chopped(1).trimmed();
        // An empty body must not get through, because the checks below read an empty string as "no
        // such file".
        if (body.isEmpty())
            fail(path, 0, QStringLiteral("empty view"));
        auto it = dependsRe.globalMatch(body);
        while (it.hasNext()) {
            for (const QString &d : it.next().captured(1).split(u',', Qt::SkipEmptyParts)) {
                const QString name = d.trimmed();
                // Dependencies from both engines' files merge into one list, so one order serves
                // both.
                if (!name.isEmpty() && !pv.depends.contains(name, Qt::CaseInsensitive))
                    pv.depends << name;
            }
        }
        *slot = body;
    }

    QVector<ViewDef> out;
    QSet<QString> done;
    QStringList order = byName.keys();
    for (const QString &key : std::as_const(order)) {
        const Pending &pv = byName[key];
        // A common body beside a single variant is enough: the other engine takes the common one.
        if (pv.common.isEmpty() && (pv.sqlite.isEmpty() || pv.postgresql.isEmpty()))
            fail(pv.file, 0, QStringLiteral("view %1 needs %1.sql, or both %1.sqlite.sql and %1.pg.sql").arg(declared.value(key)));
        // Done after all files are read, so a view may depend on one that sorts later. Naming a
        // table here is refused.
        for (const QString &d : pv.depends)
            if (!byName.contains(d.toLower()))
                fail(pv.file, 0, QStringLiteral("view %1 depends on %2, which is not a view").arg(declared.value(key), d));
    }
    // Dependencies first; otherwise by name.
    while (out.size() < order.size()) {
        // Each pass gives out the views that are ready. If A needs C and C needs B, the first pass
        // yields B and C, the second A.
        bool progressed = false;
        for (const QString &key : std::as_const(order)) {
            if (done.contains(key))
                continue;
            const Pending &pv = byName[key];
            bool ready = true;
            // A view that names itself is not held back by that.
            for (const QString &d : pv.depends)
                ready = ready && (done.contains(d.toLower()) || d.toLower() == key);
            if (!ready)
                continue;
            ViewDef v;
            v.name = declared.value(key);
            v.sqlite = pv.sqlite.isEmpty() ? pv.common : pv.sqlite;
            v.postgresql = pv.postgresql.isEmpty() ? pv.common : pv.postgresql;
            out << v;
            done.insert(key);
            progressed = true;
        }
        // A pass without progress would repeat forever. The views left are those in a circle and
        // those that depend on one.
        if (!progressed) {
            QStringList left;
            for (const QString &key : std::as_const(order))
                if (!done.contains(key))
                    left << declared.value(key);
            fail(dir, 0, QStringLiteral("views depend on each other in a circle: %1").arg(left.join(u", ")));
        }
    }
    return out;
}

} // namespace ly
