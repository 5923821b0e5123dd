#pragma once
#include <QStringList>
#include <QVector>

namespace ly {

class Catalog;

// Statements an upgrade runs once on a database made before `version`
// (steps/<version>.sql): after the missing columns are added, before keys and
// indexes are made, so that new columns get their values from the old ones.
struct UpgradeStepDef {
    int version = 0;
    QStringList statements;
};

// The steps of the catalog's schema folder, by the version whose databases
// no longer need them. Throws std::runtime_error naming the file on a step
// named after no version from 2 to the catalog's, or one whose last
// statement does not end with ';'.
QVector<UpgradeStepDef> upgradeSteps(const Catalog &catalog);

} // namespace ly
