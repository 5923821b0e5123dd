/*
 * Reads the numbered SQL files of the catalog's steps folder into lists of statements, lowest
 * version first. A bad file name or an unfinished statement ends the whole reading with an
 * exception, so a caller gets all steps or none.
 */
#include "UpgradeSteps.h"

#include "Catalog.h"
#include "SchemaFile.h"

#include <QDir>

#include <algorithm>

namespace ly {

using schemafile::fail;
using schemafile::readText;

QVector<UpgradeStepDef> upgradeSteps(const Catalog &catalog)
{
    const QString stepDir = catalog.root() + QStringLiteral("/steps");
    QVector<UpgradeStepDef> steps;
    for (const QString &f : QDir(stepDir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QString path = stepDir + u'/' + f;
        bool isNumber = false;
        // Without its ".sql", "12.sql" is version 12.
        const int version = f.chopped(4).toInt(&isNumber);
        if (!isNumber || version < 2 || version > catalog.version())
            fail(path, 0, QStringLiteral("a step is named after a version from 2 to VERSION"));
        UpgradeStepDef step{version, {}};
        // Statements end with ';' at the end of a line; "--" starts a comment line.
        QString current;
        for (const QString &line : readText(path).split(u'\n')) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1String("--")))
                continue;
            // Only the end of a line can end a statement; a ';' further left stays inside it.
            current += line + u'\n';
            if (t.endsWith(u';')) {
                step.statements << current.trimmed().chopped(1);
                current.clear();
            }
        }
        if (!current.trimmed().isEmpty())
            fail(path, 0, QStringLiteral("the last statement does not end with ';'"));
        steps << step;
    }
    // The folder listing is ordered as text, which puts "10.sql" before "9.sql".
    std::sort(steps.begin(), steps.end(),
              [](const UpgradeStepDef &a, const UpgradeStepDef &b) { return a.version < b.version; });
    return steps;
}

} // namespace ly
