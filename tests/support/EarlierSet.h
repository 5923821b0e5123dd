#pragma once
#include "db/Admin.h"
#include "db/Catalog.h"
#include "db/Connection.h"

#include <QStringList>

// A test's account set taken for one an earlier release left: its recorded
// schema version set back to `version` (on `owner`, the set's owner
// connection), then upgraded by `admin` to this release as lanyue-admin
// upgrades it. Gives what the admin says.
inline QStringList upgradedFrom(ly::Connection &owner, ly::Admin admin, const QString &database, int version)
{
    owner.execute(QStringLiteral("UPDATE Xt_SchemaInfo SET Version = ?"), {version});
    QStringList said;
    admin.setProgress([&said](const QString &line) { said << line; });
    admin.upgradeDatabase(database, ly::Catalog::accountSet());
    return said;
}

// The line of `said` that tells an upgrade of `database` from `from` to this
// release, up to its count of rows corrected ("更正数据 N 行"), with N.
inline QString correctedRowsSaid(const QStringList &said, const QString &database, int from)
{
    const QString head = QStringLiteral("数据库 %1：结构版本 %2 → %3")
                             .arg(database)
                             .arg(from)
                             .arg(ly::Catalog::accountSet().version());
    for (const QString &line : said)
        if (line.startsWith(head)) {
            const qsizetype at = line.indexOf(QStringLiteral("更正数据 "));
            return at < 0 ? line : line.mid(at);
        }
    return said.join(u'\n');
}
