#pragma once
#include "db/Admin.h"

#include <QString>
#include <QStringList>

// The statements of the superuser's steps under "The lock table" in the
// README, as written there, for an owner and a workstation login of these
// names: split as psql splits them (at each semicolon outside quotes and
// dollar quotes), so that each runs in a transaction of its own.
QStringList readmeLockTableSteps(const QString &owner, const QString &login);

// Runs those steps as `admin`'s superuser in `database`. Gives how many
// statements ran (none: the README has no such steps).
int applyReadmeLockTableSteps(const ly::Admin &admin, const QString &database, const QString &owner,
                              const QString &login);
